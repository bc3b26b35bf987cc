// SPDX-License-Identifier: MIT
#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ryvorn {
namespace {

[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
    throw std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(error));
}

// Writes everything, resuming after interrupted or short writes.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    // mkstemp gives a name no other writer uses, in the target's directory so that the
    // rename stays on one file system.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) Fail("Could not write", path, errno);
    // mkstemp creates the file for its owner only: a replaced file keeps its mode, a new
    // one gets the usual 0644 (umask is process-wide and cannot be read safely here).
    struct stat previous {};
    ::fchmod(fd, ::stat(path.c_str(), &previous) == 0 ? (previous.st_mode & 07777) : 0644);
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        Fail("Could not write", path, written ? errno : writeError);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        Fail("Could not write", path, error);
    }
    // The rename lives in the directory's entries: without flushing them, a power cut can
    // bring back the old file (or none) although the new one was reported as written.
    const std::string parent = std::filesystem::path(path).parent_path().string();
    SyncDirectory(parent.empty() ? "." : parent);
}

bool SyncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

std::string ReadWholeFile(const std::string& path) {
    // A directory opens as a stream whose "length" is 2^63-1: it is no file to read.
    struct stat info {};
    const bool known = ::stat(path.c_str(), &info) == 0;
    if (known && S_ISDIR(info.st_mode)) Fail("Could not read", path, EISDIR);
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("Could not read", path, errno ? errno : ENOENT);
    // Sized from a regular file's length (one read, no regrowing); anything else (a pipe,
    // a device) is read to its end.
    std::string bytes;
    std::streamoff length = 0;
    if (known && S_ISREG(info.st_mode)) {
        in.seekg(0, std::ios::end);
        length = in.tellg();
        in.seekg(0, std::ios::beg);
    }
    if (length > 0) {
        bytes.resize(static_cast<size_t>(length));
        in.read(bytes.data(), length);
        bytes.resize(static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) Fail("Could not read", path, EIO);
    in.clear();
    std::ostringstream rest;
    rest << in.rdbuf();
    // Joined only when there is a rest: a copy of a large file (a firmware package) would
    // double its memory and time.
    if (rest.tellp() <= 0) return bytes;
    return bytes + std::move(rest).str();
}

}  // namespace ryvorn
