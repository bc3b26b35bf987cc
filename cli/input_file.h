// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

namespace ryvorn::cli {

struct CliContext;

// Every file ryvorn-cli reads is checked the same way before anything else is done with
// it: it exists, it is a regular file (not a folder, a device or a pipe), it can be opened
// for reading, and it is no larger than any file the tool reads. A file that fails fails
// the command with "COMMAND: FILE: reason" and exit status 1, before the link is opened.
inline constexpr std::size_t MaxInputFileSize = std::size_t{64} << 20;

// How messages name an input: "standard input" for "-", else the path.
std::string InputName(const std::string& path);

// The reason the file cannot be read, empty when it can. "-" (standard input) is only a
// file where the command says so.
std::string InputFileProblem(const std::string& path, bool standardInput = false);

// The whole file (or standard input for "-" when the command takes it); false with the
// reason in `error` ("FILE: Is a directory").
bool ReadInputFile(const std::string& path, std::string& bytes, std::string& error,
                   bool standardInput = false);

// The same, failing the command: "COMMAND: FILE: reason", exit status 1.
bool ReadInputFile(CliContext& ctx, const std::string& command, const std::string& path, std::string& bytes,
                   bool standardInput = false);

// For files a reader opens by name itself (packages, HEX images, CSV and XML files): the
// check alone, failing the command as above.
bool CheckInputFile(CliContext& ctx, const std::string& command, const std::string& path);

}  // namespace ryvorn::cli
