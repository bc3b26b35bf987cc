// SPDX-License-Identifier: MIT
// The controller side of the transfer interfaces, driven in process with the bytes the
// tool sends.
#include <gtest/gtest.h>

#include "link/encrypt.h"
#include "sim/sim_commands.h"
#include "sim/sim_controller.h"
#include "sim/sim_interpreter.h"
#include "sim/sim_label.h"
#include "sim/sim_program.h"

namespace ryvorn::sim {
namespace {

// What Call gives when the controller stays silent.
const Bytes Silent{'<', 's', 'i', 'l', 'e', 'n', 't', '>'};

// Drives one SimController in process. Call sends raw request bytes to Handle; Run sends text
// commands through RunSimCommand to the same Sim and Faults, so a knob set by Run shapes the Calls
// after it. Passphrase mirrors what the controller was last told, so that Scrambled uses the same
// key.
class TransferTest : public ::testing::Test {
  protected:
    Bytes Call(const Bytes& request) {
        auto reply = Sim.Handle(request);
        // An empty optional from Handle becomes the Silent marker rather than empty Bytes, so a
        // test can tell a silent controller from a reply with no bytes.
        return reply ? *reply : Silent;
    }
    std::string Run(const std::string& line) { return RunSimCommand(line, Sim, Faults); }

    // Sets the passphrase as the tool's Encryption interface does.
    void SetPassphrase(const std::string& passphrase) {
        // Interface 98, function 1, followed by the passphrase bytes as they are, with no length
        // byte.
        Bytes r{98, 1};
        r.insert(r.end(), passphrase.begin(), passphrase.end());
        ASSERT_EQ(Call(r), Bytes{'U'});
        // Recorded only after the controller answers 'U', so the key on both sides stays the same.
        Passphrase = passphrase;
    }
    // The tool's scrambling of a payload from byte 2 (also its descrambling).
    Bytes Scrambled(Bytes payload) const {
        // A fresh scrambler, reset on every call, so each payload starts from the same key state.
        // Bytes 0 and 1, the interface and the function, stay plain. The tests run replies through
        // this same function to read them, so applying it twice gives back the input.
        TEncrypt scrambler(Passphrase);
        scrambler.Reset();
        for (size_t i = 2; i < payload.size(); ++i) payload[i] = scrambler.Process(payload[i]);
        return payload;
    }

    SimController Sim;
    SimFaults Faults;
    // Eight spaces is the default; ProgramTest expects it to leave the wire unchanged, just like
    // the empty passphrase.
    std::string Passphrase = "        ";
};

// Two header bytes, FunctionInterface and the function, then whatever body appends. With no body
// the request is just those two bytes, which the refusal tests use.
Bytes Request(uint8_t function, const std::function<void(TByteWriter&)>& body = {}) {
    Bytes r{FunctionInterface, function};
    TByteWriter w(r);
    if (body) body(w);
    return r;
}

// Function 82 layout: step, instruction, program, parameter count, A, B, then exactly ParamCount
// signed values. Example: three parameters give 2 + 16 + 12 = 30 bytes.
Bytes ProgramWrite(const SimProgram::Line& line, uint8_t program) {
    return Request(82, [&](TByteWriter& w) {
        w.U16BE(line.Step);
        w.U16BE(line.Instruction);
        w.U8(program);
        w.U8(line.ParamCount);
        w.U32BE(line.A);
        w.U32BE(line.B);
        for (size_t i = 0; i < line.ParamCount; ++i) w.S32BE(line.Params[i]);
    });
}

// Function 81 asks for the line at an index of one program.
Bytes ProgramRead(uint16_t index, uint8_t program) {
    return Request(81, [&](TByteWriter& w) {
        w.U16BE(index);
        w.U8(program);
    });
}

TEST_F(TransferTest, InterpreterRepliesHaveTheirSizes) {
    // 4 tasks; a full task is status 2 + registers 40 + values 16 bytes; the extras (8 bytes)
    // come only with the query of one task.
    const struct {
        // Size counts the whole reply, its two header bytes included.
        Bytes Request;
        size_t Size;
    } cases[] = {
        {Request(70), 10},
        {Request(71, [](TByteWriter& w) { w.U16BE(0x3F); }), 4 + 4 * 58},
        {Request(71, [](TByteWriter& w) { w.U16BE(0x01); }), 4 + 4 * 2},
        {Request(77, [](TByteWriter& w) { w.U16BE(3); }), 4 + 66},
        {Request(74, [](TByteWriter& w) { w.U8(1); }), 5},
        {Request(75,
                 [](TByteWriter& w) {
                     // Mask 0x5 selects tasks 0 and 2, so the reply carries one two-byte word per
                     // set bit: 4 + 2 * 2.
                     w.U16BE(0x5);
                     w.U16BE(7);
                     w.U16BE(9);
                 }),
         4 + 2 * 2},
        {Request(76, [](TByteWriter& w) { w.U16BE(2); }), 60},
        {Request(72,
                 [](TByteWriter& w) {
                     // Task 4 lies past the four tasks 0..3, so the register write is refused.
                     w.U8(4);
                     w.U8(0);
                     w.S32BE(1);
                 }),
         1},  // task 4: "X"
    };
    // On failure the function byte is streamed, so the message names the case that broke.
    for (const auto& c : cases) EXPECT_EQ(Call(c.Request).size(), c.Size) << int(c.Request[1]);
    // The query of all tasks carries no extra values and does not claim them in its flags,
    // whatever the tool asked for: a tool that knows extended task data would read them.
    const Bytes all = Call(Request(71, [](TByteWriter& w) { w.U16BE(0x3F); }));
    // Bytes 2 and 3 hold the flags: 0x3F was asked for and 0x0F comes back, with the two upper
    // bits dropped.
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[2], 0x00);
    EXPECT_EQ(all[3], 0x0F);

