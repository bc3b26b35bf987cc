// SPDX-License-Identifier: MIT
// The screen-code emitter: its four forms, the structure distances, and the limits.

#include <gtest/gtest.h>

#include <set>

#include "builder/command_tables.h"
#include "builder/kb_resource.h"
#include "builder/translation_hook.h"
#include "tests/builder/resource_bytes.h"

namespace ryvorn {
namespace {

using test::Hex;

// Each test gets a fresh bank-1 resource with one screen, and the emitters append to its Data.
class ScreenCode : public ::testing::Test {
  protected:
    // The translator is process-wide, so a test that sets one must not leave it for the next test.
    void TearDown() override { SetTextTranslator(nullptr); }
    std::unique_ptr<TKBResource> Res = TKBResource::Empty("", 0x4000);
    TKDResScreen& Screen = *Res->Screens().Add();
};

TEST_F(ScreenCode, EveryFormHasItsBytes) {
    struct Case {
        uint8_t op, type;
        int32_t operand;
        const char* bytes;
    };
    // For op 1, type 1, the short form is op, 01, then a 16-bit value; the long form is op, 02,
    // two zero bytes, then a 32-bit value. −32768 still fits the short form, while 40000 (0x9C40)
    // and −32769 (0xFFFF7FFF) do not. Type 16 keeps the low 16 bits: 70000 is 0x11170, written 70
    // 11.
    const Case cases[] = {
        {1, 1, 40000, "01 02 00 00 40 9C 00 00"},  // a value beyond 16 bits takes the long form
        {1, 1, -5, "01 01 FB FF"},                 // a small negative value stays short
        {1, 1, -32768, "01 01 00 80"},
        {1, 1, -32769, "01 02 00 00 FF 7F FF FF"},
        {60, 7, 0x3F800000, "3C 07 00 00 00 00 80 3F"},  // a float is always long
        {60, 7, 0, "3C 07 00 00 00 00 00 00"},
        {60, 16, 70000, "3C 10 70 11"},  // other types are cut to 16 bits
    };
    for (const Case& c : cases) {
        Screen.Data.clear();
        Screen.Emit(c.op, c.type, c.operand);
        EXPECT_EQ(Screen.Data, Hex(c.bytes)) << int(c.op) << "/" << int(c.type) << "/" << c.operand;
    }
    Screen.Data.clear();
    // EmitPosition emits op 1 with x and op 2 with y, both in the short form (300 is 0x012C).
    // EmitWord appends the raw little-endian word.
    Screen.EmitPosition(10, 300);
    Screen.EmitWord(0x1234);
    EXPECT_EQ(Screen.Data, Hex("01 01 0A 00  02 01 2C 01  34 12"));
}

TEST_F(ScreenCode, TextsAreTranslatedAndLimitedTo254Characters) {
    // A text is op, 30, a length byte counting the characters plus the terminating zero, a zero
    // byte, the characters and the zero, so "AB" has length 3.
    Screen.EmitText(31, "AB");
    EXPECT_EQ(Screen.Data, Hex("1F 30 03 00 41 42 00"));
    SetTextTranslator([](const std::string& t) { return "@R." + t; });
    Screen.Data.clear();
    // The translator's result is what gets emitted: "@R.x" is 4 characters, so the length is 5.
    Screen.EmitText(33, "x");
    EXPECT_EQ(Screen.Data, Hex("21 30 05 00 40 52 2E 78 00"));
    SetTextTranslator(nullptr);
    Screen.Data.clear();
    Screen.EmitText(31, std::string(254, 'z'));
    EXPECT_EQ(Screen.Data.size(), 254u + 5);
    EXPECT_EQ(Screen.Data[2], 255);
    // 255 characters would wrap the length byte to 0.
    EXPECT_THROW(Screen.EmitText(31, std::string(255, 'z')), EKDResException);
    // The refused text leaves Data exactly as it was.
    EXPECT_EQ(Screen.Data.size(), 254u + 5);
}

TEST_F(ScreenCode, StructuresLearnTheirDistances) {
    Screen.EmitStructure(50);  // IF, operand at 2
    Screen.Emit(1, 1, 0);
    Screen.EmitStructure(51);  // ELSEIF, operand at 10
    Screen.EmitStructure(52);  // ENDIF, operand at 14
    // The operand is filled in later with the byte distance to the partner: IF at 0 to ELSEIF at 8
    // gives 08, ELSEIF at 8 to ENDIF at 12 gives 04, and ENDIF keeps 0.
    EXPECT_EQ(Screen.Data, Hex("32 00 08 00  01 01 00 00  33 00 04 00  34 00 00 00"));
    EXPECT_EQ(Screen.OpenStructures(), 0u);

    Screen.Data.clear();
    Screen.Emit(47, 0, 0);     // DO
    Screen.EmitStructure(48);  // WHILE at 6
    Screen.EmitStructure(50);  // IF at 10
    Screen.EmitStructure(52);  // ENDIF at 14
    Screen.EmitStructure(49);  // END DO at 18
    // WHILE at 4 gets 0C, the distance to END DO at 16, with IF and ENDIF nested between them. DO
    // goes through plain Emit, so its operand stays 0.
    EXPECT_EQ(Screen.Data, Hex("2F 00 00 00  30 00 0C 00  32 00 04 00  34 00 00 00  31 00 00 00"));
}

TEST_F(ScreenCode, MismatchedStructuresFail) {
    const std::vector<std::vector<uint8_t>> sequences = {
        {52},          // ENDIF without IF
        {49},          // END DO without WHILE
        {51},          // ELSEIF without IF
        {50, 48, 52},  // IF WHILE ENDIF: the ENDIF would close the loop
        {48, 50, 49},  // WHILE IF END DO
    };
    for (const auto& sequence : sequences) {
        Screen.Data.clear();
        // A failed sequence can leave structures open, so they are cleared before each run.
        Screen.ClearStructures();
        size_t before = 0;
        try {
            for (uint8_t op : sequence) {
                before = Screen.Data.size();
                Screen.EmitStructure(op);
            }
            ADD_FAILURE() << "sequence of " << sequence.size() << " passed";
        } catch (const EKDResException& e) {
            EXPECT_STREQ(e.what(), "found error in IF THEN construction");
            // The refused instruction leaves nothing behind.
            EXPECT_EQ(Screen.Data.size(), before) << sequence.size();
        }
    }
}

TEST_F(ScreenCode, ScreenCodeStopsAtTheItemLength) {
    // 65531 code bytes plus the 4-byte record header make 65535. Filling to 65527 and adding a
    // 4-byte short instruction reaches exactly that, so even a 2-byte word is refused and Data
    // keeps its size.
    Screen.Data.assign(65531 - 4, 0);
    Screen.Emit(1, 1, 1);
    EXPECT_EQ(Screen.Data.size(), 65531u);
    EXPECT_THROW(Screen.EmitWord(1), EKDResException);
    EXPECT_EQ(Screen.Data.size(), 65531u);
}

TEST(CommandTables, OpcodesTypesAndHardware) {
    // Each of the 92 commands has its own opcode, and six are flagged as structures.
    EXPECT_EQ(KDCommands().size(), 92u);
    std::set<int> opcodes;
    int structures = 0;
    for (const TKDCommand& c : KDCommands()) {
        opcodes.insert(c.Opcode);
        structures += c.Structure;
    }
    EXPECT_EQ(opcodes.size(), 92u);
    EXPECT_EQ(structures, 6);
    // Names come back as stored, trailing space included. A command with no help text gives an
    // empty string, and an unused opcode such as 9 yields nullptr.
    EXPECT_EQ(KDCommandName(54), "NOR BOOL RESULT ");
    EXPECT_EQ(KDCommandName(161), "FREE PACKET");
    EXPECT_EQ(KDCommandHelp(108), "Set the timer interval (msec)");
    EXPECT_EQ(KDCommandHelp(155), "");
    EXPECT_EQ(KDCommandByOpcode(9), nullptr);
    ASSERT_NE(KDOperandTypeByType(18), nullptr);
    EXPECT_STREQ(KDOperandTypeByType(18)->Name, "I/O/Marker");
    EXPECT_EQ(KDOperandTypeByType(18)->Max, 9000);
    EXPECT_EQ(KDOperandTypes().size(), 22u);
    EXPECT_EQ(KDHardwareByIdentity(1559).ResourceOffset, 0x10280000u);
    EXPECT_STREQ(KDHardwareByIdentity(1561).ModelName, "KEST 4Channel");
    EXPECT_EQ(KDHardwareByIdentity(1557).ResourceOffset, 0u);
    // Identity 4242 gets row 0 and a 128 KB limit.
    EXPECT_EQ(KDHardwareByIdentity(4242).Row, 0);
    EXPECT_EQ(KDHardwareByIdentity(4242).SizeLimitKb, 128u);
    EXPECT_FALSE(KDHardwareKnows(1568));
    // An empty refusal means the resource may be written. A refusal is returned for an identity
    // the tables do not know, and for a model with no resource offset.
    for (int id : {1558, 1559, 1560, 1561}) EXPECT_EQ(KDResourceWriteRefusal(id), "") << id;
    EXPECT_EQ(KDResourceWriteRefusal(1568), "Connected device with Id: 1568, does not support visualisation");
    EXPECT_EQ(KDResourceWriteRefusal(1557),
              "The model KEST FAMILY has no resource offset: the resource is not written");
}

}  // namespace
}  // namespace ryvorn
