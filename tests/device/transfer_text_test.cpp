// SPDX-License-Identifier: MIT
// The text forms of program lines and printer layouts read back exactly what they wrote,
// and refuse what the controller could not take.
#include "device/modules/transfer_text.h"

#include <gtest/gtest.h>

namespace ryvorn {
namespace {

// Checks the extremes of each field: a recipe mask with only its top and bottom bits set, an
// all-ones option mask, and the INT32_MIN, -1 and INT32_MAX parameters. The expected text shows
// masks written as eight upper-case hex digits after 0x, parameters as signed decimals, and
// exactly ParamCount parameters.
TEST(TransferText, ProgramLineRoundTrip) {
    TProgramStep line;
    line.ModuleId = 78;
    line.Line = 12;
    line.RecipeMask = 0x80000001;
    line.OptionMask = 0xFFFFFFFF;
    line.ParamCount = 3;
    line.Params[0] = INT32_MIN;
    line.Params[1] = -1;
    line.Params[2] = INT32_MAX;
    const std::string text = ProgramLineText(line);
    EXPECT_EQ(text, "78 12 0x80000001 0xFFFFFFFF -2147483648 -1 2147483647");
    TProgramStep back;
    std::string error;
    ASSERT_TRUE(ParseProgramLine(text, back, error)) << error;
    EXPECT_EQ(back, line);
}

// A null error means the line must parse; otherwise it must be refused with a message containing
// that fragment. Instruction 79 is refused while 78 passes above, step -1 passes but 32768 does
// not, masks over 32 bits, parameters beyond INT32_MAX, trailing junk and a 33rd parameter all
// fail.
TEST(TransferText, ProgramLineRefusals) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"2 0 0 0", nullptr},
        {"79 0 0 0", "instruction '79'"},
        {"2 0 0", "needs INSTRUCTION STEP A B"},
        {"2 -1 0 0", nullptr},
        {"2 32768 0 0", "step '32768'"},
        {"2 0 0x100000000 0", "recipe mask A"},
        {"2 0 0 0 2147483648", "parameter '2147483648'"},
        {"2 0 0 0 5x", "parameter '5x'"},
        {"2 0 0 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33",
         "more than 32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TProgramStep line;
        std::string error;
        EXPECT_EQ(ParseProgramLine(c.text, line, error), c.error == nullptr);
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

// Blank lines, whitespace-only lines and lines starting with '#' are skipped, so the second kept
// line is the one with step 1.
TEST(TransferText, ProgramLinesSkipCommentsAndNameTheBadLine) {
    std::vector<TProgramStep> lines;
    std::string error;
    ASSERT_TRUE(ParseProgramLines("# task 1\n\n2 0 0 0 1 5\n  \n0 1 0 0 7 7\n", lines, error)) << error;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].Line, 1);
    // "bad" is the second text line. The error must name it, and the vector must keep the two
    // steps from the earlier parse.
    EXPECT_FALSE(ParseProgramLines("2 0 0 0\nbad\n", lines, error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_EQ(lines.size(), 2u) << "a failed parse leaves the lines as they were";
}

// All 256 byte values must survive the round trip, and ESC must appear as upper-case \x1B. A
// carriage return is written as a newline and a backslash is doubled. A lone backslash, \x with
// missing or non-hex digits, and \n are refused.
TEST(TransferText, EscapedTextRoundTripsEveryByte) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    const std::string text = EscapedText(bytes);
    EXPECT_NE(text.find("\\x1B"), std::string::npos);
    std::string back;
    std::string error;
    ASSERT_TRUE(ParseEscapedText(text, back, error)) << error;
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(EscapedText("A\rB\\"), "A\nB\\\\");
    for (const char* bad : {"\\", "\\x", "\\x1", "\\xG0", "\\n"}) {
        EXPECT_FALSE(ParseEscapedText(bad, back, error)) << bad;
    }
}

}  // namespace
}  // namespace ryvorn
