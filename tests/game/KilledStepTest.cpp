// A story step killed while it writes, on the real program: a step (a timer,
// the player's reply on a forum, the desk's mail of a night started again)
// goes into the save with everything it makes or not at all. After a kill at
// any write of it, the next `--dev` start holds the step whole (its mark, its
// mail, its log line, one post), or holds none of it and runs it again.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "e2e/SessionSupport.h"
#include "game/KilledProcess.h"

namespace fs = std::filesystem;

namespace {

using namespace killed;

// The first `count` bytes of a string as strace prints it (C escapes).
std::string unescaped(const std::string& text, std::size_t at, std::size_t count)
{
    std::string bytes;
    while (bytes.size() < count && at < text.size() && text[at] != '"') {
        if (text[at] != '\\') {
            bytes += text[at++];
            continue;
        }
        const char c = text[++at];
        if (c >= '0' && c <= '7') {
            int value = 0;
            for (int digits = 0; digits < 3 && text[at] >= '0' && text[at] <= '7'; ++digits)
                value = value * 8 + (text[at++] - '0');
            bytes += static_cast<char>(value);
            continue;
        }
        const std::string from = "nrtvf", to = "\n\r\t\v\f";
        bytes += from.find(c) != std::string::npos ? to[from.find(c)] : c;
        ++at;
    }
    return bytes;
}

// The writes of a step, from a traced run (strace -f -s 48 -e
// trace=pwrite64,write): the pwrite64 calls of the thread that logged the
// step's line, numbered as strace counts them for killedAtWrite.
struct Window {
    // After the `from` lines, up to the end of the first commit after the
    // step's line (a step logs before its writes go in together).
    int first = 0, last = 0;
    // The writes that begin a commit, `first` among them, and the first
    // write after the window: a kill at any write of a commit leaves the
    // save as a kill at its first write does, so these are every save a
    // kill in the window can leave.
    std::vector<int> starts;
};

// `from` are log lines, each looked for after the one before.
Window windowOf(const std::string& trace, const std::vector<const char*>& from, const std::string& line)
{
    Window w;
    const std::string thread = std::to_string(writerOf(trace, line)) + " ";
    std::size_t begin = 0;
    for (const char* l : from) begin = trace.find(std::string("write(2, \"") + l, begin);
    const std::size_t logged = trace.find("write(2, \"" + line, begin);
    if (begin == std::string::npos || logged == std::string::npos) return w;
    std::vector<int> commitEnds;  // the last write of each commit
    int write = 0;
    for (std::size_t at = 0; at < trace.size() && w.last == 0;) {
        std::size_t end = trace.find('\n', at);
        if (end == std::string::npos) end = trace.size();
        const std::size_t call = trace.find("pwrite64(", at);
        if (trace.compare(at, thread.size(), thread) == 0 && call < end) {
            ++write;
            if (at < begin) w.first = write + 1;
            // A frame's header: its page, then the size of the database
            // after the commit when the frame ends one (0 otherwise). The
            // frame's page is the next write.
            const std::size_t text = trace.find('"', call);
            const std::string header = text < end ? unescaped(trace, text + 1, 8) : std::string();
            if (header.size() == 8 && trace.find(", 24, ", text) < end && header.substr(4) != std::string(4, '\0')) {
                commitEnds.push_back(write + 1);
                if (at > logged) w.last = write + 1;
            }
        }
        at = end + 1;
    }
    if (w.first == 0) w.first = 1;
    if (w.last < w.first) return w;
    w.starts.push_back(w.first);
    for (const int e : commitEnds)
        if (e >= w.first && e <= w.last) w.starts.push_back(e + 1);
    return w;
}

// A step of the story (or two, the second following from the first) and
// what it leaves in the save.
struct Step {
    const char* name;
    const char* night;                // SQL that makes the first night's save another night's, started
                                      // then by a run of its own; null for the first night
    const char* sql;                  // makes that save into the one the step runs from
    std::vector<std::string> args;    // of every start after `--dev`
    std::vector<const char*> from;    // log lines before the step's writes, in order ...
    const char* line;                 // ... and the one the step writes as it ends (each run's own)
    std::vector<const char*> again;   // lines a start that runs the step prints, in order
    // Each step's parts in the save, each a query that answers the part's
    // count: a step is whole when every part is 1, not done when every part
    // is 0.
    std::vector<std::vector<std::string>> steps;
};

void PrintTo(const Step& step, std::ostream* out)
{
    *out << step.name;
}

// The first night started long ago in play time: what comes a while into
// it is due at once.
const char* const kOverdue = "UPDATE registry SET value = '-1000' WHERE section = 'PlayerActions'"
                             " AND key = 'night1_begun_at';";

const Step kSteps[] = {
    // Camera 3 goes quiet, due a while into the first night: the step's
    // mark, camera 3's, its line in the event log and its mail.
    {"CameraThreeGoesQuiet", nullptr,
     "INSERT OR REPLACE INTO registry VALUES ('Story', 'day1_coffee', 'true'), ('Story', 'day1_news', 'true');",
     {}, {"[dev] Skipped title/boot."}, "[script] camera 3 goes quiet",
     {"[script] camera 3 goes quiet", "[nightowl] Balloon: Camera 3 (Hall B) has gone quiet"},
     {{"SELECT count(*) FROM registry WHERE section = 'Story' AND key = 'day1_drop' AND value = 'true'",
       "SELECT count(*) FROM registry WHERE section = 'Story' AND key = 'cam3_lost' AND value != ''",
       "SELECT count(*) FROM registry WHERE section = 'Story' AND key = 'cam_log'"
       " AND value LIKE '%CAM03 signal lost%'",
       "SELECT count(*) FROM mail_messages WHERE id = 'day1_report' AND delivered = 1"}}},
    // The second night, started, a while after its multiplexer showed a
    // fourth input: NIGHTWATCH writes. Its mark and its mail.
    {"MultiplexWrites",
     "UPDATE game_state SET value = '2' WHERE key IN ('session', 'current_day');"
     "INSERT OR REPLACE INTO game_state VALUES ('day_shut_down', 'true');",
     "INSERT OR REPLACE INTO registry VALUES ('PlayerActions', 'saw_cam4', 'true'),"
     " ('PlayerActions', 'saw_cam4_at', '-1000');",
     {}, {"[dev] Skipped title/boot."}, "[script] multiplex writes",
     {"[script] multiplex writes", "[nightowl] Balloon: NIGHTWATCH: multiplex asks"},
     {{"SELECT count(*) FROM registry WHERE section = 'Story' AND key = 'day2_asked' AND value = 'true'",
       "SELECT count(*) FROM mail_messages WHERE id = 'day2_multiplex' AND delivered = 1"}}},
    // The player's reply on the forum (the browser started at the reply's
    // address: the player replying once more at each start), and the answer
    // that comes a little after it: the post and its flag, which closes the
    // prompt; the answer's mark and its post.
    {"ForumReplyAndItsAnswer", nullptr,
     "INSERT OR REPLACE INTO registry VALUES ('Story', 'day1_coffee', 'true'), ('Story', 'day1_news', 'true'),"
     " ('Story', 'day1_drop', 'true');",
     {"--url", "lateshift/reply/1"}, {"[script] day 1 begins", "[desktop] Loaded wallpaper"},
     "[script] grey porter answered", {"[script] grey porter answered"},
     {{"SELECT count(*) FROM registry WHERE section = 'PlayerActions' AND key = 'posted_camera3'"
       " AND value = 'true'",
       "SELECT count(*) FROM forum_posts WHERE thread_id = 'ls_camera3' AND body LIKE '<p>Same here, more or less.%'"},
      {"SELECT count(*) FROM registry WHERE section = 'Story' AND key = 'day1_porter' AND value = 'true'",
       "SELECT count(*) FROM forum_posts WHERE thread_id = 'ls_camera3' AND body LIKE '<p>deskbird: same time%'"}}},
    // Night 1 shut down before its work was done starts again; the desk's
    // mail on what is still open comes a few seconds into it, pointed at
    // by its balloon.
    {"OpenWorkMailOfANightStartedAgain", nullptr,
     "INSERT OR REPLACE INTO game_state VALUES ('day_shut_down', 'true');",
     {}, {"[dev] Skipped title/boot."}, "[script] still open:",
     {"[script] still open:", "[nightowl] Balloon: Your shift is not signed off yet."},
     {{"SELECT count(*) FROM mail_messages WHERE id = 'night1_open' AND delivered = 1"
       " AND subject = 'Shift not signed off'"}}},
};

// Each step's state in the save, in order: "whole", "not done", or its
// parts' counts.
std::vector<std::string> stateOf(const std::string& save, const Step& step)
{
    std::vector<std::string> states;
    for (const std::vector<std::string>& parts : step.steps) {
        std::string counts;
        std::set<std::string> seen;
        for (const std::string& part : parts) {
            const std::string n = queried(save, part);
            counts += " " + n;
            seen.insert(n);
        }
        states.push_back(seen == std::set<std::string>{"1"}   ? "whole"
                         : seen == std::set<std::string>{"0"} ? "not done"
                                                               : "parts" + counts);
    }
    return states;
}

std::string joined(const std::vector<std::string>& states)
{
    std::string text;
    for (const std::string& s : states) text += (text.empty() ? "" : ", ") + s;
    return text;
}

// Every step whole or not done, and none done before the one it follows from.
bool wholeOrNot(const std::vector<std::string>& states)
{
    for (std::size_t i = 0; i < states.size(); ++i)
        if ((states[i] != "whole" && states[i] != "not done") ||
            (i > 0 && states[i] == "whole" && states[i - 1] != "whole"))
            return false;
    return true;
}

class KilledStep : public testing::TestWithParam<Step> {};

TEST_P(KilledStep, IsInTheSaveWholeOrRunsAgain)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    const std::string game = e2e::gamePath().string();
    ASSERT_TRUE(fs::exists(game)) << game;
    if (!straceWorks()) GTEST_SKIP() << "strace cannot trace programs here";
    const Step& step = GetParam();
    const fs::path data = e2e::freshDataFolder(std::string("vh-killed-step-") + step.name);

