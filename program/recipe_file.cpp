// SPDX-License-Identifier: MIT
#include "program/recipe_file.h"

#include "base/atomic_file.h"
#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "program/file_utilities.h"
#include "program/program_file.h"
#include "program/program_file_error.h"

namespace ryvorn {
namespace {

// What a version 01 file holds before its count, after the 11 bytes taken for a marker.
constexpr size_t kVersion01Skipped = 16;

}  // namespace

TRecipeFileContent ParseRecipeFile(std::span<const uint8_t> bytes, const std::string& file) {
    TByteReader in(bytes);
    // A version 1 file has no marker, so its first bytes are consumed here as one, and the skip
    // below covers the rest of its fixed part up to the count.
    const std::string marker = in.FixedString(kVersionMarkerSize);
    TRecipeFileContent content;
    if (marker == kVersion03Marker) {
        const auto reserved = in.Bytes(kRecipeReservedSize);
        // Reserved is copied only when all of its bytes were read; otherwise it stays zero.
        if (in.Ok()) std::copy(reserved.begin(), reserved.end(), content.Reserved.begin());
    } else {
        // Any marker other than the version 3 one is taken as version 1, not refused.
        content.Version = 1;
        in.Skip(kVersion01Skipped);
    }
    const uint32_t count = in.U32LE();
    if (!in.Ok()) throw EProgramFileError(file, "the file is too short for a recipe file");
    // Dividing the remaining size avoids multiplying a huge count: 10 bytes left hold 2 values, so
    // a count of 3 throws; bytes after the values are ignored.
    if (count > in.Remaining() / 4) {
        throw EProgramFileError(file, "the file claims " + std::to_string(count) +
                                          " values but holds room for " + std::to_string(in.Remaining() / 4));
    }
    content.Values.resize(count);
    for (auto& v : content.Values) v = in.S32LE();
    return content;
}

std::vector<uint8_t> EncodeRecipeFile(const TRecipeReserved& reserved, const std::vector<int32_t>& values) {
    std::vector<uint8_t> bytes;
    TByteWriter out(bytes);
    // Only the version 3 layout is ever written, whatever version was read.
    out.FixedString(kVersion03Marker, kVersionMarkerSize);
    out.Bytes(reserved);
    out.U32LE(static_cast<uint32_t>(values.size()));
    for (int32_t v : values) out.S32LE(v);
    return bytes;
}

std::optional<TRecipeFileContent> ReadRecipeFile(const std::string& base) {
    const auto path = FindFileIgnoringCase(base + ".RCP");
    // A missing file gives nothing, while a file that exists but is corrupt throws from
    // ParseRecipeFile.
    if (!path) return std::nullopt;
    const std::string bytes = ReadWholeFile(*path);
    // The path actually found, with its real case, names the file in any parse error.
    return ParseRecipeFile({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, *path);
}

void WriteRecipeFile(const std::string& base, const TRecipeReserved& reserved,
                     const std::vector<int32_t>& values) {
    const auto bytes = EncodeRecipeFile(reserved, values);
    // An existing file is replaced under its own spelling, such as "tr-1-1-2.rcp", so no second
    // file differing only in case appears; a new file gets ".RCP".
    const std::string path = FindFileIgnoringCase(base + ".RCP").value_or(base + ".RCP");
    WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace ryvorn
