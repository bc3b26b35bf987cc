// SPDX-License-Identifier: MIT
#include "firmware/intel_hex_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/atomic_file.h"

namespace ryvorn {
namespace {

// One record line with a correct checksum.
std::string Record(int type, unsigned address, const std::vector<int>& data) {
    // Count, address high byte, address low byte and type come before the data. The checksum then
    // brings the whole sum to a multiple of 256.
    std::vector<int> bytes{static_cast<int>(data.size()), static_cast<int>(address >> 8 & 0xFF),
                           static_cast<int>(address & 0xFF), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    int sum = 0;
    for (int b : bytes) sum += b;
    // Two's complement of the sum: Record(0, 0, {0x41}) sums to 0x42, giving 0xBE and the line
    // :0100000041BE. The outer % 256 turns a sum already at a multiple of 256 into 00 rather than
    // 0x100.
    bytes.push_back((256 - sum % 256) % 256);
    std::string line = ":";
    // Room for two hex digits and the terminator.
    char digits[3];
    for (int b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        line += digits;
    }
    return line + "\n";
}

std::string Page(unsigned page) {
    // A type 4 record carrying the page, high byte first. Page(0) is :020000040000FA, the line the
    // lower-case case spells with fa.
    return Record(4, 0, {static_cast<int>(page >> 8), static_cast<int>(page & 0xFF)});
}
// Count 0, address 0, type 1; FF is the checksum that brings the sum of 1 to 256.
const std::string EndOfFile = ":00000001FF\n";

// What a parse left: sections as base address and bytes, each warning the callback got, and the
// exception text if it threw.
struct Parsed {
    std::vector<std::pair<std::uint32_t, std::string>> Sections;
    std::vector<std::string> Messages;
    std::string Error;
};

// Sections are read even after an exception, so a case can check that a refused file leaves none.
Parsed ParseHex(const std::string& text) {
    Parsed result;
    TIntelHexToBinParser parser;
    // Warnings only reach this callback; the cases that produce them still parse without error.
    parser.SetMessageCallback([&](const std::string& m) { result.Messages.push_back(m); });
    try {
        parser.ParseText(text, "fw.hex");
    } catch (const EHexToBinParseException& e) {
        result.Error = e.what();
    }
    for (const TBinSection& s : parser.Sections())
        result.Sections.emplace_back(s.BaseAddress, std::string(s.Data.Bytes()));
    return result;
}

// Every parse error text starts with this, including the file name passed to ParseText.
std::string Prefix(const std::string& reason) {
    return "Error parsing file fw.hex in IntelHextoBinParser, " + reason;
}

TEST(IntelHexParser, RecordsBuildPagesInFileOrder) {
    struct Case {
        const char* Name;
        std::string Text;
        std::vector<std::pair<std::uint32_t, std::string>> Sections;
        std::vector<std::string> Messages;
    };
    const std::string newPage0 = "New Section expected page 0000, found page 0000 on line 1";
    // The expected page is the previous one plus 1, so after page 1 the record for 0x12 is
    // reported against 0002. A section's base is its page times 65536, so 0x12 gives 0x120000.
    const std::vector<Case> cases{
        {"one page",
         Page(0) + Record(0, 0, {1, 2, 3}) + Record(0, 3, {4}) + EndOfFile,
         {{0, "\x01\x02\x03\x04"}},
         {newPage0}},
        {"lower-case digits and CRLF",
         ":020000040000fa\r\n:0100000041be\r\n:00000001ff\r\n",
         {{0, "A"}},
         {newPage0}},
        {"no newline after the last line",
         Page(0) + Record(0, 0, {0x41}) + ":00000001FF",
         {{0, "A"}},
         {newPage0}},
        {"start address record is skipped",
         Page(0) + Record(5, 0, {0, 0, 0x12, 0x34}) + Record(0, 0, {7}) + EndOfFile,
         {{0, "\x07"}},
         {newPage0}},
        {"a page change starts a section at page x 65536",
         Page(0) + Record(0, 0, {1}) + Page(1) + Record(0, 0, {2}) + Page(0x12) + Record(0, 0, {3}) +
             EndOfFile,
         {{0, "\x01"}, {0x10000, "\x02"}, {0x120000, "\x03"}},
         {newPage0, "New Section expected page 0001, found page 0001 on line 3",
          "New Section expected page 0002, found page 0012 on line 5"}},
        {"the same page again keeps the section and goes on where its data ended",
         Page(2) + Record(0, 0, {1}) + Page(2) + Record(0, 1, {2}) + EndOfFile,
         {{0x20000, "\x01\x02"}},
         {"New Section expected page 0000, found page 0002 on line 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Parsed p = ParseHex(c.Text);
        EXPECT_EQ(p.Error, "");
        EXPECT_EQ(p.Sections, c.Sections);
        EXPECT_EQ(p.Messages, c.Messages);
    }
}

TEST(IntelHexParser, AddressRunningPastThePageWrapsTheExpectedLowBits) {
    std::string text = Page(0);
    std::vector<int> block(16, 0xAA);
    // 4096 records of 16 bytes fill the page from 0 to 0xFFFF, after which the expected low
    // address wraps to 0000.
    for (unsigned a = 0; a < 0x10000; a += 16) text += Record(0, a, block);
    text += Record(0, 0, {0xBB});  // expected 0000 again: no warning
    const Parsed p = ParseHex(text + EndOfFile);
    EXPECT_EQ(p.Error, "");
    ASSERT_EQ(p.Sections.size(), 1u);
    EXPECT_EQ(p.Sections[0].second.size(), 0x10001u);
    EXPECT_EQ(p.Messages.size(), 1u);
}

TEST(IntelHexParser, FaultsNameTheFileAndLine) {
    struct Case {
        const char* Name;
        std::string Text;
        std::string Error;
    };
    // Some refusals name no line: a missing colon, a blank line, and data before any page record.
    // In the wrong-checksum case, 01+00+01+00+02 sums to 4, so the record needs FC, not FB.
    const std::vector<Case> cases{
        {"line without colon", Page(0) + "0100000041BE\n", Prefix("File is not Intel Format")},
        {"blank line", Page(0) + "\n" + EndOfFile, Prefix("File is not Intel Format")},
        {"data before any page", Record(0, 0, {1}), Prefix("File is not Intel Format")},
        {"line shorter than its count", Page(0) + ":0200000041BC\n",
         Prefix("File is not Intel Format line 2")},
        {"line longer than its count", Page(0) + ":010000004142BE\n",
         Prefix("File is not Intel Format line 2")},
        {"odd number of digits", Page(0) + ":0100000041BE0\n", Prefix("File is not Intel Format line 2")},
        {"too short for a record", ":000000\n", Prefix("File is not Intel Format line 1")},
        {"non-hex digit", Page(0) + ":01000000G1BE\n", Prefix("File is not Intel Format line 2")},
        {"trailing blank", Page(0) + ":0100000041BE \n", Prefix("File is not Intel Format line 2")},
        {"page record without two bytes", ":0100000400FB\n", Prefix("File is not Intel Format line 1")},
        {"wrong checksum", Page(0) + Record(0, 0, {1}) + ":0100010002FB\n", Prefix("Cecksum error line 3")},
        {"wrong checksum of the end record", ":00000001FE\n", Prefix("Cecksum error line 1")},
        {"segment address record", Page(0) + Record(2, 0, {0x10, 0}), Prefix("Invalid record type line 2")},
        {"start segment record", Record(3, 0, {0, 0, 0, 0}), Prefix("Invalid record type line 1")},
        {"extended segment type 6", Record(6, 0, {}), Prefix("Invalid record type line 1")},
        // Bytes are appended in file order: a record elsewhere than where the last one
        // ended would be written at another address than its own.
        {"a gap", Page(0) + Record(0, 0, {1}) + Record(0, 0x10, {2}) + EndOfFile,
         Prefix("Expect addr 0001, found addr 0010 on line 3")},
        {"a record going back", Page(0) + Record(0, 0, {1, 2}) + Record(0, 1, {3}) + EndOfFile,
         Prefix("Expect addr 0002, found addr 0001 on line 3")},
        {"a page whose data starts inside it", Page(0) + Record(0, 0x4000, {1}) + EndOfFile,
         Prefix("Expect addr 0000, found addr 4000 on line 2")},
        {"the same page again from its start",
         Page(2) + Record(0, 0, {1}) + Page(2) + Record(0, 0, {2}) + EndOfFile,
         Prefix("Expect addr 0001, found addr 0000 on line 4")},
        // A file cut short is never flashed as far as it goes.
        {"no end record", Page(0) + Record(0, 0, {1}),
         Prefix("File is incomplete: it has no end of file record")},
        {"empty file", "", Prefix("File is incomplete: it has no end of file record")},
        {"a record after the end record", Page(0) + EndOfFile + Record(0, 0, {9}),
         Prefix("Record after the end of file record on line 3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Parsed p = ParseHex(c.Text);
        EXPECT_EQ(p.Error, c.Error);
        EXPECT_TRUE(p.Sections.empty()) << "a refused file leaves nothing to write";
    }
}

// With no message callback set, page warnings are dropped and the parse still succeeds.
TEST(IntelHexParser, WithoutCallbackWarningsAreSilentAndAParseStartsAfresh) {
    TIntelHexToBinParser parser;
    parser.ParseText(Page(1) + Record(0, 0, {1}) + EndOfFile, "a.hex");
    ASSERT_EQ(parser.Sections().size(), 1u);
    // A second ParseText drops the first file's section. Only page 3 is left, based at 3 × 65536 =
    // 0x30000.
    parser.ParseText(Page(3) + Record(0, 0, {2, 3}) + EndOfFile, "b.hex");
    ASSERT_EQ(parser.Sections().size(), 1u);
    EXPECT_EQ(parser.Sections()[0].BaseAddress, 0x30000u);
    EXPECT_EQ(parser.Sections()[0].Data.Bytes(), "\x02\x03");
}

TEST(IntelHexParser, DataGrowsInStepsOf1024) {
    TBinData data;
    data.Append(std::string(1, 'x'));
    EXPECT_EQ(data.Capacity() % TBinData::GrowStep, 0u);
    // A single byte already gives a capacity that is a whole number of steps. 1501 bytes need at
    // least two steps of 1024, so 2048.
    data.Append(std::string(1500, 'y'));
    EXPECT_EQ(data.Size(), 1501u);
    EXPECT_GE(data.Capacity(), 2048u);
    EXPECT_EQ(data.Capacity() % TBinData::GrowStep, 0u);
}

class HexFiles : public ::testing::Test {
  protected:
    // Each test gets its own folder under the system temp directory, named after the test and
    // emptied before and after it.
    void SetUp() override {
        Dir = std::filesystem::temp_directory_path() /
              ("ryvorn_hex_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
    std::filesystem::path Dir;
};

TEST_F(HexFiles, ParsesAFileAndWritesOnePageFilePerSection) {
    const std::string hex = (Dir / "fw.hex").string();
    WriteFileAtomically(hex, Page(0) + Record(0, 0, {1, 2}) + Page(1) + Record(0, 0, {3}) + EndOfFile);
    TIntelHexToBinParser parser;
    parser.Parse(hex);
    const std::vector<std::string> paths = WritePageFiles(parser.Sections(), Dir.string());
    ASSERT_EQ(paths.size(), 2u);
    // Page files are named by base address in eight hex digits, page 1 giving 00010000.bin. The
    // paths come back in section order.
    EXPECT_EQ(std::filesystem::path(paths[0]).filename(), "00000000.bin");
    EXPECT_EQ(std::filesystem::path(paths[1]).filename(), "00010000.bin");
    EXPECT_EQ(ReadWholeFile(paths[0]), "\x01\x02");
    EXPECT_EQ(ReadWholeFile(paths[1]), "\x03");
}

TEST_F(HexFiles, AFileThatCannotBeReadIsALoadError) {
    const std::string missing = (Dir / "none.hex").string();
    TIntelHexToBinParser parser;
    try {
        parser.Parse(missing);
        FAIL() << "no exception";
    } catch (const EHexToBinParseException& e) {
        // An unreadable path gives a load error naming the path itself, while parse errors name
        // whatever was passed to ParseText.
        EXPECT_EQ(std::string(e.what()), "Error loading file " + missing + " in IntelHextoBinParser");
    }
}

TEST_F(HexFiles, APageGivenTwiceIsRefusedBeforeAnyFileIsWritten) {
    TIntelHexToBinParser parser;
    parser.ParseText(
        Page(0) + Record(0, 0, {1}) + Page(1) + Record(0, 0, {2}) + Page(0) + Record(0, 0, {3}) + EndOfFile,
        "x.hex");
    // Page 0 after page 1 opens a new section rather than returning to the first, so parsing
    // accepts three sections. The clash is found only by WritePageFiles, which throws before any
    // file appears.
    ASSERT_EQ(parser.Sections().size(), 3u);
    EXPECT_THROW(WritePageFiles(parser.Sections(), Dir.string()), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_empty(Dir));
}

TEST_F(HexFiles, APageThatCannotBeWrittenTakesTheEarlierPagesWithIt) {
    TIntelHexToBinParser parser;
    parser.ParseText(Page(0) + Record(0, 0, {1}) + Page(1) + Record(0, 0, {2}) + EndOfFile, "x.hex");
    // A folder where the second page's file should go makes that write fail, and no file for page
    // 0 may be left behind.
    std::filesystem::create_directory(Dir / "00010000.bin");  // the second page's place is taken
    EXPECT_ANY_THROW(WritePageFiles(parser.Sections(), Dir.string()));
    EXPECT_FALSE(std::filesystem::exists(Dir / "00000000.bin"));
}

}  // namespace
}  // namespace ryvorn
