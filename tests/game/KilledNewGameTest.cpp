// A new game killed while its save is made, on the real program: the kill
// comes at a given write of the save (strace's fault injection) or right
// after the save has opened. The next `--dev` start plays a whole game: the
// new game cut short is made again, with one line, or, killed once the new
// game was whole, it is continued.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/SessionSupport.h"

namespace fs = std::filesystem;

namespace {

// The program `argv` started with `data` as its per-user folder and its
// standard error written to `log`. Everything is made before the fork: the
// child only opens the log and runs the program.
pid_t start(const std::vector<std::string>& argv, const fs::path& data, const fs::path& log)
{
    std::vector<std::string> env;
    std::string asan = "detect_leaks=0";  // SDL and the GL driver leave allocations behind at exit
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("XDG_DATA_HOME=", 0) == 0) continue;
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0)
            asan = entry.substr(13) + ":" + asan;
        else
            env.push_back(entry);
    }
    env.push_back("XDG_DATA_HOME=" + data.string());
    env.push_back("ASAN_OPTIONS=" + asan);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
}

// The status of the program once it has ended; killed when it has not
// ended within `seconds`.
int waitFor(pid_t pid, int seconds)
{
    int status = 0;
    for (int i = 0; i < seconds * 50; ++i) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) return status;
        if (ended < 0) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return status;
}

// Waits for `text` in the log while the program runs.
bool waitForLine(pid_t pid, const fs::path& log, const std::string& text, int seconds)
{
    for (int i = 0; i < seconds * 200; ++i) {
        if (e2e::readFile(log).find(text) != std::string::npos) return true;
        // Ended (left for waitFor() to reap)?
        siginfo_t info{};
        if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// What a save holds of a game: its rows of content and its progress keys.
std::string contents(const std::string& save)
{
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(save.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const char* sql =
            "SELECT 'mail ' || (SELECT count(*) FROM mail_messages) || ', threads ' || "
            "(SELECT count(*) FROM forum_threads) || ', posts ' || (SELECT count(*) FROM forum_posts) || "
            "', articles ' || (SELECT count(*) FROM blog_articles) || ', files ' || "
            "(SELECT count(*) FROM vfs WHERE type = 'file') || ', session ' || "
            "ifnull((SELECT value FROM game_state WHERE key = 'session'), '-') || ', day ' || "
            "ifnull((SELECT value FROM game_state WHERE key = 'current_day'), '-') || ', date ' || "
            "ifnull((SELECT value FROM game_state WHERE key = 'clock_date'), '-')";
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        else
            out = std::string("<") + sqlite3_errmsg(db) + ">";
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// A `--dev` start until the desktop is up, then ended as the player ends it;
// returns its log.
std::string playAndQuit(const std::vector<std::string>& argv, const fs::path& data, const fs::path& log)
{
    const pid_t pid = start(argv, data, log);
    const bool started = waitForLine(pid, log, "[dev] Skipped title/boot.", 120);
    kill(pid, SIGTERM);
    const int status = waitFor(pid, 60);
    const std::string text = e2e::readFile(log);
    EXPECT_TRUE(started) << text;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    return text;
}

int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

enum Outcome { MadeAgain, Continued, Either };

struct Kill {
    const char* name;
    int write;  // the write of the save the kill comes at; 0: right after "[save] Opened"
    Outcome outcome;
};

void PrintTo(const Kill& kill, std::ostream* out)
{
    *out << kill.name;
}

class KilledNewGame : public testing::TestWithParam<Kill> {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
        game = e2e::gamePath().string();
        ASSERT_TRUE(fs::exists(game)) << game;
        if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "strace cannot trace programs here";
        data = e2e::freshDataFolder(std::string("vh-killed-new-game-") + GetParam().name);
    }
    void TearDown() override
    {
        if (!HasFailure()) fs::remove_all(data);
    }
    // A whole new game of the story, started and ended as the one after a
    // kill is.
    std::string wholeNewGame()
    {
        const fs::path folder = data / "whole";
        fs::create_directories(folder);
        playAndQuit({game, "--fresh"}, folder, folder / "game.log");
        return contents(e2e::savePathIn(folder));
    }

    std::string game;
    fs::path data;
};

TEST_P(KilledNewGame, IsMadeAgainOrContinuedWhole)
{
    const Kill kill = GetParam();
    const std::string save = e2e::savePathIn(data);
    const fs::path killedLog = data / "killed.log";
    if (kill.write > 0) {
        const pid_t pid = start({"strace", "-f", "-o", "/dev/null", "-e", "trace=pwrite64", "-e",
                                 "inject=pwrite64:signal=SIGKILL:when=" + std::to_string(kill.write), game, "--fresh"},
                                data, killedLog);
        waitFor(pid, 120);
    } else {
        const pid_t pid = start({game, "--fresh"}, data, killedLog);
        ASSERT_TRUE(waitForLine(pid, killedLog, "[save] Opened", 120)) << e2e::readFile(killedLog);
        ::kill(pid, SIGKILL);
        waitFor(pid, 60);
    }
    const std::string killed = e2e::readFile(killedLog);
    // Killed while the new game was made, before its first day began.
    ASSERT_EQ(killed.find("[dev] Skipped"), std::string::npos) << killed;
    ASSERT_TRUE(fs::exists(save)) << killed;

    const std::string log = playAndQuit({game, "--dev"}, data, data / "dev.log");
    const std::string cutShort =
        "[save] The save holds a new game that was cut short before it was whole; a new game is made in its place: " +
        save + "\n";
    const bool madeAgain = count(log, cutShort) == 1;
    const bool continued = log.find("[save] Loaded save: " + save) != std::string::npos;
    EXPECT_NE(madeAgain, continued) << log;
    if (kill.outcome != Either) {
        EXPECT_EQ(madeAgain, kill.outcome == MadeAgain) << log;
    }
    if (madeAgain) {
        EXPECT_EQ(count(log, "[save] New game created: " + save + "\n"), 1) << log;
    }
    EXPECT_EQ(count(log, "cut short"), madeAgain ? 1 : 0) << log;
    EXPECT_EQ(contents(save), wholeNewGame()) << log;
}

// Up to the 60th write the save is being opened and its tables made; the
// story's seed follows (its mail, forums and blog), then the mark that the
// new game is whole and the copy of the log into the file, from about the
// 240th write on.
INSTANTIATE_TEST_SUITE_P(Writes, KilledNewGame,
                         testing::Values(Kill{"write5", 5, MadeAgain}, Kill{"write15", 15, MadeAgain},
                                         Kill{"write30", 30, MadeAgain}, Kill{"write60", 60, MadeAgain},
                                         Kill{"write200", 200, MadeAgain}, Kill{"write250", 250, Continued},
                                         Kill{"afterOpened", 0, Either}),
                         [](const testing::TestParamInfo<Kill>& info) { return std::string(info.param.name); });

}  // namespace