    // The first night of a new game, played to its desktop and left; or
    // the step's night, started from it.
    const fs::path first = data / "first";
    fs::create_directories(first);
    playAndQuit({game, "--fresh"}, first, first / "game.log");
    const std::string firstSave = e2e::savePathIn(first);
    if (step.night) {
        edit(firstSave, step.night);
        playAndQuit({game, "--dev"}, first, first / "night.log");
    }
    const auto prepare = [&](const fs::path& dir) {
        const std::string save = e2e::savePathIn(dir);
        fs::copy_file(firstSave, save, fs::copy_options::overwrite_existing);
        edit(save, std::string(kOverdue) + step.sql);
        return save;
    };
    std::vector<std::string> argv{game, "--dev"};
    argv.insert(argv.end(), step.args.begin(), step.args.end());

    // The step run whole, traced, for its window of writes.
    const fs::path whole = data / "whole";
    const std::vector<std::string> notDone(step.steps.size(), "not done"), done(step.steps.size(), "whole");
    ASSERT_EQ(stateOf(prepare(whole), step), notDone);
    const std::string trace = tracedRun(argv, whole, step.line);
    ASSERT_EQ(stateOf(e2e::savePathIn(whole), step), done) << e2e::readFile(whole / "traced.log");
    const Window window = windowOf(trace, step.from, step.line);
    ASSERT_GE(window.last, window.first) << "no write in the step";

