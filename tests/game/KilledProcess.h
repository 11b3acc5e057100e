#pragma once

// Running the real program to kill it: started with a per-user folder and a
// log of its own, waited for, watched for a line of its log, and played to
// its desktop and ended as the player ends it.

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

namespace killed {

namespace fs = std::filesystem;

// The program `argv` started with `data` as its per-user folder and its
// standard error written to `log`. Everything is made before the fork: the
// child only opens the log and runs the program.
inline pid_t start(const std::vector<std::string>& argv, const fs::path& data, const fs::path& log)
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
    // A group of its own: a program that outlives its tracer is ended with it.
    setpgid(0, 0);
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
}

// The status of the program once it has ended; killed when it has not
// ended within `seconds`.
inline int waitFor(pid_t pid, int seconds)
{
    int status = 0;
    for (int i = 0; i < seconds * 50; ++i) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) return status;
        if (ended < 0) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
    return status;
}

// Waits for `text` in the log while the program runs.
inline bool waitForLine(pid_t pid, const fs::path& log, const std::string& text, int seconds)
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

// A `--dev` start until the desktop is up, then ended as the player ends it;
// returns its log.
inline std::string playAndQuit(const std::vector<std::string>& argv, const fs::path& data, const fs::path& log)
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

inline int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The program `argv` run under strace with these options (after -f -o).
inline std::vector<std::string> traced(const std::vector<std::string>& argv,
                                       const std::vector<std::string>& options)
{
    std::vector<std::string> out{"strace", "-f", "-o"};
    out.insert(out.end(), options.begin(), options.end());
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
}

// In a trace of pwrite64 and write calls (strace -f -s 48 -e
// trace=pwrite64,write), the writes to files of the thread that wrote the
// log line starting with `line`, made before it; 0 when it is not there.
inline int writesBefore(const std::string& trace, const std::string& line)
{
    const std::string call = "write(2, \"" + line;
    const std::size_t at = trace.find(call);
    if (at == std::string::npos) return 0;
    const std::size_t lineStart = trace.rfind('\n', at) + 1;
    const std::string thread = trace.substr(lineStart, trace.find(' ', lineStart) - lineStart) + " ";
    int count = 0;
    for (std::size_t from = 0; from < lineStart;) {
        std::size_t end = trace.find('\n', from);
        if (end == std::string::npos) end = trace.size();
        if (trace.compare(from, thread.size(), thread) == 0 &&
            trace.find("pwrite64(", from) < end)
            ++count;
        from = end + 1;
    }
    return count;
}

// The program `argv` started as start() starts it, killed by strace at the
// `write`th pwrite64 call of a thread (strace counts each thread's calls,
// as writesBefore does), and waited for.
inline void killedAtWrite(const std::vector<std::string>& argv, const fs::path& data, const fs::path& log, int write)
{
    const pid_t pid = start(traced(argv, {"/dev/null", "-e", "trace=pwrite64", "-e",
                                          "inject=pwrite64:signal=SIGKILL:when=" + std::to_string(write)}),
                            data, log);
    waitFor(pid, 120);
}

// The id of the traced program's thread that wrote the log line starting
// with `line`, its main thread; 0 when it is not there.
inline pid_t writerOf(const std::string& trace, const std::string& line)
{
    const std::size_t at = trace.find("write(2, \"" + line);
    if (at == std::string::npos) return 0;
    return static_cast<pid_t>(std::atoi(trace.c_str() + trace.rfind('\n', at) + 1));
}

// The program `argv` run under strace until it has written the log line
// starting with `line` (and strace its call), then ended as the player ends
// it; returns the trace of its writes (see writesBefore).
inline std::string tracedRun(const std::vector<std::string>& argv, const fs::path& data, const std::string& line)
{
    const fs::path log = data / "traced.log", trace = data / "traced.trace";
    const pid_t pid = start(traced(argv, {trace.string(), "-s", "48", "-e", "trace=pwrite64,write"}), data, log);
    const bool seen = waitForLine(pid, log, line, 120);
    // strace writes its line once the call has returned.
    pid_t program = 0;
    for (int i = 0; i < 200 && seen && program == 0; ++i) {
        program = writerOf(e2e::readFile(trace), line);
        if (program == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (program != 0) kill(program, SIGTERM);
    const int status = waitFor(pid, 60);
    EXPECT_TRUE(seen && program != 0) << e2e::readFile(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << e2e::readFile(log);
    return e2e::readFile(trace);
}

// Whether strace can trace the program here (it cannot in some sandboxes).
inline bool straceWorks()
{
    return std::system("strace -f -o /dev/null true >/dev/null 2>&1") == 0;
}

// Runs SQL on a save that no program has open.
inline void edit(const std::string& save, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(save.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// The first column of the first row a query answers on a save; "-" for none.
inline std::string queried(const std::string& save, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string value = "-";
    if (sqlite3_open_v2(save.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
            sqlite3_column_text(st, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

}  // namespace killed
