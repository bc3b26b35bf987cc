// SPDX-License-Identifier: MIT
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// The process environment, passed on to the program in ChildProcess and copied as the base of the
// program's environment in Run.
extern char** environ;

namespace ryvorn::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Builds the null-terminated pointer array posix_spawn wants. Its pointers point into the given
// strings, so that vector must outlive the spawn and stay unchanged. The const_cast is needed
// because posix_spawn's signature takes non-const char pointers.
std::vector<char*> Argv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// Milliseconds left until the deadline, clamped at 0 so that a deadline already passed makes poll
// return at once. For example, 1500 ms left gives 1500 and 20 ms overdue gives 0; duration_cast
// truncates, so 0.9 ms left also gives 0.
int PollMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left));
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int in[2], out[2];
    // Both ends are close-on-exec so the child inherits none of them. The copies dup2 places on 0
    // and 1 lose that flag, so only those two survive the exec.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads its standard input from the read end of in and writes its standard output
    // into the write end of out; its standard error stays the test's own.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    auto args = Argv(argv);
    // args[0] must be a path, since posix_spawn does not search PATH. On failure Pid_ is -1, so
    // Started() is false and Stop skips the kill and the wait.
    if (::posix_spawn(&Pid_, args[0], &actions, nullptr, args.data(), environ) != 0) Pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // The parent closed the child's ends first; otherwise the reader would never see end of file
    // on Out_ after the program ends, and Stop's join would hang.
    In_ = in[1];
    Out_ = out[0];
    // The reader starts only after Out_ is set, because it reads that descriptor from its first
    // step.
    Reader_ = std::thread([this] { ReadOutput(); });
}

ChildProcess::~ChildProcess() { Stop(); }

// Runs on Reader_ until read returns 0 (every writer closed) or fails with anything but EINTR.
// Complete lines go to Pending_, and a partial tail waits in buffer for the next chunk. For
// example, "ab\ncd" queues "ab" and keeps "cd". Text after the last newline at end of file is
// never queued.
void ChildProcess::ReadOutput() {
    std::string buffer;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(Out_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        buffer.append(chunk, static_cast<size_t>(n));
        size_t start = 0;
        std::vector<std::string> lines;
        for (size_t nl; (nl = buffer.find('\n', start)) != std::string::npos; start = nl + 1) {
            lines.push_back(buffer.substr(start, nl - start));
        }
        // Drops the lines already taken, keeping only the unfinished tail.
        buffer.erase(0, start);
        // With no complete line there is nothing to hand over, so the loop skips the lock and the
        // wake-up.
        if (lines.empty()) continue;
        {
            std::lock_guard lock(Mutex_);
            for (auto& l : lines) Pending_.push_back(std::move(l));
        }
        // Wakes ReadLine and WaitForEnd after the lock is released.
        Arrived_.notify_all();
    }
    {
        std::lock_guard lock(Mutex_);
        // Ended_ is set under the mutex so the waiters' predicates see it, and ReadLine still
        // hands out lines left in Pending_ before it reports nothing.
        Ended_ = true;
    }
    Arrived_.notify_all();
}

// Can be called more than once: after the first call Pid_ and both descriptors are -1, so a later
// call only returns -1.
int ChildProcess::Stop() {
    int code = -1;
    if (Pid_ > 0) {
        ::kill(Pid_, SIGTERM);
        int status = 0;
        ::waitpid(Pid_, &status, 0);
        // A program ended by a signal, including the SIGTERM sent here, gives -1.
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        Pid_ = -1;
    }
    // Closing our end gives the program end of input.
    if (In_ >= 0) ::close(In_);
    // The program has ended, so its output reaches its end and the reader stops.
    if (Reader_.joinable()) Reader_.join();
    // Out_ is closed only after the join, so the reader never reads a descriptor that is closed or
    // reused.
    if (Out_ >= 0) ::close(Out_);
    In_ = Out_ = -1;
    return code;
}

