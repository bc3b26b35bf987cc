// SPDX-License-Identifier: MIT
#include "device/modules/program_module.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/log.h"
#include "device/catalogue/module_param_counts.h"
#include "device/device_data.h"
#include "device/interface_numbers.h"
#include "device/sbc_device.h"

namespace ryvorn {

namespace {

// Consecutive function numbers from fn::Program: read, write, load, save, clear. Verify has no
// function of its own and sends fnRead.
enum : uint8_t { fnRead = fn::Program, fnWrite, fnLoad, fnSave, fnClear };

// Header, total, step, instruction, skipped byte, parameter count and A: the least a line
// carries; anything shorter is the end of the program or a refusal.
constexpr uint16_t LineHeadLength = 14;

// One watchdog per watch state of the job; the transfer value also covers Write when Clear hands
// over to it.
constexpr int32_t LoadWatchdogMs = 5000;
constexpr int32_t TransferWatchdogMs = 35000;
constexpr int32_t ClearWatchdogMs = 5000;
constexpr int32_t SaveWatchdogMs = 5000;

// Compares step, instruction, stated count and A, then B only when the interpreter keeps it, then
// only as many parameters as the instruction takes. Parameters past that count never make two
// lines differ.
bool SameLine(const TProgramStep& read, const TProgramStep& stored, bool withOptionMask) {
    if (read.Line != stored.Line || read.ModuleId != stored.ModuleId ||
        read.ParamCount != stored.ParamCount || read.RecipeMask != stored.RecipeMask) {
        return false;
    }
    // An interpreter before version 257 forgets B: the stored B cannot be compared.
    if (withOptionMask && read.OptionMask != stored.OptionMask) return false;
    const size_t count = kModuleParamCounts[read.ModuleId];
    return std::equal(read.Params.begin(), read.Params.begin() + count, stored.Params.begin());
}

}  // namespace

bool DecodeProgramLine(TOXcFunc& reply, bool withOptionMask, uint16_t& total, TProgramStep& line) {
    // Fields are read in wire order: total, step, instruction, a skipped byte, stated count, A,
    // then B only when asked for; without B the line is 4 bytes shorter.
    total = reply.GetWord();
    line.Line = reply.GetSignedWord();
    line.ModuleId = reply.GetWord();
    reply.GetByte();
    line.ParamCount = reply.GetByte();
    line.RecipeMask = reply.GetLong();
    line.OptionMask = withOptionMask ? reply.GetLong() : 0;
    // The parameters a line carries follow from its instruction, which must be one the
    // catalogue knows; a reply that ends before them is short, and its line is not kept.
    if (line.ModuleId >= kModuleParamCounts.size()) return false;
    const size_t count = kModuleParamCounts[line.ModuleId];
    // Reset first, so the parameters past the instruction's count are 0.
    line.Params = {};
    // The count comes from the catalogue, not from the ParamCount the line states.
    for (size_t i = 0; i < count; ++i) line.Params[i] = reply.GetSignedLong();
    return true;
}

// Each watched pair arms a watchdog, then runs one operation. A load runs LoadWatch, Load and then
// the read pair, so the loaded program is read back; a write-save runs WriteStart, Clear, Write,
// SaveWatch, Save and ends at 0.
TJobStep TProgramJob::Step(uint8_t state) {
    switch (state) {
        case LoadWatch: return Watch(LoadWatchdogMs, Load);
        case Load: return AfterOperation(Module_.Load(), Module_, ReadWatch);
        case ReadWatch: return Watch(TransferWatchdogMs, Read);
        case Read: return AfterOperation(Module_.Read(), Module_, 0);
        case WriteStart:
            // Write has no watch state of its own: without a clear, the transfer watchdog is armed
            // here; with one, Clear passes it on.
            return ClearFirst_ ? Watch(ClearWatchdogMs, Clear) : Watch(TransferWatchdogMs, Write);
        case Clear: return AfterOperation(Module_.Clear(), Module_, Write, TransferWatchdogMs);
        case Write: return AfterOperation(Module_.Write(), Module_, SaveAfterWrite_ ? SaveWatch : 0);
        case SaveWatch: SaveAfterWrite_ = false; return Watch(SaveWatchdogMs, Save);
        case Save: return AfterOperation(Module_.Save(), Module_, 0);
        case VerifyWatch: return Watch(TransferWatchdogMs, Verify);
        case Verify: return AfterOperation(Module_.Verify(), Module_, 0);
        default: return Fail();
    }
}

void TProgramJob::Cancel() {
    ClearFirst_ = false;
    SaveAfterWrite_ = false;
}

void TProgramJob::Prepare(bool clearFirst, bool saveAfterWrite) {
    ClearFirst_ = clearFirst;
    SaveAfterWrite_ = saveAfterWrite;
}

TOxSbcProgramModule::TOxSbcProgramModule(int32_t address, TOXProt* protocol)
    : TOxScrambledModule(address, protocol), Job_(*this) {}

void TOxSbcProgramModule::AssignData(TSbcDeviceData& record) {
    AttachProgramArea(record);
    SetName("Program Interface");
}

// One operation per pass, by this priority: with Write and Read both flagged, only Write runs now.
void TOxSbcProgramModule::Process() {
    if (SaveRequest) {
        Save();
    } else if (LoadRequest) {
        Load();
    } else if (WriteRequest) {
        Write();
    } else if (ReadRequest) {
        Read();
    } else if (VerifyRequest) {
        Verify();
    } else if (ClearRequest) {
        Clear();
    }
}

void TOxSbcProgramModule::CancelRequests() {
    for (TRequestFlag* flag :
         {&SaveRequest, &LoadRequest, &WriteRequest, &ReadRequest, &VerifyRequest, &ClearRequest}) {
        *flag = false;
    }
}

// function is the operation the reply is recorded under (ofRead or ofVerify); the request always
// uses fnRead, so read and verify send the same bytes.
bool TOxSbcProgramModule::ReadLine(uint8_t function, uint32_t index, uint8_t program, bool withOptionMask,
                                   uint16_t& total, TProgramStep& line) {
    return Transfer(
        {function, ItemReply(TReplyRule::Form::AtLeast, LineHeadLength)},
        [&](TOXcFunc& r) {
            r.SetCommand(ifc::Functions, fnRead);
            r.AddWord(static_cast<int32_t>(index));
            r.AddByte(program);
        },
        [&](TOXcFunc& r) {
            Descramble(r);
            return DecodeProgramLine(r, withOptionMask, total, line);
        });
}

bool TOxSbcProgramModule::Read() {
    uint8_t program = 0;
    bool withOptionMask = false;
    // A read repeated after a failure starts afresh: lines are never appended twice.
    WriteArea([&](TSbcProgramData& d) {
        d.Program.Lines.clear();
        program = d.Program.Program;
        withOptionMask = d.KeepsOptionMask();
    });
    return ReadItems<TProgramStep>(
        [&](uint32_t index, uint16_t& total, TProgramStep& line) {
            return ReadLine(ofRead, index, program, withOptionMask, total, line);
        },
        [&](const TProgramStep& line) {
            WriteArea([&](TSbcProgramData& d) { d.Program.Lines.push_back(line); });
        });
}

// Compares against a copy of the stored program, so the area's lines stay as they are.
bool TOxSbcProgramModule::Verify() {
    const TSbcProgram record = Snapshot();
    const bool withOptionMask = ReadArea([](const TSbcProgramData& d) { return d.KeepsOptionMask(); });
    return VerifyItems(
        record.Lines,
        [&](uint32_t index, uint16_t& total, TProgramStep& line) {
            return ReadLine(ofVerify, index, record.Program, withOptionMask, total, line);
        },
        [&](const TProgramStep& read, const TProgramStep& stored) {
            return SameLine(read, stored, withOptionMask);
        });
}

bool TOxSbcProgramModule::Write() {
    // The lines are copied once, so a SetProgram during the write does not change what is sent.
    const TSbcProgram record = Snapshot();
    const size_t count = record.Lines.size();
    return TransferFrames(
        ofWrite, static_cast<uint32_t>(std::max<size_t>(count, 1)), [&](uint32_t index) -> TFrame {
            // An empty program still needs one frame: it sends nothing, reports 100 and asks for
            // no more.
            if (count == 0) return {true, false, 100};
            const TProgramStep& line = record.Lines[index];
            // Clamped to 0 to MaxParams, so the count byte and the parameters sent always match,
            // even for a line that states more.
            const auto params =
                static_cast<uint8_t>(std::clamp<int>(line.ParamCount, 0, TProgramStep::MaxParams));
            char text[96];
            std::snprintf(text, sizeof text, "Interp %d, count %d, line %d, step %d, par %d", record.Program,
                          static_cast<int>(count), static_cast<int>(index), line.Line, params);
            LogDebug(text);
            const bool answered = Transfer(
                {ofWrite, ReplyAcknowledge()},
                [&](TOXcFunc& r) {
                    r.SetCommand(ifc::Functions, fnWrite);
                    r.AddWord(line.Line);
                    r.AddWord(line.ModuleId);
                    r.AddByte(record.Program);
                    r.AddByte(params);
                    r.AddLong(line.RecipeMask);
                    // B travels always; an interpreter before version 257 ignores it.
                    r.AddLong(line.OptionMask);
                    for (size_t i = 0; i < params; ++i) r.AddLong(line.Params[i]);
                    // Scrambled after every field is added, so the whole request goes out
                    // scrambled.
                    Scramble(r);
                },
                [](TOXcFunc&) {});
            // Example: with 3 lines, indexes 0 and 1 ask for more and index 2 is the last.
            return {answered, index + 1 < count, Percent(index + 1, count)};
        });
}

bool TOxSbcProgramModule::Save() {
    // Program number and flash slot come from one area read, so they belong together; both go out
    // as the request's two bytes.
    const auto [program, second] = ReadArea([](const TSbcProgramData& d) {
        return std::pair{d.Program.Program, d.Program.SecondNumber};
    });
    return Acknowledged(ofSave, fnSave, SaveTimeout, {program, second});
}

bool TOxSbcProgramModule::Load() {
    const auto [program, second] = ReadArea([](const TSbcProgramData& d) {
        return std::pair{d.Program.Program, d.Program.SecondNumber};
    });
    return Acknowledged(ofLoad, fnLoad, LoadTimeout, {program, second});
}

bool TOxSbcProgramModule::Clear() {
    const uint8_t program = ReadArea([](const TSbcProgramData& d) { return d.Program.Program; });
    LogDebug("Clear program");
    const bool answered = Acknowledged(ofClear, fnClear, 0, {program});
    // The failure is logged only when the module is no longer alive after the request.
    if (!IsAlive()) LogDebug("Clear program failed");
    return answered;
}

TSbcProgram TOxSbcProgramModule::Snapshot() const {
    return ReadArea([](const TSbcProgramData& d) { return d.Program; });
}

void TOxSbcProgramModule::SetProgram(TSbcProgram program) {
    WriteArea([&](TSbcProgramData& d) { d.Program = std::move(program); });
}

// nullopt keeps the flash slot: the verify and plain write starts change only the program number.
void TOxSbcProgramModule::SetNumbers(uint8_t program, std::optional<uint8_t> second) {
    WriteArea([&](TSbcProgramData& d) {
        d.Program.Program = program;
        if (second) d.Program.SecondNumber = *second;
    });
}

TVerifyResult TOxSbcProgramModule::VerifyResult() const {
    return ReadArea([](const TSbcProgramData& d) { return d.Verify; });
}

// The device's side: the accessor and the program job's starters.

TOxSbcProgramModule& TOxSbcDevice::Program() const {
    return Typed<TOxSbcProgramModule>(TModuleSlot::Program);
}

bool TOxSbcDevice::StartProgramRead(uint8_t program) {
    if (JobState() != 0) return false;
    TSbcProgram record = Program().Snapshot();
    // The names of the lines about to be replaced stay at hand for the program views.
    NameList_.clear();
    for (const TProgramStep& line : record.Lines) NameList_.push_back(line.Comment);
    record.Program = program;
    // The lines are emptied and the number is set before the job starts, so the area shows an
    // empty program of the new number until lines arrive.
    record.Lines.clear();
    Program().SetProgram(std::move(record));
    Program().Job_.Prepare(false, false);
    return StartJob(TProgramJob::ReadWatch, TransferWatchdogMs);
}

bool TOxSbcDevice::StartProgramWrite(uint8_t program, bool clearFirst) {
    if (JobState() != 0) return false;
    Program().SetNumbers(program, std::nullopt);
    Program().Job_.Prepare(clearFirst, false);
    // The start watchdog matches the first watched operation: Clear when clearing first, Write
    // otherwise.
    return StartJob(TProgramJob::WriteStart, clearFirst ? ClearWatchdogMs : TransferWatchdogMs);
}

bool TOxSbcDevice::StartProgramWriteSave(uint8_t program, uint8_t second) {
    if (JobState() != 0) return false;
    Program().SetNumbers(program, second);
    // A write-save always clears first and saves after the write.
    Program().Job_.Prepare(true, true);
    return StartJob(TProgramJob::WriteStart, ClearWatchdogMs);
}

bool TOxSbcDevice::StartProgramLoad(uint8_t program, uint8_t second) {
    if (JobState() != 0) return false;
    Program().SetNumbers(program, second);
    Program().Job_.Prepare(false, false);
    return StartJob(TProgramJob::LoadWatch, LoadWatchdogMs);
}

bool TOxSbcDevice::StartProgramVerify(uint8_t program) {
    if (JobState() != 0) return false;
    Program().SetNumbers(program, std::nullopt);
    Program().Job_.Prepare(false, false);
    return StartJob(TProgramJob::VerifyWatch, TransferWatchdogMs);
}

}  // namespace ryvorn
