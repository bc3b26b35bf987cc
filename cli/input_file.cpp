// SPDX-License-Identifier: MIT
#include "cli/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/cli_context.h"

namespace ryvorn::cli {

namespace {

// MaxInputFileSize >> 20 gives whole MiB: 64 << 20 becomes "larger than 64 MiB".
std::string SizeLimitText() { return "larger than " + std::to_string(MaxInputFileSize >> 20) + " MiB"; }

// Closes the descriptor on every way out.
struct Descriptor {
    // -1 means there is nothing to close.
    int Fd = -1;
    ~Descriptor() {
        if (Fd >= 0) ::close(Fd);
    }
};

// Opens the file when it passes the checks; the reason otherwise.
std::string Open(const std::string& path, Descriptor& file) {
    struct stat info {};
    if (path.empty()) return "no file name";
    // stat comes before open, so folders, devices and pipes are refused without ever being opened.
    if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    // This uses the size stat reports; the cast avoids comparing a signed st_size with the
    // unsigned limit.
    if (static_cast<unsigned long long>(info.st_size) > MaxInputFileSize) return SizeLimitText();
    // O_CLOEXEC keeps the descriptor out of any program this process executes.
    file.Fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.Fd < 0) return std::strerror(errno);
    return {};
}

// Reads to the end, at most the size limit; the reason when that fails.
std::string ReadAll(int fd, std::string& bytes) {
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than reported.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::strerror(errno);
        if (n == 0) return {};
        // The check comes before the append, so bytes never grows past the limit; standard input
        // has no stat check, so this is its only bound.
        if (bytes.size() + static_cast<size_t>(n) > MaxInputFileSize) return SizeLimitText();
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

std::string InputName(const std::string& path) { return path == "-" ? "standard input" : path; }

std::string InputFileProblem(const std::string& path, bool standardInput) {
    // "-" passes only when the command takes standard input; otherwise it is checked as a file
    // named "-".
    if (standardInput && path == "-") return {};
    Descriptor file;
    // The file is opened only to prove it can be; Descriptor closes it on return.
    return Open(path, file);
}

bool ReadInputFile(const std::string& path, std::string& bytes, std::string& error, bool standardInput) {
    std::string reason;
    if (standardInput && path == "-") {
        reason = ReadAll(STDIN_FILENO, bytes);
    } else {
        Descriptor file;
        reason = Open(path, file);
        // The file may have changed between the check and the read: the read is bounded too.
        if (reason.empty()) reason = ReadAll(file.Fd, bytes);
    }
    if (reason.empty()) return true;
    // For example, "standard input: " or "conf: Is a directory" followed by the reason.
    error = InputName(path) + ": " + reason;
    return false;
}

bool ReadInputFile(CliContext& ctx, const std::string& command, const std::string& path, std::string& bytes,
                   bool standardInput) {
    std::string error;
    if (ReadInputFile(path, bytes, error, standardInput)) return true;
    ctx.Fail(command + ": " + error);
    return false;
}

bool CheckInputFile(CliContext& ctx, const std::string& command, const std::string& path) {
    // standardInput stays false here, so "-" is checked as a file name.
    const std::string reason = InputFileProblem(path);
    if (reason.empty()) return true;
    // The message uses the path itself, not InputName.
    ctx.Fail(command + ": " + path + ": " + reason);
    return false;
}

}  // namespace ryvorn::cli
