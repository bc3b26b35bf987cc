// SPDX-License-Identifier: MIT
#include "base/ini_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace ryvorn {
namespace {

namespace fs = std::filesystem;

// A file written by hand or by another program: odd case, blanks, quotes, a repeated key.
constexpr const char* OddFile =
    "; settings\n"
    "[Application]\n"
    "  Auto color   =  1  \n"
    "auto SAVE=1\n"
    "Title = \"  quoted  \"\n"
    "Single='x'\n"
    "Half=\"x\n"
    "Empty=\n"
    "Twice=first\n"
    "TWICE=second\n"
    "[ spaced section ]\n"
    "key=value with  inner  blanks\n"
    "\n"
    "[application]\n"
    "Late=1\n";

TEST(IniFile, ReadsAsTheWindowsProfileFunctionsDo) {
    TIniFile ini;
    ini.LoadFromText(OddFile);
    struct Case {
        const char* Section;
        const char* Key;
        const char* Expected;
    };
    const Case cases[] = {
        {"Application", "Auto color", "1"},      // key and value trimmed
        {"APPLICATION", "Auto color ", "1"},     // the written form with its blank finds it
        {"application", "Auto Save", "1"},       // case of section and key ignored
        {"Application", "Title", "  quoted  "},  // one pair of quotes taken off, inner blanks kept
        {"Application", "Single", "x"},          // single quotes too
        {"Application", "Half", "\"x"},          // an unmatched quote stays
        {"Application", "Empty", ""},            // present but empty: empty, not the default
        {"Application", "Twice", "first"},       // the first of a repeated key counts
        {"Application", "Late", "1"},            // a second header of the same section adds to it
        {"spaced section", "KEY", "value with  inner  blanks"},
        {"Application", "Missing", "<default>"},
        {"Nowhere", "Auto color", "<default>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.ReadString(c.Section, c.Key, "<default>"), c.Expected) << c.Section << " / " << c.Key;
    }
    EXPECT_TRUE(ini.SectionExists("SPACED SECTION"));
    EXPECT_TRUE(ini.ValueExists("application", "empty"));
    EXPECT_FALSE(ini.ValueExists("application", "missing"));
    EXPECT_FALSE(ini.ValueExists("application", " "));
}

TEST(IniFile, IntegersAndBooleansFallBackToTheDefaultWhenMissingOrUnparsable) {
    struct Case {
        const char* Value;
        int64_t Expected;
    };
    const Case cases[] = {
        {"12", 12},
        {" -5 ", -5},
        {"+7", 7},
        {"$01000", 4096},
        {"$00001000", 4096},
        {"0x1f", 31},
        {"\"42\"", 42},
        {"9223372036854775807", 9223372036854775807LL},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", -1},
        {"$FFFFFFFFFFFFFFFF", -1},
        {"12abc", -1},
        {"1 2", -1},
        {"abc", -1},
        {"", -1},
        {"--1", -1},
        {"-$10", -1},
        {"$", -1},
        {"$-1", -1},
        {"0x", -1},
        {"1.5", -1},
    };
    for (const Case& c : cases) {
        TIniFile ini;
        ini.LoadFromText(std::string("[S]\nn=") + c.Value + "\n");
        EXPECT_EQ(ini.ReadInteger("S", "n", -1), c.Expected) << "'" << c.Value << "'";
    }
    TIniFile ini;
    ini.LoadFromText("[S]\none=1\nzero=0\ntwo=2\nword=true\n");
    EXPECT_TRUE(ini.ReadBool("S", "one", false));
    EXPECT_FALSE(ini.ReadBool("S", "zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "two", false));  // any integer other than 0
    EXPECT_FALSE(ini.ReadBool("S", "word", false));
    EXPECT_TRUE(ini.ReadBool("S", "word", true));
    EXPECT_TRUE(ini.ReadBool("S", "missing", true));
    EXPECT_EQ(ini.ReadInteger("S", "missing", 57600), 57600);
}

TEST(IniFile, WritesKeyEqualsValueInTheOrderWritten) {
    TIniFile ini;
    ini.WriteString("Second", "b", "text with blanks");
    ini.WriteBool("First", "Auto color ", true);
    ini.WriteInteger("Second", "a", -12);
    ini.WriteBool("First", "off", false);
    ini.WriteString("second", "B", "again");  // same key in other case: keeps its place and spelling
    ini.WriteString("Second", "cut", "line one\nline two");
    ini.WriteString("Second", "empty", "");
    ini.WriteString("Second", " ", "no key");  // nothing to name it by
    EXPECT_EQ(ini.SaveToText(),
              "[Second]\n"
              "b=again\n"
              "a=-12\n"
              "cut=line one\n"
              "empty=\n"
              "\n"
              "[First]\n"
              "Auto color =1\n"
              "off=0\n");
    EXPECT_EQ((std::vector<std::string>{"Second", "First"}), ini.ReadSections());
    EXPECT_EQ((std::vector<std::string>{"b", "a", "cut", "empty"}), ini.ReadSection("SECOND"));
    // The key written with a trailing blank reads without it, before and after a round trip
    // (which trims it, as reading does).
    EXPECT_TRUE(ini.ReadBool("First", "Auto color", false));
    TIniFile again;
    again.LoadFromText(ini.SaveToText());
    EXPECT_TRUE(again.ReadBool("first", "auto color", false));
    EXPECT_EQ(again.ReadString("Second", "b", ""), "again");
    EXPECT_EQ(again.ReadSections(), ini.ReadSections());
}

TEST(IniFile, ALoadedFileKeepsItsOrderAndCommentsAndLosesItsRepeatsWhenWritten) {
    TIniFile ini;
    ini.LoadFromText(OddFile);
    ini.WriteString("Application", "auto color", "0");  // rewritten in place, spelling kept
    ini.WriteString("New", "k", "v");
    EXPECT_EQ(ini.SaveToText(),
              "; settings\n"
              "[Application]\n"
              "Auto color=0\n"
              "auto SAVE=1\n"
              "Title=\"  quoted  \"\n"
              "Single='x'\n"
              "Half=\"x\n"
              "Empty=\n"
              "Twice=first\n"
              "Late=1\n"
              "\n"
              "[spaced section]\n"
              "key=value with  inner  blanks\n"
              "\n"
              "[New]\n"
              "k=v\n");
}

TEST(IniFile, ErasesSectionsAndKeysRegardlessOfCase) {
    TIniFile ini;
    ini.LoadFromText("[A]\nx=1\nX =2\ny=3\n[B]\nz=4\n");
    ini.DeleteKey("a", "x");
    EXPECT_FALSE(ini.ValueExists("A", "x"));
    EXPECT_EQ(ini.ReadString("A", "y", ""), "3");
    ini.EraseSection("b");
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_EQ(ini.SaveToText(), "[A]\ny=3\n");
    ini.LoadFromText("; file comment\n[C]\n");
    ini.Clear();
    EXPECT_EQ(ini.SaveToText(), "");
}

TEST(IniFile, LookUpsFollowEveryChange) {
    TIniFile ini;
    ini.LoadFromText("[A]\nx=1\nX=2\n[b]\ny=3\n");
    ini.WriteString("a", "x ", "4");  // replaces both loaded entries in place
    EXPECT_EQ(ini.ReadString("A", "X", ""), "4");
    ini.WriteString("A", "z ", "5");  // a spelling of its own, found trimmed
    ini.WriteString("A", "Z", "6");
    EXPECT_EQ(ini.ReadString("a", "z", ""), "6");
    EXPECT_EQ(ini.SaveToText(), "[A]\nx=4\nz =6\n\n[b]\ny=3\n");
    ini.DeleteKey("A", "z");
    EXPECT_FALSE(ini.ValueExists("A", "Z "));
    ini.WriteString("A", "z", "7");  // back, at the end
    EXPECT_EQ(ini.ReadSection("a"), (std::vector<std::string>{"x", "z"}));
    ini.EraseSection("B");
    EXPECT_FALSE(ini.SectionExists("b"));
    EXPECT_EQ(ini.ReadString("b", "y", "gone"), "gone");
    ini.WriteString(" B ", "y", "8");  // a new section of the same name
    EXPECT_EQ(ini.ReadString("b", "Y", ""), "8");
    EXPECT_EQ(ini.SaveToText(), "[A]\nx=4\nz=7\n\n[B]\ny=8\n");
    TIniFile moved = std::move(ini);
    EXPECT_EQ(moved.ReadString("a", "x", ""), "4");
    moved.Clear();
    EXPECT_FALSE(moved.SectionExists("A"));
}

class IniFileOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ryvorn-ini-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override { fs::remove_all(Dir); }
    fs::path Dir;
};

TEST_F(IniFileOnDisk, SavesAndLoadsAFileAndSaysWhenItCannotBeRead) {
    const std::string path = (Dir / "printer.ini").string();
    TIniFile ini;
    ini.WriteString("Printer", "Name", "Label \xE9");  // Latin-1 stays as it is
    ini.SaveToFile(path);
    TIniFile loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.ReadString("printer", "name", ""), "Label \xE9");
    EXPECT_THROW(loaded.LoadFromFile((Dir / "none.ini").string()), std::runtime_error);
    EXPECT_THROW(ini.SaveToFile((Dir / "no" / "such.ini").string()), std::runtime_error);
}

}  // namespace
}  // namespace ryvorn