// Returns nullopt when the timeout passes, or when output has ended and no line is left.
std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    std::unique_lock lock(Mutex_);
    if (!Arrived_.wait_for(lock, timeout, [this] { return !Pending_.empty() || Ended_; }) ||
        Pending_.empty()) {
        return std::nullopt;
    }
    std::string line = std::move(Pending_.front());
    Pending_.pop_front();
    // Lines_ is touched only by the caller's thread, never by the reader, so it is filled without
    // the lock.
    lock.unlock();
    // Lines_ holds only lines taken through ReadLine, including those the WaitFor calls skip;
    // lines still in Pending_ are not in it.
    Lines_.push_back(line);
    return line;
}

std::optional<std::string> ChildProcess::WaitForLine(
    const std::function<std::optional<size_t>(const std::string&)>& restAt,
    std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const auto line =
            ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
        if (!line) return std::nullopt;
        if (const auto at = restAt(*line)) return line->substr(*at);
    }
    return std::nullopt;
}

std::optional<std::string> ChildProcess::WaitFor(const std::string& prefix,
                                                 std::chrono::milliseconds timeout) {
    return WaitForLine(
        [&](const std::string& line) -> std::optional<size_t> {
            if (line.rfind(prefix, 0) == 0) return prefix.size();
            return std::nullopt;
        },
        timeout);
}

std::optional<std::string> ChildProcess::WaitForPart(const std::string& part,
                                                     std::chrono::milliseconds timeout) {
    return WaitForLine(
        [&](const std::string& line) -> std::optional<size_t> {
            // Uses the first occurrence of part. For part "id=", the line "got id=7 ok" gives "7
            // ok".
            if (const auto at = line.find(part); at != std::string::npos) return at + part.size();
            return std::nullopt;
        },
        timeout);
}

bool ChildProcess::WaitForEnd(std::chrono::milliseconds timeout) {
    std::unique_lock lock(Mutex_);
    // Returns true once the reader has seen end of output, even if lines are still pending.
    return Arrived_.wait_for(lock, timeout, [this] { return Ended_; });
}

void ChildProcess::WriteLine(const std::string& line) {
    const std::string text = line + "\n";
    // Adds the newline so the program's line reader sees one whole line; a failed write is
    // ignored.
    if (::write(In_, text.data(), text.size()) < 0) return;
}

RunResult Run(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
              const std::vector<std::string>& extraEnvironment) {
    RunResult result;
    int out[2], err[2];
    // If a pipe cannot be made, the result is empty with ExitCode -1.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, so the program sees end of input at once and never
    // waits on the test's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> env;
    // The program gets the test's whole environment, with extraEnvironment entries ("NAME=value")
    // added after it.
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    auto args = Argv(argv);
    auto envp = Argv(env);
    pid_t pid = -1;
    const bool spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    const auto deadline = Clock::now() + limit;
    // When the spawn failed, the loop never runs, so kill and waitpid are never given pid -1.
    bool outOpen = spawned, errOpen = spawned;
    // Both pipes are polled together, so a program that fills one of them is never blocked while
    // the test waits on the other.
    while (outOpen || errOpen) {
        pollfd p[2] = {{out[0], static_cast<short>(outOpen ? POLLIN : 0), 0},
                       {err[0], static_cast<short>(errOpen ? POLLIN : 0), 0}};
        const int r = ::poll(p, 2, PollMs(deadline));
        if (r < 0 && errno == EINTR) continue;
        // A return of 0 means the deadline passed. The program is killed and waitpid then reports
        // a signal, which gives ExitCode -1.
        if (r <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        char chunk[4096];
        for (int i = 0; i < 2; ++i) {
            // POLLHUP is included so that a closed pipe is read once more; that read returns 0 and
            // marks the stream done.
            if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t n = ::read(p[i].fd, chunk, sizeof chunk);
            if (n <= 0) {
                (i == 0 ? outOpen : errOpen) = false;
            } else {
                (i == 0 ? result.Out : result.Err).append(chunk, static_cast<size_t>(n));
            }
        }
    }
    ::close(out[0]);
    ::close(err[0]);
    // Reaps the program after both streams closed or it was killed.
    if (spawned) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

}  // namespace ryvorn::testing
