// SPDX-License-Identifier: MIT
#include "base/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace ryvorn {
namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
  protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("ryvorn-atomic-" + std::to_string(::getpid()));
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }
    fs::path Dir;
};

TEST_F(AtomicFile, ReplacesTheFileAndLeavesNoTemporaryFileBehind) {
    const std::string path = (Dir / "a.bin").string();
    WriteFileAtomically(path, std::string("old\0data", 8));
    WriteFileAtomically(path, "new");
    EXPECT_EQ(ReadWholeFile(path), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
}

TEST_F(AtomicFile, AFailedWriteKeepsThePreviousFileAndSaysWhy) {
    const std::string path = (Dir / "keep.bin").string();
    WriteFileAtomically(path, "previous");
    // A directory in the way of the rename makes the write fail after the temporary file.
    const std::string blocked = (Dir / "blocked").string();
    fs::create_directories(blocked + "/inside");
    EXPECT_THROW(WriteFileAtomically(blocked, "x"), std::runtime_error);
    EXPECT_THROW(WriteFileAtomically((Dir / "missing" / "f").string(), "x"), std::runtime_error);
    EXPECT_EQ(ReadWholeFile(path), "previous");
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2);
    // A missing file and a directory are refused with the reason, never read (a directory's
    // stream claims a length of 2^63-1).
    const std::pair<std::string, std::string> unreadable[] = {
        {(Dir / "none").string(), "No such file or directory"}, {Dir.string(), "Is a directory"}};
    for (const auto& [name, reason] : unreadable) {
        try {
            ReadWholeFile(name);
            ADD_FAILURE() << name;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Could not read " + name + ": " + reason);
        }
    }
}

// A regular file is read in one piece; a file that does not know its length (a pipe, a
// kernel file that reports size 0) is read to its end.
TEST_F(AtomicFile, ReadsWholeFilesOfKnownAndUnknownLength) {
    std::string big(3 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4099);
    const std::string path = (Dir / "big.bin").string();
    WriteFileAtomically(path, big);
    EXPECT_EQ(ReadWholeFile(path), big);
    WriteFileAtomically(path, "");
    EXPECT_EQ(ReadWholeFile(path), "");
    const std::string status = ReadWholeFile("/proc/self/status");
    EXPECT_EQ(status.rfind("Name:", 0), 0u);
    EXPECT_NE(status.find("\nPid:"), std::string::npos);
}

}  // namespace
}  // namespace ryvorn
