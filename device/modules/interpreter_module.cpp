// SPDX-License-Identifier: MIT
#include "device/modules/interpreter_module.h"

#include <algorithm>
#include <bit>

#include "device/device_data.h"
#include "device/interface_numbers.h"
#include "device/sbc_device.h"

namespace ryvorn {

namespace {

// The functions are consecutive from fn::Interpreter, in the order the enum lists them, up to
// fnQueryTask at plus seven.
enum : uint8_t {
    fnInfo = fn::Interpreter,
    fnQuery,
    fnWriteRegister,
    fnSelect,
    fnQuerySelect,
    fnCommand,
    fnInformation,
    fnQueryTask,
};

// One bit per group of task fields; all six bits together make AllQueryFlags, 0x003F.
enum : uint16_t {
    qfStatus = 1 << 0,
    qfRegisters = 1 << 1,
    qfThreeValues = 1 << 2,
    qfFourthValue = 1 << 3,
    qfFirstExtra = 1 << 4,
    qfSecondExtra = 1 << 5,
};

// Info accepts any reply of ShortInfoLength or more, and reads version and build only from
// FullInfoLength on.
constexpr uint16_t ShortInfoLength = 6;
constexpr uint16_t FullInfoLength = 10;

// The bytes one task takes in a Query reply with these returned flags. The extra values
// travel only when the controller keeps extended task data.
size_t QueryTaskBytes(uint16_t flags, uint32_t registers, bool extended) {
    // Worked example: flags 0x03 with 10 registers gives 2 + 40 = 42 bytes per task. With extended
    // false, the extra bits add nothing, because those values are not sent.
    size_t bytes = 0;
    if (flags & qfStatus) bytes += 2;
    if (flags & qfRegisters) bytes += 4 * registers;
    if (flags & qfThreeValues) bytes += 12;
    if (flags & qfFourthValue) bytes += 4;
    if (extended && (flags & qfFirstExtra)) bytes += 4;
    if (extended && (flags & qfSecondExtra)) bytes += 4;
    return bytes;
}

// Header, 2 skipped bytes, status, the registers, four values and two extra values.
uint16_t QueryTaskReplyLength(uint32_t registers) {
    // Worked example: with 10 registers, 6 + 40 + 24 = 70 bytes, the 24 being six four-byte
    // values.
    return static_cast<uint16_t>(2 + 2 + 2 + 4 * registers + 24);
}

// A text of at most `length` characters at the read position; it ends at its first zero
// byte or at the reply's end, and the read position moves past all `length` characters.
std::string ReadFixedText(TOXcFunc& reply, size_t length) {
    std::string text;
    const size_t start = reply.ReadPosition();
    // The loop stops at the reply's end, so a text cut short by the reply is not read past it.
    for (size_t i = 0; i < length && start + i < reply.ReplyLength(); ++i) {
        const uint8_t c = reply.ByteAt(start + i);
        if (c == 0) break;
        text.push_back(static_cast<char>(c));
    }
    // The position is clamped to the reply length. For example, a 16-character field holding "ABC"
    // and a zero byte returns "ABC" and moves 16 bytes on.
    reply.SetReadPosition(static_cast<uint16_t>(std::min<size_t>(start + length, reply.ReplyLength())));
    return text;
}

}  // namespace

TOxSbcInterpreterModule::TOxSbcInterpreterModule(int32_t address, TOXProt* protocol)
    : TOxSbcModule(address, protocol) {}

void TOxSbcInterpreterModule::AssignData(TSbcDeviceData& record) {
    // Area_ starts as nullptr and every ReadArea and WriteArea dereferences it, so this must run
    // before any operation or accessor.
    Area_ = &record.ProgramArea;
    SetName("Interpreter Interface");
}

void TOxSbcInterpreterModule::Process() {
    if (InfoRequest) {
        // A flagged Info is served alone; the others wait for a later pass.
        Serve(InfoRequest, true, [this] { return Info(); });
        return;
    }
    // When several requests are flagged, they go out in this order within one pass.
    Serve(QueryRequest, true, [this] { return Query(); });
    Serve(QueryTaskRequest, true, [this] { return QueryTask(); });
    Serve(WriteRegisterRequest, true, [this] { return WriteRegister(); });
    Serve(SelectRequest, true, [this] { return Select(); });
    Serve(QuerySelectRequest, true, [this] { return QuerySelect(); });
    Serve(CommandRequest, true, [this] { return Command(); });
    Serve(InformationRequest, true, [this] { return Information(); });
}

void TOxSbcInterpreterModule::CancelRequests() {
    for (TRequestFlag* flag : {&InfoRequest, &QueryRequest, &QueryTaskRequest, &WriteRegisterRequest,
                               &SelectRequest, &QuerySelectRequest, &CommandRequest, &InformationRequest}) {
        *flag = false;
    }
}

bool TOxSbcInterpreterModule::Info() {
    // Transfer is used rather than Perform because InfoValid and the update must follow even when
    // the reply was rejected, so views learn the counts are not valid.
    const bool answered = Transfer(
        {ofInfo, ReplyAtLeast(ShortInfoLength)}, [](TOXcFunc& r) { r.SetCommand(ifc::Functions, fnInfo); },
        [this](TOXcFunc& r) {
            std::array<uint32_t, 4> counts{};
            // Four counts of one byte each, widened to 32 bits.
            for (uint32_t& count : counts) count = r.GetByte();
            // Interpreters before version 257 send the counts alone.
            const bool full = r.ReplyLength() >= FullInfoLength;
            // A short reply records ShortInfoVersion and build 0 in place of read values.
            const uint16_t version = full ? r.GetWord() : TSbcProgramData::ShortInfoVersion;
            const uint16_t build = full ? r.GetWord() : 0;
            WriteArea([&](TSbcProgramData& d) {
                d.Counts = counts;
                d.ModuleVersion = version;
                d.ModuleBuild = build;
            });
        });
    const bool valid = Status() == TOxModuleStatus::Ok;
    WriteArea([&](TSbcProgramData& d) { d.InfoValid = valid; });
    RaiseUpdate(ofInfo);
    return answered;
}

bool TOxSbcInterpreterModule::Query() {
    // The replies carry every task and register the controller has; the task table keeps
    // the first 16 tasks of 10 registers.
    uint32_t tasks = 0;
    // These locals are filled while the request is built and used by the reply handler, so the
    // reply is parsed with the counts and flags the request was built from, even if the area
    // changes in between.
    uint32_t registers = 0;
    bool extended = false;
    return Perform(
        {ofQuery, ReplyAtLeast(4)},
        [&](TOXcFunc& r) {
            uint16_t flags = 0;
            ReadArea([&](const TSbcProgramData& d) {
                flags = d.QueryFlags;
                tasks = d.Counts[0];
                registers = d.Counts[1];
                extended = d.ExtendedTaskData;
            });
            r.SetCommand(ifc::Functions, fnQuery);
            r.AddWord(flags);
        },
        [&](TOXcFunc& r) {
            // The controller says which fields it sends; the reply must hold exactly those.
            const uint16_t returned = r.GetWord();
            // Worked example: returned flags 0x01 with 4 tasks need 4 + 4 × 2 = 12 bytes. A
            // shorter reply returns false and nothing is written.
            if (r.ReplyLength() < 4 + tasks * QueryTaskBytes(returned, registers, extended)) return false;
            WriteArea([&](TSbcProgramData& d) {
                // Tasks past MaxTasks are parsed into this scratch record, so the read position
                // still moves over their fields.
                TTaskState beyond;  // the fields of tasks the table does not hold
                for (uint32_t t = 0; t < tasks; ++t) {
                    TTaskState& task = t < TSbcProgramData::MaxTasks ? d.Tasks[t] : beyond;
                    if (returned & qfStatus) task.Status = r.GetWord();
                    if (returned & qfRegisters) {
                        for (uint32_t i = 0; i < registers; ++i) {
                            const int32_t value = r.GetSignedLong();
                            // Registers past MaxRegisters are read to advance the position, then
                            // dropped.
                            if (i < TTaskState::MaxRegisters) task.Registers[i] = value;
                        }
                    }
                    if (returned & qfThreeValues) {
                        for (size_t i = 0; i < 3; ++i) task.Values[i] = r.GetLong();
                    }
                    if (returned & qfFourthValue) task.Values[3] = r.GetLong();
                    // The extra values are read only when extended, matching QueryTaskBytes, so
                    // the parse and the length check agree.
                    if (extended && (returned & qfFirstExtra)) task.Extra[0] = r.GetLong();
                    if (extended && (returned & qfSecondExtra)) task.Extra[1] = r.GetLong();
                }
            });
            return true;
        });
}

bool TOxSbcInterpreterModule::QueryTask() {
    uint8_t selected = 0;
    uint32_t registers = 0;
    // The task and register count are taken once, so the minimum reply length, the request and the
    // parse all use the same values.
    ReadArea([&](const TSbcProgramData& d) {
        selected = d.SelectedTask;
        registers = d.Counts[1];
    });
    return Perform(
        {ofQuery, ReplyAtLeast(QueryTaskReplyLength(registers))},
        [&](TOXcFunc& r) {
            r.SetCommand(ifc::Functions, fnQueryTask);
            r.AddByte(0);
            r.AddByte(selected);
        },
        [&](TOXcFunc& r) {
            // Position 4 passes the two-byte header and the two skipped bytes.
            r.SetReadPosition(4);
            // The task is parsed into a local record and copied into the table in one WriteArea
            // call.
            TTaskState read;
            read.Status = r.GetWord();
            for (uint32_t i = 0; i < registers; ++i) {
                const int32_t value = r.GetSignedLong();
                if (i < TTaskState::MaxRegisters) read.Registers[i] = value;
            }
            for (uint32_t& value : read.Values) value = r.GetLong();
            for (uint32_t& value : read.Extra) value = r.GetLong();
            WriteArea([&](TSbcProgramData& d) {
                // SetSelectedTask only stores tasks below MaxTasks, which keeps this index within
                // the table.
                TTaskState& task = d.Tasks[selected];
                task.Status = read.Status;
                task.Registers = read.Registers;
                task.Values = read.Values;
                task.Extra = read.Extra;
                // A controller that answers this request keeps the extra values: from now
                // on every field is asked for.
                d.ExtendedTaskData = true;
                d.QueryFlags = AllQueryFlags;
            });
        });
}

bool TOxSbcInterpreterModule::WriteRegister() {
    // The register write is read while the request is built, so a SetRegisterWrite after that
    // point waits for the next request.
    return Perform({ofWrite, ReplyAcknowledge()}, [&](TOXcFunc& r) {
        r.SetCommand(ifc::Functions, fnWriteRegister);
        ReadArea([&](const TSbcProgramData& d) {
            r.AddByte(d.RegisterWrite.Task);
            r.AddByte(d.RegisterWrite.Register);
            r.AddLong(d.RegisterWrite.Value);
        });
    });
}

bool TOxSbcInterpreterModule::Select() {
    TSelectWrite select;
    {
        // The selection and SelectGiven_ are taken under the same lock SetSelections uses. A later
        // SetSelections bumps SelectGiven_ past SelectSent_, so EndSelect leaves the flag up and
        // the newer selection goes out next.
        const std::lock_guard lock(RequestMutex_);
        select = SelectWrite_;
        SelectSent_ = SelectGiven_;
    }
    return Perform({ofSelect, ReplyAcknowledge()}, [&](TOXcFunc& r) {
        r.SetCommand(ifc::Functions, fnSelect);
        r.AddByte(select.Task);
        r.AddByte(select.Program);
        r.AddByte(select.Recipe);
    });
}

bool TOxSbcInterpreterModule::QuerySelect() {
    uint8_t selected = 0;
    return Perform(
        {ofQuerySelect, ReplyExactly(5)},
        [&](TOXcFunc& r) {
            // The selected task is captured here and reused by the handler, so the reply lands in
            // the task that was asked, even if SetSelectedTask runs meanwhile.
            selected = ReadArea([](const TSbcProgramData& d) { return d.SelectedTask; });
            r.SetCommand(ifc::Functions, fnQuerySelect);
            r.AddByte(selected);
        },
        [&](TOXcFunc& r) {
            // The first reply byte is skipped.
            r.GetByte();
            const uint8_t program = r.GetByte();
            const uint8_t recipe = r.GetByte();
            WriteArea([&](TSbcProgramData& d) {
                d.Tasks[selected].ProgramSelection = program;
                d.Tasks[selected].RecipeSelection = recipe;
            });
        });
}

bool TOxSbcInterpreterModule::Command() {
    {
        const std::lock_guard lock(RequestMutex_);
        // CommandSent_ is recorded before the mask and words are read. A change made after this
        // bumps CommandGiven_, which keeps the flag raised for another send.
        CommandSent_ = CommandGiven_;
    }
    uint16_t mask = 0;
    ReadArea([&](const TSbcProgramData& d) { mask = d.CommandMask; });
    // The reply length follows from the mask: mask 0x0005 selects two tasks, so exactly 4 + 2 × 2
    // = 8 bytes.
    const auto selected = static_cast<uint16_t>(std::popcount(mask));
    return Perform(
        {ofCommand, ReplyExactly(static_cast<uint16_t>(4 + 2 * selected))},
        [&](TOXcFunc& r) {
            r.SetCommand(ifc::Functions, fnCommand);
            r.AddWord(mask);
            ReadArea([&](const TSbcProgramData& d) {
                for (size_t t = 0; t < TSbcProgramData::MaxTasks; ++t) {
                    // Command words go out in ascending task order, one per set bit; the responses
                    // are read back in the same order.
                    if (mask >> t & 1) r.AddWord(d.Tasks[t].CommandWord);
                }
            });
        },
        [&](TOXcFunc& r) {
            // The leading word is skipped.
            r.GetWord();
            // Responses are collected first, then stored in one WriteArea call.
            std::array<uint16_t, TSbcProgramData::MaxTasks> responses{};
            for (size_t t = 0; t < TSbcProgramData::MaxTasks; ++t) {
                if (mask >> t & 1) responses[t] = r.GetWord();
            }
            WriteArea([&](TSbcProgramData& d) {
                for (size_t t = 0; t < TSbcProgramData::MaxTasks; ++t) {
                    if (mask >> t & 1) d.Tasks[t].ResponseWord = responses[t];
                }
            });
        });
}

bool TOxSbcInterpreterModule::Information() {
    uint8_t index = 0;
    uint8_t textLength = 0;
    return Perform(
        {ofRead, ReplyExactly(52, 60)},
        [&](TOXcFunc& r) {
            // The index is sent; textLength is not sent and only sets how the texts are split.
            ReadArea([&](const TSbcProgramData& d) {
                index = d.Information.Index;
                textLength = d.Information.TextLength;
            });
            r.SetCommand(ifc::Functions, fnInformation);
            r.AddByte(0);
            r.AddByte(index);
        },
        [&](TOXcFunc& r) {
            r.GetWord();
            TInterpreterInformation read;
            // The record keeps the index and text length the request was built with, so it
            // describes the reply it holds.
            read.Index = index;
            read.TextLength = textLength;
            for (uint16_t& value : read.Values) value = r.GetWord();
            // The short form has room for less than three whole texts: the last one ends
            // with the reply.
            for (std::string& text : read.Texts) text = ReadFixedText(r, textLength);
            WriteArea([&](TSbcProgramData& d) { d.Information = read; });
        });
}

void TOxSbcInterpreterModule::SetQueryFlags(uint16_t flags) {
    WriteArea([&](TSbcProgramData& d) { d.QueryFlags = flags; });
}

void TOxSbcInterpreterModule::SetSelectedTask(uint8_t task) {
    // Refusing tasks past MaxTasks keeps the d.Tasks[selected] index in QueryTask and QuerySelect
    // within the table.
    if (task >= TSbcProgramData::MaxTasks) return;
    WriteArea([&](TSbcProgramData& d) { d.SelectedTask = task; });
}

void TOxSbcInterpreterModule::SetRegisterWrite(uint8_t task, uint8_t reg, int32_t value) {
    // No range check is made here; task and register go to the controller as given.
    WriteArea([&](TSbcProgramData& d) { d.RegisterWrite = {task, reg, value}; });
}

void TOxSbcInterpreterModule::SetSelections(uint8_t task, uint8_t programSelection, uint8_t recipeSelection) {
    if (task >= TSbcProgramData::MaxTasks) return;
    // The table is updated first; then, under RequestMutex_, the record Select sends and its count
    // are updated, so a running Select either takes this selection or leaves its flag raised.
    WriteArea([&](TSbcProgramData& d) {
        d.Tasks[task].ProgramSelection = programSelection;
        d.Tasks[task].RecipeSelection = recipeSelection;
    });
    const std::lock_guard lock(RequestMutex_);
    SelectWrite_ = {task, programSelection, recipeSelection};
    ++SelectGiven_;
}

void TOxSbcInterpreterModule::SetCommandMask(uint16_t mask) {
    WriteArea([&](TSbcProgramData& d) { d.CommandMask = mask; });
    const std::lock_guard lock(RequestMutex_);
    // Bumping CommandGiven_ keeps an in-flight Command from lowering the flag before the new mask
    // goes out.
    ++CommandGiven_;
}

void TOxSbcInterpreterModule::SetCommandWord(uint8_t task, uint16_t word) {
    if (task >= TSbcProgramData::MaxTasks) return;
    WriteArea([&](TSbcProgramData& d) { d.Tasks[task].CommandWord = word; });
    const std::lock_guard lock(RequestMutex_);
    // The word is in the table before the count rises, so the send that the raised count forces
    // reads it.
    ++CommandGiven_;
}

void TOxSbcInterpreterModule::EndSelect() { EndRequest(SelectRequest, SelectGiven_, SelectSent_); }

void TOxSbcInterpreterModule::EndCommand() { EndRequest(CommandRequest, CommandGiven_, CommandSent_); }

void TOxSbcInterpreterModule::EndRequest(TRequestFlag& flag, const uint64_t& given, const uint64_t& sent) {
    // Under the lock the parameters are given under: a newer request either shows here as a
    // newer count, or raises its flag after this lowered it.
    const std::lock_guard lock(RequestMutex_);
    // An equal count means no parameters were given since the operation took them; otherwise the
    // flag stays up for another send.
    if (sent == given) flag = false;
}

void TOxSbcInterpreterModule::SetInformationIndex(uint8_t index) {
    // Only the index is set here; TextLength is left as it is.
    WriteArea([&](TSbcProgramData& d) { d.Information.Index = index; });
}

TOxSbcInterpreterModule::TTaskTable TOxSbcInterpreterModule::Tasks() const {
    // The whole table is copied under the area's lock, so callers read a consistent copy.
    return ReadArea([](const TSbcProgramData& d) { return d.Tasks; });
}

std::array<uint32_t, 4> TOxSbcInterpreterModule::Counts() const {
    return ReadArea([](const TSbcProgramData& d) { return d.Counts; });
}

uint32_t TOxSbcInterpreterModule::TaskCount() const {
    return ReadArea([](const TSbcProgramData& d) { return d.TaskCount(); });
}

uint32_t TOxSbcInterpreterModule::RegistersPerTask() const {
    return ReadArea([](const TSbcProgramData& d) { return d.RegistersPerTask(); });
}

uint16_t TOxSbcInterpreterModule::ModuleVersion() const {
    return ReadArea([](const TSbcProgramData& d) { return d.ModuleVersion; });
}

uint16_t TOxSbcInterpreterModule::ModuleBuild() const {
    return ReadArea([](const TSbcProgramData& d) { return d.ModuleBuild; });
}

bool TOxSbcInterpreterModule::InfoValid() const {
    return ReadArea([](const TSbcProgramData& d) { return d.InfoValid; });
}

bool TOxSbcInterpreterModule::ExtendedTaskData() const {
    return ReadArea([](const TSbcProgramData& d) { return d.ExtendedTaskData; });
}

uint16_t TOxSbcInterpreterModule::QueryFlags() const {
    return ReadArea([](const TSbcProgramData& d) { return d.QueryFlags; });
}

uint8_t TOxSbcInterpreterModule::SelectedTask() const {
    return ReadArea([](const TSbcProgramData& d) { return d.SelectedTask; });
}

TInterpreterInformation TOxSbcInterpreterModule::InformationRecord() const {
    return ReadArea([](const TSbcProgramData& d) { return d.Information; });
}

TOxSbcInterpreterModule& TOxSbcDevice::Interpreter() const {
    // TOxSbcDevice's accessor is defined here; it returns the module kept in the Interpreter slot
    // as this type.
    return Typed<TOxSbcInterpreterModule>(TModuleSlot::Interpreter);
}

}  // namespace ryvorn
