// SPDX-License-Identifier: MIT
#include "firmware/intel_hex_parser.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "base/atomic_file.h"
#include "base/hex_text.h"

namespace ryvorn {

namespace {

constexpr int TypeData = 0;
constexpr int TypeEndOfFile = 1;
constexpr int TypeExtendedLinearAddress = 4;
constexpr int TypeStartLinearAddress = 5;

// Count, address (2), type and checksum around the data bytes.
constexpr std::size_t RecordOverheadBytes = 5;

std::string Hex4(std::int64_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value & 0xFFFF));
    return text;
}

// The bytes of a record's hexadecimal digits (after the ':'); false on a non-hex digit.
bool DecodeHexDigits(std::string_view digits, std::string& bytes) {
    bytes.clear();
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        const int high = HexDigit(digits[i]);
        const int low = HexDigit(digits[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<char>(high << 4 | low));
    }
    return true;
}

}  // namespace

void TBinData::Append(std::string_view bytes) {
    const std::size_t needed = Bytes_.size() + bytes.size();
    if (needed > Bytes_.capacity()) Bytes_.reserve((needed + GrowStep - 1) / GrowStep * GrowStep);
    Bytes_.insert(Bytes_.end(), bytes.begin(), bytes.end());
}

void TIntelHexToBinParser::Parse(const std::string& fileName) {
    std::string text;
    try {
        text = ReadWholeFile(fileName);
    } catch (const std::runtime_error&) {
        Sections_.clear();
        throw EHexToBinParseException("Error loading file " + fileName + " in IntelHextoBinParser");
    }
    ParseText(text, fileName);
}

void TIntelHexToBinParser::ParseText(std::string_view text, const std::string& fileName) {
    Sections_.clear();
    CurrentAddress_ = -1;
    CurrentPage_ = -1;
    LineNumber_ = 0;
    FileName_ = fileName;
    Ended_ = false;
    try {
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            ++LineNumber_;
            // Nothing may follow the end record: a file with more is two files run
            // together, or a damaged one.
            if (Ended_) Fail("Record after the end of file record on line " + std::to_string(LineNumber_));
            ParseLine(line);
        }
        // A file cut short (a copy or download broken off) would otherwise be flashed as
        // far as it goes.
        if (!Ended_) Fail("File is incomplete: it has no end of file record");
    } catch (...) {
        // A refused file leaves no sections a caller could write by mistake.
        Sections_.clear();
        throw;
    }
}

void TIntelHexToBinParser::ParseLine(std::string_view line) {
    const char* notIntel = "File is not Intel Format";
    if (line.empty() || line.front() != ':') Fail(notIntel);
    const std::string_view digits = line.substr(1);
    // A line too short for its byte count, or longer than it, would otherwise read digits
    // of another field (or nothing) as data. The buffer is kept from line to line.
    std::string& bytes = LineBytes_;
    if (digits.size() < 2 * RecordOverheadBytes || digits.size() % 2 != 0 || !DecodeHexDigits(digits, bytes))
        Fail(std::string(notIntel) + " line " + std::to_string(LineNumber_));
    const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::size_t count = byteAt(0);
    if (bytes.size() != count + RecordOverheadBytes)
        Fail(std::string(notIntel) + " line " + std::to_string(LineNumber_));

    const auto address = static_cast<std::uint16_t>(byteAt(1) << 8 | byteAt(2));
    const int type = byteAt(3);
    const std::string_view data = std::string_view(bytes).substr(4, count);
    switch (type) {
        case TypeData:
            if (Sections_.empty()) Fail(notIntel);
            AddData(address, data);
            break;
        case TypeEndOfFile: Ended_ = true; break;
        case TypeStartLinearAddress: break;
        case TypeExtendedLinearAddress:
            // The page is a 16-bit value: any other length has no page to take.
            if (count != 2) Fail(std::string(notIntel) + " line " + std::to_string(LineNumber_));
            StartPage(static_cast<std::uint32_t>(byteAt(4) << 8 | byteAt(5)));
            break;
        default: Fail("Invalid record type line " + std::to_string(LineNumber_));
    }

    unsigned sum = 0;
    for (const char b : bytes) sum += static_cast<std::uint8_t>(b);
    if (sum % 256 != 0) Fail("Cecksum error line " + std::to_string(LineNumber_));
}

// Bytes go into their page in file order, so a record that does not continue where the one
// before it ended would land at another address than its own: refused, never shifted.
void TIntelHexToBinParser::AddData(std::uint16_t address, std::string_view bytes) {
    const std::int64_t expected = CurrentAddress_ & 0xFFFF;
    if (address != expected)
        Fail("Expect addr " + Hex4(expected) + ", found addr " + Hex4(address) + " on line " +
             std::to_string(LineNumber_));
    Sections_.back().Data.Append(bytes);
    CurrentAddress_ += static_cast<std::int64_t>(bytes.size());
}

void TIntelHexToBinParser::StartPage(std::uint32_t page) {
    if (page != CurrentPage_) {
        Notify("New Section expected page " + Hex4(CurrentPage_ + 1) + ", found page " + Hex4(page) +
               " on line " + std::to_string(LineNumber_));
        TBinSection section;
        section.BaseAddress = page * 65536u;
        Sections_.push_back(std::move(section));
        CurrentPage_ = page;
        CurrentAddress_ = static_cast<std::int64_t>(page) * 65536;
    }
    // The same page again goes on where its data ended: restarting at the page's first
    // byte would append data meant for its start behind what it already holds.
}

void TIntelHexToBinParser::Fail(const std::string& reason) const {
    throw EHexToBinParseException("Error parsing file " + FileName_ + " in IntelHextoBinParser, " + reason);
}

void TIntelHexToBinParser::Notify(const std::string& message) const {
    if (OnMessage_) OnMessage_(message);
}

std::string PageFileName(const TBinSection& section) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", section.BaseAddress);
    return std::string(text) + ".bin";
}

void WriteSectionFile(const TBinSection& section, const std::string& path) {
    WriteFileAtomically(path, section.Data.Bytes());
}

std::vector<std::string> WritePageFiles(const std::vector<TBinSection>& sections, const std::string& folder) {
    std::set<std::uint32_t> bases;
    for (const TBinSection& section : sections)
        if (!bases.insert(section.BaseAddress).second)
            throw std::runtime_error("Page " + PageFileName(section) +
                                     " appears twice in the image, so its file would be overwritten");
    std::vector<std::string> paths;
    try {
        for (const TBinSection& section : sections) {
            const std::string path = (std::filesystem::path(folder) / PageFileName(section)).string();
            WriteSectionFile(section, path);
            paths.push_back(path);
        }
    } catch (...) {
        // Pages of a half-written image are of no use to anyone: none is left behind.
        std::error_code ignored;
        for (const std::string& path : paths) std::filesystem::remove(path, ignored);
        throw;
    }
    return paths;
}

}  // namespace ryvorn