    // With the short switch on, Info shrinks from 10 to 6 bytes; the program test below reads this
    // as version 256.
    ASSERT_EQ(Run("interpreter short 1"), "ok");
    EXPECT_EQ(Call(Request(70)), (Bytes{120, 70, 4, 10, 8, 2}));
}

// Function 72 takes task, register and value. Function 73 takes task and two bytes, which 74
// returns after a zero byte. Function 75 takes a task mask (0x4 is task 2) and a word, and answers
// two zero bytes and then the word.
TEST_F(TransferTest, InterpreterKeepsWhatTheToolWrites) {
    EXPECT_EQ(Call(Request(72,
                           [](TByteWriter& w) {
                               w.U8(2);
                               w.U8(3);
                               w.S32BE(-5);
                           })),
              Bytes{'U'});
    EXPECT_EQ(Call(Request(73,
                           [](TByteWriter& w) {
                               w.U8(2);
                               w.U8(7);
                               w.U8(9);
                           })),
              Bytes{'U'});
    EXPECT_EQ(Call(Request(74, [](TByteWriter& w) { w.U8(2); })), (Bytes{120, 74, 0, 7, 9}));
    EXPECT_EQ(Call(Request(75,
                           [](TByteWriter& w) {
                               w.U16BE(0x4);
                               w.U16BE(0x1234);
                           })),
              (Bytes{120, 75, 0, 0, 0x12, 0x34}));
    // A reference into the live interpreter, so the checks below see what the calls changed.
    const auto& task = Sim.Interpreter().Tasks[2];
    EXPECT_EQ(task.Registers[3], -5);
    EXPECT_EQ(task.CommandWord, 0x1234);

    // The last register moves with every query, so a live view shows change.
    const int32_t before = task.Registers[SimInterpreter::RegisterCount - 1];
    // The mask 0x02 names task 1, yet the check is on task 2's last register, which moves all the
    // same.
    Call(Request(71, [](TByteWriter& w) { w.U16BE(0x02); }));
    EXPECT_NE(task.Registers[SimInterpreter::RegisterCount - 1], before);
}

// The information record of a task: status, alarm (kind in the top 4 bits), step, module,
// then the target, actual and message texts; start, wait and stop move the status.
TEST_F(TransferTest, TaskCommandsMoveTheStatusTheInformationRecordReports) {
    // Sends a command word to task 1 only, through mask bit 0x2.
    const auto command = [&](uint16_t word) {
        Call(Request(75, [&](TByteWriter& w) {
            w.U16BE(0x2);
            w.U16BE(word);
        }));
    };
    // Reads task 1's 60-byte record. It skips the 4-byte head, takes status, alarm, step and
    // module, and takes the first six characters of the message text at offset 44.
    const auto information = [&] {
        const Bytes reply = Call(Request(76, [](TByteWriter& w) { w.U16BE(1); }));
        EXPECT_EQ(reply.size(), 60u);
        TByteReader in(reply);
        in.Skip(4);
        std::array<uint16_t, 4> values{};
        for (uint16_t& v : values) v = in.U16BE();
        return std::pair{values, std::string(reinterpret_cast<const char*>(reply.data()) + 44, 6)};
    };
    EXPECT_EQ(information().first[0], 0);
    command(1);
    auto [values, message] = information();
    // Command 1 starts the task; reading the record once already advanced it to step 1.
    EXPECT_EQ(values[0], SimInterpreter::RunningBit);
    EXPECT_EQ(values[2], 1);  // a running task moves on a step per read
    EXPECT_EQ(values[3], 2);
    EXPECT_EQ(message, "Step 1");
    // Command 3 adds WaitingBit to RunningBit, and the step holds; command 1 then resumes.
    command(3);
    EXPECT_EQ(information().first[0], SimInterpreter::RunningBit | SimInterpreter::WaitingBit);
    EXPECT_EQ(information().first[2], 1);  // waiting: the step stays
    command(1);
    EXPECT_EQ(information().first[0], SimInterpreter::RunningBit);
    // Alarm kind 2 and code 17 combine as 2 << 12 | 17 = 0x2011.
    ASSERT_EQ(Run("interpreter alarm 1 2 17"), "ok");
    EXPECT_EQ(information().first[1], 0x2011);
    // Command 2 stops the task: its status goes back to 0.
    command(2);
    EXPECT_EQ(information().first[0], 0);
    // Task 9 does not exist, so the information request is refused.
    EXPECT_EQ(Call(Request(76, [](TByteWriter& w) { w.U16BE(9); })), Bytes{'X'});
}

// Runs every program test once per passphrase listed in INSTANTIATE_TEST_SUITE_P below.
class ProgramTest : public TransferTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ProgramTest, LinesWrittenReadBackAsTheToolParsesThem) {
    const std::string passphrase = GetParam();
    if (!passphrase.empty()) SetPassphrase(passphrase);
    const bool scrambled = !passphrase.empty() && passphrase != "        ";

