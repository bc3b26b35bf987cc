// SPDX-License-Identifier: MIT
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/catalogue/module_catalogue.h"
#include "device/program_step.h"

namespace ryvorn::testing {

// File images built byte by byte from their documented layouts, independently of the
// codecs under test.
struct LeBytes {
    std::vector<uint8_t> B;
    LeBytes& U8(uint8_t v) { return B.push_back(v), *this; }
    LeBytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    LeBytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    LeBytes& Text(const std::string& t, size_t size) {
        for (size_t i = 0; i < size; ++i) U8(i < t.size() ? static_cast<uint8_t>(t[i]) : 0);
        return *this;
    }
    LeBytes& Zeros(size_t n) { return Text("", n); }
    std::string Str() const { return {B.begin(), B.end()}; }
};

// A step with every field distinct, so that a field read from the wrong offset shows.
inline TProgramStep SampleStep(uint16_t id, int seed, const std::string& comment = {}) {
    TProgramStep s;
    s.ModuleId = id;
    s.Line = static_cast<int16_t>(seed);
    s.RecipeMask = 0x01020304u + static_cast<uint32_t>(seed);
    s.OptionMask = 0xA0B0C0D0u + static_cast<uint32_t>(seed);
    s.ParamCount = 20;
    for (size_t i = 0; i < s.Params.size(); ++i)
        s.Params[i] = static_cast<int32_t>(seed * 1000 + i) * (i % 2 ? -1 : 1);
    s.Comment = comment;
    return s;
}

// The 183-byte image of a step.
// A step of module `id` with the catalogue's parameter count and the given parameters.
inline TProgramStep Step(uint16_t id, std::vector<std::pair<int, int32_t>> params = {},
                         std::string comment = {}) {
    TProgramStep s;
    s.ModuleId = id;
    s.ParamCount = FindModuleDefinition(id)->ParamCount;
    for (auto [p, v] : params) s.Params[static_cast<size_t>(p)] = v;
    s.Comment = std::move(comment);
    return s;
}

inline void PutStep183(LeBytes& b, const TProgramStep& s) {
    b.U16(s.ModuleId).U16(static_cast<uint16_t>(s.Line)).U32(s.RecipeMask).U32(s.OptionMask);
    b.U16(static_cast<uint16_t>(s.ParamCount));
    for (int32_t p : s.Params) b.U32(static_cast<uint32_t>(p));
    b.U8(static_cast<uint8_t>(s.Comment.size())).Text(s.Comment, 40);
}

// The 142-byte image of a version 02 step (no comment).
inline void PutStep142(LeBytes& b, const TProgramStep& s) {
    b.U16(s.ModuleId).U16(static_cast<uint16_t>(s.Line)).U32(s.RecipeMask).U32(s.OptionMask);
    b.U16(static_cast<uint16_t>(s.ParamCount));
    for (int32_t p : s.Params) b.U32(static_cast<uint32_t>(p));
}

// The 138-byte image of a version 01 step: six unused bytes, then parameters 0..30.
inline void PutStep138(LeBytes& b, const TProgramStep& s) {
    b.U16(s.ModuleId).U16(static_cast<uint16_t>(s.Line)).U32(s.RecipeMask);
    b.U8(0xEE).U8(0xEE).U8(0xEE).U8(0xEE).U8(0xEE).U8(0xEE);
    for (size_t i = 0; i < 31; ++i) b.U32(static_cast<uint32_t>(s.Params[i]));
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of its own for a test, removed afterwards.
class TempFolder {
  public:
    explicit TempFolder(const std::string& name)
        : Path_(std::filesystem::temp_directory_path() /
                ("ryvorn-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(Path_);
        std::filesystem::create_directories(Path_);
    }
    ~TempFolder() { std::filesystem::remove_all(Path_); }
    const std::filesystem::path& Path() const { return Path_; }
    // The folder as a file-name prefix, with its separator.
    std::string Prefix() const { return Path_.string() + "/"; }

  private:
    std::filesystem::path Path_;
};

}  // namespace ryvorn::testing
