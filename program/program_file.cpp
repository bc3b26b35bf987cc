// SPDX-License-Identifier: MIT
#include "program/program_file.h"

#include "base/atomic_file.h"
#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "program/file_utilities.h"
#include "program/program_file_error.h"
#include "program/program_step_codec.h"

namespace ryvorn {
namespace {

// The span points into the string's own bytes, with no copy. The string must outlive every parse
// that uses the span.
std::span<const uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The steps of the older layouts: a count, then that many records of recordSize bytes.
template <class ReadRecord>
TModuleArray ReadRecords(TByteReader& in, size_t recordSize, ReadRecord read, const std::string& file) {
    // A 32-bit little-endian count. Fewer than 4 bytes left makes Ok() false, which is checked
    // right away.
    const uint32_t count = in.U32LE();
    if (!in.Ok()) throw EProgramFileError(file, "the file ends before its step count");
    // Dividing the remaining bytes, rather than multiplying the count, avoids overflow. With 100
    // bytes left and 40-byte records there is room for 2, so a count of 3 throws; trailing bytes
    // are ignored.
    if (count > in.Remaining() / recordSize) {
        throw EProgramFileError(file, "the file claims " + std::to_string(count) +
                                          " steps but holds room for " +
                                          std::to_string(in.Remaining() / recordSize));
    }
    // The vector is sized only after the check, so a huge count read from a corrupt file cannot
    // force a huge allocation.
    TModuleArray steps(count);
    for (auto& step : steps) step = read(in);
    return steps;
}

// Runs after reading, whatever the layout. The step number in the message is 1-based.
void CheckParamCounts(const TModuleArray& steps, const std::string& file) {
    for (size_t i = 0; i < steps.size(); ++i) {
        const int count = steps[i].ParamCount;
        if (count < 0 || count > static_cast<int>(TProgramStep::MaxParams)) {
            throw EProgramFileError(file, "step " + std::to_string(i + 1) + " claims " +
                                              std::to_string(count) + " parameters (at most 32)");
        }
    }
}

}  // namespace

TProgramFileContent ParseProgramFile(std::span<const uint8_t> bytes, const std::string& file) {
    TByteReader in(bytes);
    const std::string marker = in.FixedString(kVersionMarkerSize);
    if (!in.Ok()) throw EProgramFileError(file, "the file is too short for a task file");
    TProgramFileContent content;
    // Versions 3 and 2 share the marker and header layout and differ only in their step record
    // size and decoder.
    if (marker == kVersion03Marker || marker == kVersion02Marker) {
        content.Version = marker == kVersion03Marker ? 3 : 2;
        content.Header = ReadTaskHeader(in);
        if (!in.Ok()) throw EProgramFileError(file, "the file ends inside its task header");
        if (content.Version == 3) {
            content.Steps = ReadRecords(in, kProgramStepSize, ReadProgramStep, file);
        } else {
            content.Steps = ReadRecords(in, kProgramStepSizeV02, ReadProgramStepV02, file);
        }
    } else {
        // No marker: the oldest layout, read from the start of the file.
        content.Version = 1;
        // Without a marker, the bytes just read belong to the old header, so reading starts over
        // from offset 0.
        in.Seek(0);
        // The oldest header is four little-endian 32-bit values, with no marker before them.
        std::array<uint32_t, 4> values{};
        for (auto& v : values) v = in.U32LE();
        if (!in.Ok()) throw EProgramFileError(file, "the file ends inside its task header");
        // The old header has no room for the interpreter version: it is taken as the first
        // version, and the first value stands in for the missing fourth one.
        content.Header.Values = {values[0], values[1], values[2], values[0]};
        content.Header.Words = {256, 0};
        content.Steps = ReadRecords(in, kProgramStepSizeV01, ReadProgramStepV01, file);
    }
    // Every layout is checked here, so a caller never receives steps with an out-of-range
    // parameter count.
    CheckParamCounts(content.Steps, file);
    return content;
}

// Comments are fixed MaxComment-byte fields, used in step order by steps with a nonzero ModuleId
// only. Once too few bytes remain, each later such step counts as missing; for example, 3 such
// steps but 2½ fields in the file returns 1.
size_t ApplyProgramComments(std::span<const uint8_t> pcm, TModuleArray& steps) {
    TByteReader in(pcm);
    size_t missing = 0;
    for (auto& step : steps) {
        if (step.ModuleId == 0) continue;
        if (in.Remaining() < TProgramStep::MaxComment) {
            ++missing;
            continue;
        }
        step.Comment = in.FixedString(TProgramStep::MaxComment);
    }
    return missing;
}

std::vector<uint8_t> EncodeProgramFile(const TTaskHeader& header, const TModuleArray& steps) {
    std::vector<uint8_t> bytes;
    // Reserves the expected size in a single allocation, assuming every step takes
    // kProgramStepSize bytes.
    bytes.reserve(kVersionMarkerSize + TTaskHeader::Size + 4 + steps.size() * kProgramStepSize);
    TByteWriter out(bytes);
    // Always writes the version 03 marker, so a file loaded in an older layout is saved in the
    // current one.
    out.FixedString(kVersion03Marker, kVersionMarkerSize);
    WriteTaskHeader(out, header);
    TZimraProgramStreamer::WriteSteps(out, steps);
    return bytes;
}

std::optional<TProgramFileContent> ReadProgramFile(const std::string& base) {
    // The lookup ignores case, so "tr-1-1.prg" is found too. A missing .PRG gives nullopt, while
    // read and parse errors propagate as exceptions.
    const auto path = FindFileIgnoringCase(base + ".PRG");
    if (!path) return std::nullopt;
    const std::string bytes = ReadWholeFile(*path);
    TProgramFileContent content = ParseProgramFile(AsBytes(bytes), *path);
    // Only version 2 keeps its comments in a separate .PCM file. A missing .PCM leaves the steps
    // without comments and adds no warning.
    if (content.Version == 2) {
        if (const auto pcm = FindFileIgnoringCase(base + ".PCM")) {
            const std::string comments = ReadWholeFile(*pcm);
            if (const size_t missing = ApplyProgramComments(AsBytes(comments), content.Steps)) {
                content.Warnings.push_back(
                    *pcm + ": the comment file ends after " + std::to_string(comments.size()) + " bytes; " +
                    std::to_string(missing) + " step(s) are left without their comment");
            }
        }
    }
    return content;
}

void WriteProgramFile(const std::string& base, const TTaskHeader& header, const TModuleArray& steps) {
    // The whole file is encoded before anything touches the disk, so an encoding failure leaves
    // the old file in place.
    const auto bytes = EncodeProgramFile(header, steps);
    // A file the user has under another case is replaced, not joined by a second one.
    const std::string path = FindFileIgnoringCase(base + ".PRG").value_or(base + ".PRG");
    // WriteFileAtomically replaces the file at the chosen path, so readers see either the old file
    // or the complete new one.
    WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace ryvorn
