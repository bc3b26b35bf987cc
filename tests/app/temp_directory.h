// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ryvorn::test {

// A fresh directory per test, removed afterwards; Path() ends in '/'.
class TempDirectoryTest : public ::testing::Test {
  protected:
    // mkdtemp replaces the X characters in place inside the string's buffer, so after success the
    // string names the created directory; failure ends SetUp through the assert.
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "ryvorn-app-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    // With no name this gives the directory followed by '/'.
    std::string Path(const std::string& name = "") const { return Dir.string() + "/" + name; }
    void WriteText(const std::string& name, const std::string& text) const {
        // Creates missing parent directories first, so nested names can be written.
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary) << text;
    }

    std::filesystem::path Dir;
};

}  // namespace ryvorn::test