    // Killed at the start of commits spread over the window, its first and
    // the write after it among them.
    const std::size_t n = window.starts.size();
    std::set<int> writes;
    for (std::size_t i = 0; i < 5; ++i) writes.insert(window.starts[(n - 1) * i / 4]);
    for (const int write : writes) {
        SCOPED_TRACE("killed at write " + std::to_string(write) + " of " + std::to_string(window.first) + ".." +
                     std::to_string(window.last));
        const fs::path dir = data / std::to_string(write);
        const std::string save = prepare(dir);
        killedAtWrite(argv, dir, dir / "killed.log", write);
        const std::string killedLog = e2e::readFile(dir / "killed.log");
        ASSERT_NE(killedLog.find(step.from.back()), std::string::npos) << killedLog;
        const std::vector<std::string> killed = stateOf(save, step);
        EXPECT_TRUE(wholeOrNot(killed)) << joined(killed) << "\n" << killedLog;

        // Continued: a step not done runs again, and prints so; a whole one
        // is not made again.
        const bool allDone = killed == done;
        const fs::path logFile = dir / "dev.log";
        const pid_t pid = start(argv, dir, logFile);
        bool ran = waitForLine(pid, logFile, "[dev] Skipped title/boot.", 120);
        if (!allDone)
            for (const char* line : step.again) ran = ran && waitForLine(pid, logFile, line, 60);
        kill(pid, SIGTERM);
        const int status = waitFor(pid, 60);
        const std::string log = e2e::readFile(logFile);
        EXPECT_TRUE(ran) << log;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
        EXPECT_EQ(joined(stateOf(save, step)), joined(done)) << "killed: " << joined(killed) << "\n" << log;
        for (const char* line : step.again) EXPECT_EQ(count(log, line), allDone ? 0 : 1) << line << "\n" << log;
        if (!HasFailure()) fs::remove_all(dir);
    }
    if (!HasFailure()) fs::remove_all(data);
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledStep, testing::ValuesIn(kSteps),
                         [](const testing::TestParamInfo<Step>& info) { return std::string(info.param.name); });

}  // namespace