    // Line 1 states fewer parameters than its instruction carries; a read fills with zeros.
    SimProgram::Line lines[2];
    lines[0] = {0, 0, 0x11, 0x22, 2, {7, -8}};
    lines[1] = {1, 44, 0xA0000001, 0xB0000002, 3, {1, 2, 3}};
    for (const auto& line : lines) {
        const Bytes plain = ProgramWrite(line, 5);
        const Bytes wire = scrambled ? Scrambled(plain) : plain;
        EXPECT_EQ(wire != plain, scrambled);
        ASSERT_EQ(Call(wire), Bytes{'U'});
    }

    for (uint16_t i = 0; i < 2; ++i) {
        const Bytes wire = Call(ProgramRead(i, 5));
        const Bytes reply = scrambled ? Scrambled(wire) : wire;
        EXPECT_EQ(wire != reply, scrambled);
        const SimProgram::Line& line = lines[i];
        const size_t params = i == 0 ? 2 : 32;  // the table's counts of instructions 0 and 44
        ASSERT_EQ(reply.size(), 18 + 4 * params);
        TByteReader in(reply);
        in.Skip(2);
        EXPECT_EQ(in.U16BE(), 2);
        EXPECT_EQ(in.U16BE(), line.Step);
        EXPECT_EQ(in.U16BE(), line.Instruction);
        // The program byte reads back as 0, although it was written as 5.
        EXPECT_EQ(in.U8(), 0);
        EXPECT_EQ(in.U8(), line.ParamCount);
        EXPECT_EQ(in.U32BE(), line.A);
        EXPECT_EQ(in.U32BE(), line.B);
        for (size_t p = 0; p < params; ++p) EXPECT_EQ(in.S32BE(), p < line.ParamCount ? line.Params[p] : 0);
    }
    // Index 2 is past the two lines written, so the read is refused.
    EXPECT_EQ(Call(ProgramRead(2, 5)), Bytes{'X'});
}

