// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "program/program_streamer.h"
#include "program/task_header.h"

namespace ryvorn {

// One task file (".PRG"). Version 03 is the only one written: the marker "Version 03"
// with its zero byte, the task header, the step count and the 183-byte steps. Version 02
// (marker "Version 02") holds 142-byte steps whose comments live in a ".PCM" file of the
// same name; version 01 has no marker and starts with a 16-byte header.
inline constexpr size_t kVersionMarkerSize = 11;
inline constexpr const char* kVersion03Marker = "Version 03";
inline constexpr const char* kVersion02Marker = "Version 02";

struct TProgramFileContent {
    int Version = 3;  // 1, 2 or 3: the layout the file had
    TTaskHeader Header;
    TModuleArray Steps;
    // What the file was read without (comments of a comment file that ends early): the
    // content is usable, the user is told what it lacks.
    std::vector<std::string> Warnings;
};

// Parses a task file's bytes; `file` names it in the messages. Throws EProgramFileError
// when the file is shorter than its marker, its step count exceeds what the file holds,
// it ends inside a step, or a step claims more than 32 parameters.
TProgramFileContent ParseProgramFile(std::span<const uint8_t> bytes, const std::string& file);

// Puts the comments of a version 02 comment file on the steps: 40 characters for each
// step whose module id is not 0, in step order, a comment ending at its first zero byte.
// A file that ends early leaves the remaining comments empty; the result is how many
// steps that were due a comment got none.
size_t ApplyProgramComments(std::span<const uint8_t> pcm, TModuleArray& steps);

// The version 03 image of a task.
std::vector<uint8_t> EncodeProgramFile(const TTaskHeader& header, const TModuleArray& steps);

// Reads base + ".PRG" (with base + ".PCM" for version 02); extensions are matched without
// regard to case, as the files often come from Windows. Nothing when there is no such
// file; EProgramFileError for a corrupt one, std::runtime_error when it cannot be read.
// A comment file too short for its steps gives a warning naming it and the steps left
// without comment.
std::optional<TProgramFileContent> ReadProgramFile(const std::string& base);
// Writes base + ".PRG" in version 03 atomically; std::runtime_error when it fails, the
// previous file being kept.
void WriteProgramFile(const std::string& base, const TTaskHeader& header, const TModuleArray& steps);

}  // namespace ryvorn
