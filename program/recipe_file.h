// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ryvorn {

// One task's recipe file (".RCP"). Version 03 is the only one written: the marker
// "Version 03" with its zero byte, 20 reserved bytes kept as read, the value count and
// the i32 values. Version 01 has no marker: 27 bytes nobody reads, then the count and the
// values.
inline constexpr size_t kRecipeReservedSize = 20;
using TRecipeReserved = std::array<uint8_t, kRecipeReservedSize>;

struct TRecipeFileContent {
    int Version = 3;
    TRecipeReserved Reserved{};  // zero in a version 01 file
    std::vector<int32_t> Values;
};

// Parses a recipe file's bytes; EProgramFileError (naming `file`) when it is shorter than
// its fixed part, or its count exceeds the values it holds.
TRecipeFileContent ParseRecipeFile(std::span<const uint8_t> bytes, const std::string& file);
std::vector<uint8_t> EncodeRecipeFile(const TRecipeReserved& reserved, const std::vector<int32_t>& values);

// Reads base + ".RCP" (extension in any case); nothing when there is no such file.
std::optional<TRecipeFileContent> ReadRecipeFile(const std::string& base);
// Writes base + ".RCP" in version 03 atomically; std::runtime_error when it fails.
void WriteRecipeFile(const std::string& base, const TRecipeReserved& reserved,
                     const std::vector<int32_t>& values);

}  // namespace ryvorn