INSTANTIATE_TEST_SUITE_P(Passphrases, ProgramTest, ::testing::Values("", "        ", "Secret12"));

// Function 84 with (1, 9) keeps program 1 in flash slot 9. Function 85 empties the working
// program, which is why the read fails. Function 83 with (1, 9) restores it, as the text dump then
// shows (step, instruction, count, A, B, parameters).
TEST_F(TransferTest, ProgramFlashSlotsAndVersion256) {
    ASSERT_EQ(Call(ProgramWrite({0, 19, 1, 2, 3, {4, 5, 6}}, 1)), Bytes{'U'});
    EXPECT_EQ(Call(Request(84,
                           [](TByteWriter& w) {
                               w.U8(1);
                               w.U8(9);
                           })),
              Bytes{'U'});
    EXPECT_EQ(Call(Request(85, [](TByteWriter& w) { w.U8(1); })), Bytes{'U'});
    EXPECT_EQ(Call(ProgramRead(0, 1)), Bytes{'X'});
    EXPECT_EQ(Call(Request(83,
                           [](TByteWriter& w) {
                               w.U8(1);
                               w.U8(9);
                           })),
              Bytes{'U'});
    EXPECT_EQ(Run("program get 1"), "lines 1\n0 19 3 1 2 4 5 6");
    EXPECT_EQ(Run("program flash 1 9"), "lines 1\n0 19 3 1 2 4 5 6");

    // The short Info makes the tool read version 256: lines come without B.
    Run("interpreter short 1");
    // Without B the head is 14 bytes, then instruction 19's three parameters.
    EXPECT_EQ(Call(ProgramRead(0, 1)).size(), 14u + 4 * 3);

    // Changing the passphrase loses every program, working and flash.
    SetPassphrase("newpass1");
    EXPECT_EQ(Run("program get 1"), "lines 0");
    EXPECT_EQ(Run("program flash 1 9"), "lines 0");
}

TEST_F(TransferTest, ProgramWriteRefusesMalformedLines) {
    // Three refusals: a line that lacks its last parameter byte, instruction 79, and a write with
    // no body at all.
    Bytes shortParams = ProgramWrite({0, 1, 0, 0, 3, {1, 2, 3}}, 0);
    shortParams.pop_back();
    for (const Bytes& r : {ProgramWrite({0, 79, 0, 0, 0, {}}, 0), shortParams, Request(82)})
        EXPECT_EQ(Call(r), Bytes{'X'});
}

// Recipe requests carry recipe 3, a byte 1 and an index. Writes are scrambled on the way in, and
// read replies are run back through Scrambled to read them.
TEST_F(TransferTest, RecipeRoundTrip) {
    SetPassphrase("Secret12");
    auto write = [&](uint16_t index, int32_t value) {
        return Call(Scrambled(Request(92, [&](TByteWriter& w) {
            w.U8(3);
            w.U8(1);
            w.U16BE(index);
            w.S32BE(value);
        })));
    };
    auto read = [&](uint16_t index) {
        return Scrambled(Call(Request(91, [&](TByteWriter& w) {
            w.U8(3);
            w.U8(1);
            w.U16BE(index);
        })));
    };
    EXPECT_EQ(write(0, 100), Bytes{'U'});
    EXPECT_EQ(write(2, -3), Bytes{'U'});
    // Index 4096 is out of range and refused.
    EXPECT_EQ(write(4096, 1), Bytes{'X'});
    // -3 comes back big-endian as FF FF FF FD.
    EXPECT_EQ(read(2), (Bytes{120, 91, 0, 3, 3, 1, 0, 2, 0xFF, 0xFF, 0xFF, 0xFD}));
    // Index 1 was never written but lies below index 2, so it reads as 0.
    EXPECT_EQ(read(1), (Bytes{120, 91, 0, 3, 3, 1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Call(Request(91,
                           [&](TByteWriter& w) {
                               w.U8(3);
                               w.U8(1);
                               w.U16BE(3);
                           })),
              Bytes{'X'});

    // Function 94 is sent before the write of 5 and function 93 after it. The final dump shows 100
    // at index 0, so the value written between them does not survive.
    EXPECT_EQ(Call(Request(94,
                           [](TByteWriter& w) {
                               w.U8(3);
                               w.U8(0);
                           })),
              Bytes{'U'});
    EXPECT_EQ(write(0, 5), Bytes{'U'});
    EXPECT_EQ(Call(Request(93,
                           [](TByteWriter& w) {
                               w.U8(3);
                               w.U8(0);
                           })),
              Bytes{'U'});
    EXPECT_EQ(Run("recipe get 3"), "values 3 100 0 -3");
}

// Function 54 writes count labels from a first index, each a fixed 20 characters. Label 4 is
// "Short" padded with spaces, which the text dump shows without the padding.
TEST_F(TransferTest, LabelsEndByTerminatorOrByLength) {
    const std::string full = "ABCDEFGHIJKLMNOPQRST";  // exactly the label length, 20
    std::string chars = full + "Short" + std::string(15, ' ');
    Bytes write = Request(54, [&](TByteWriter& w) {
        w.U16BE(3);
        w.U16BE(2);
    });
    write.insert(write.end(), chars.begin(), chars.end());
    ASSERT_EQ(Call(write), Bytes{'U'});
    EXPECT_EQ(Run("label get 4"), "label 4 \"Short\"");

    // Reads give a full 20-character label as is, and a shorter one with a trailing NUL; label 5
    // reads its existing text "Label 6".
    Bytes expected = Request(53, [](TByteWriter& w) {
        w.U16BE(3);
        w.U16BE(3);
    });
    for (const std::string& text : {full, std::string("Short") + '\0', std::string("Label 6") + '\0'})
        expected.insert(expected.end(), text.begin(), text.end());
    EXPECT_EQ(Call(Request(53,
                           [](TByteWriter& w) {
                               w.U16BE(3);
                               w.U16BE(3);
                           })),
              expected);

    // Info answers label length 20 and 32.
    EXPECT_EQ(Call(Request(50)), (Bytes{120, 50, 0, 20, 0, 32}));
    // Labels 30..32 run past the 32, so the read is refused.
    EXPECT_EQ(Call(Request(53,
                           [](TByteWriter& w) {
                               w.U16BE(30);
                               w.U16BE(3);
                           })),
              Bytes{'X'});
    // A write one byte short of its 40 characters is refused, not padded.
    write.pop_back();
    EXPECT_EQ(Call(write), Bytes{'X'});
}

// Each case writes one value, 4000 + First, at entry First of a table chosen by type and index.
// Successful writes must then read back through function 63 and show up in the text dump. Type 0
// holds one entry per link (two), type 1 has 32 entries per link, type 2 has 256, type 3 has 100,
// and type 4 is refused.
TEST_F(TransferTest, LinkTablesAreAddressedPerType) {
    // Link count 2, sizes 32, 256, 100: the last entry of each table, and one past it.
    const struct {
        uint8_t Type, Index;
        uint16_t First;
        bool Ok;
    } cases[] = {
        {0, 0, 1, true},   {0, 0, 2, false},   {1, 1, 31, true}, {1, 1, 32, false},  {1, 2, 0, false},
        {2, 1, 255, true}, {2, 0, 256, false}, {3, 0, 99, true}, {3, 0, 100, false}, {4, 0, 0, false},
    };
    for (const auto& c : cases) {
        const auto head = [&](TByteWriter& w) {
            w.U8(c.Type);
            w.U8(c.Index);
            w.U16BE(c.First);
            w.U16BE(1);
        };
        Bytes write = Request(64, head);
        TByteWriter(write).U16BE(4000 + c.First);
        EXPECT_EQ(Call(write), Bytes{c.Ok ? uint8_t('U') : uint8_t('X')}) << int(c.Type) << " " << c.First;
        if (!c.Ok) continue;
        Bytes expected = Request(63, head);
        TByteWriter(expected).U16BE(4000 + c.First);
        EXPECT_EQ(Call(Request(63, head)), expected);
        EXPECT_EQ(Run("link get " + std::to_string(c.Type) + " " + std::to_string(c.Index) + " " +
                      std::to_string(c.First)),
                  "link " + std::to_string(c.Type) + " " + std::to_string(c.Index) + " " +
                      std::to_string(c.First) + " " + std::to_string(4000 + c.First));
    }
    // Types 1 and 2 keep a table per link: index 0 is untouched by the writes to index 1.
    EXPECT_EQ(Run("link get 1 0 31"), "link 1 0 31 0");
    // Function 60 reports link count 2 and table sizes 32, 256 and 100, followed by two zero
    // bytes.
    EXPECT_EQ(Call(Request(60)), (Bytes{120, 60, 0, 2, 0, 32, 1, 0, 0, 100, 0, 0}));
}

// Function 116 selects layout slot 2, which the text commands show as layout 3. Function 113
// writes text at an offset, and function 112 reads from one. A reply of only its 4-byte head means
// the text has ended, so 600 characters arrive as 250, 250 and 100.
TEST_F(TransferTest, PrinterLayoutOf600CharactersTravelsInChunks) {
    std::string layout;
    for (size_t i = 0; i < 600; ++i) layout.push_back(static_cast<char>('A' + i % 26));
    ASSERT_EQ(Call(Request(116, [](TByteWriter& w) { w.U8(2); })), Bytes{'U'});
    for (size_t offset = 0; offset < layout.size(); offset += 250) {
        Bytes r = Request(113, [&](TByteWriter& w) { w.U16BE(static_cast<uint16_t>(offset)); });
        const std::string chunk = layout.substr(offset, 250);
        r.insert(r.end(), chunk.begin(), chunk.end());
        ASSERT_EQ(Call(r), Bytes{'U'});
    }
    std::string read;
    std::vector<size_t> sizes;
    for (;;) {
        const Bytes reply =
            Call(Request(112, [&](TByteWriter& w) { w.U16BE(static_cast<uint16_t>(read.size())); }));
        ASSERT_GE(reply.size(), 4u);
        if (reply.size() == 4) break;
        sizes.push_back(reply.size() - 4);
        read.append(reply.begin() + 4, reply.end());
    }
    EXPECT_EQ(read, layout);
    EXPECT_EQ(sizes, (std::vector<size_t>{250, 250, 100}));
    EXPECT_EQ(Run("printer layout 1"), "layout 1 \"Layout 1\\r\\n\"");  // the other layouts keep theirs

    // A new write from offset 0 replaces the whole text.
    EXPECT_EQ(Call(Request(113,
                           [](TByteWriter& w) {
                               w.U16BE(0);
                               w.U8('x');
                           })),
              Bytes{'U'});
    EXPECT_EQ(Run("printer layout 3"), "layout 3 \"x\"");
    // Slot 4 is refused.
    EXPECT_EQ(Call(Request(116, [](TByteWriter& w) { w.U8(4); })), Bytes{'X'});
}

// Function 111 hands out the pending ticket with CRLF appended, once; the next read is bare. Once
// the printer is marked absent, Info answers 'W'.
TEST_F(TransferTest, PrinterTicketAndAbsentPrinter) {
    EXPECT_EQ(Call(Request(110)), (Bytes{120, 110, 4, 40, 20, 16}));
    ASSERT_EQ(Run("printer ticket Net 12.5 kg"), "ok");
    EXPECT_EQ(Call(Request(111)),
              (Bytes{120, 111, 'N', 'e', 't', ' ', '1', '2', '.', '5', ' ', 'k', 'g', '\r', '\n'}));
    EXPECT_EQ(Call(Request(111)), (Bytes{120, 111}));
    ASSERT_EQ(Run("printer absent 1"), "ok");
    EXPECT_EQ(Call(Request(110)), Bytes{'W'});
}

TEST_F(TransferTest, TransferFaultKnobs) {
    const Bytes info = Request(50);
    const Bytes served = Call(info);

    // busy 2 and earlyx 3 count only these transfer requests. The 2nd gets 'S', the 3rd gets 'X',
    // and the 4th is served as usual. Interpreter request 70 is answered and does not advance the
    // count.
    ASSERT_EQ(Run("transfer busy 2"), "ok");
    ASSERT_EQ(Run("transfer earlyx 3"), "ok");
    // Requests of other interfaces do not count.
    EXPECT_EQ(Call(Request(70)).size(), 10u);
    EXPECT_EQ(Call(info), served);
    EXPECT_EQ(Call(info), Bytes{'S'});
    EXPECT_EQ(Call(info), Bytes{'X'});
    EXPECT_EQ(Call(info), served);

    // From the 2nd counted request on, every transfer request goes silent until "transfer clear";
    // interpreter requests still get answers.
    ASSERT_EQ(Run("transfer stop 2"), "ok");
    EXPECT_EQ(Call(Request(110)).size(), 6u);
    for (const Bytes& r : {info, Request(110), ProgramRead(0, 0)}) EXPECT_EQ(Call(r), Silent);
    EXPECT_EQ(Call(Request(70)).size(), 10u);
    ASSERT_EQ(Run("transfer clear"), "ok");
    EXPECT_EQ(Call(info), served);

    // A count of 0 is refused as an error.
    EXPECT_EQ(Run("transfer busy 0").rfind("error: ", 0), 0u);
}

// Every function from 50 to 116 gets zero-filled requests of 2 to 5 bytes, and the replies are
// ignored. The final call checks that the controller still answers afterwards.
TEST_F(TransferTest, TruncatedRequestsAreRefusedNotOverread) {
    // Under the address sanitizer this catches a handler that reads past the request.
    for (uint8_t function = 50; function <= 116; ++function) {
        for (size_t size = 2; size <= 5; ++size) {
            Bytes r(size, 0);
            r[0] = FunctionInterface;
            r[1] = function;
            Sim.Handle(r);
        }
    }
    EXPECT_EQ(Call(Request(82)), Bytes{'X'});
}

// The knobs and limits the whole-program transfers need: sixteen tasks (a full query of
// them does not fit a reply), a parameter changed behind the tool's back, and a recipe
// written over a longer one.
TEST_F(TransferTest, SixteenTasksChangedParametersAndRecipesWrittenWhole) {
    // With 16 tasks a full query at 58 bytes each would not fit, so it is refused, while status
    // alone fits in 4 + 16 * 2 bytes. The task count accepts 0 to 16.
    EXPECT_EQ(Run("interpreter tasks 16"), "ok");
    EXPECT_EQ(Call(Request(70))[2], 16);
    EXPECT_EQ(Call(Request(71, [](TByteWriter& w) { w.U16BE(0x3F); })), Bytes{'X'});
    EXPECT_EQ(Call(Request(71, [](TByteWriter& w) { w.U16BE(0x01); })).size(), 4u + 16 * 2);
    EXPECT_EQ(Run("interpreter tasks 0"), "ok");
    EXPECT_EQ(Call(Request(70))[2], 0);
    EXPECT_EQ(Run("interpreter tasks 17").rfind("error: ", 0), 0u);

    ASSERT_EQ(Call(ProgramWrite({0, 19, 1, 2, 3, {4, 5, 6}}, 1)), Bytes{'U'});
    EXPECT_EQ(Run("program set 1 0 2 -9"), "ok");
    EXPECT_EQ(Run("program get 1"), "lines 1\n0 19 3 1 2 4 5 -9");
    for (const char* bad :
         {"program set 1 1 0 5", "program set 1 0 32 5", "program set 256 0 0 5", "program set 1 0 0 x"})
        EXPECT_EQ(Run(bad).rfind("error: ", 0), 0u) << bad;

    // Recipe 4 goes unscrambled, because the default passphrase is set. Three values are written,
    // then index 0 again, and the dump shows just that one value.
    const auto write = [&](uint16_t index, int32_t value) {
        return Call(Request(92, [&](TByteWriter& w) {
            w.U8(4);
            w.U8(1);
            w.U16BE(index);
            w.S32BE(value);
        }));
    };
    for (uint16_t i = 0; i < 3; ++i) ASSERT_EQ(write(i, 10 + i), Bytes{'U'});
    ASSERT_EQ(write(0, 7), Bytes{'U'});
    EXPECT_EQ(Run("recipe get 4"), "values 1 7");
}

}  // namespace
}  // namespace ryvorn::sim
