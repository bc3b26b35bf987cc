// SPDX-License-Identifier: MIT
#include "sim/sim_interpreter.h"

#include <bit>

namespace ryvorn::sim {

namespace {

constexpr size_t InformationTextLength = 16;
// The longest payload a frame carries.
constexpr size_t MaxReply = 512;

}  // namespace

SimInterpreter::SimInterpreter() { SetTaskCount(4); }

void SimInterpreter::SetTaskCount(size_t count) {
    const size_t before = Tasks.size();
    Tasks.resize(count);
    // Something to tell the tasks apart on a live view.
    for (size_t t = before; t < count; ++t) {
        Task& task = Tasks[t];
        for (size_t i = 0; i < RegisterCount; ++i) task.Registers[i] = static_cast<int32_t>(t * 100 + i);
        task.Values = {static_cast<uint32_t>(t), 1, 2, 3};
        task.Status = static_cast<uint16_t>(t == 0 ? 1 : 0);
        task.Extra = {static_cast<uint32_t>(10 + t), static_cast<uint32_t>(20 + t)};
    }
}

std::optional<Bytes> SimInterpreter::Handle(std::span<const uint8_t> r) {
    switch (r[1]) {
        case 70: return Info(r);
        case 71: return Query(r);
        case 72: return WriteRegister(r);
        case 73: return Select(r);
        case 74: return QuerySelect(r);
        case 75: return TaskCommand(r);
        case 76: return Information(r);
        case 77: return QueryTask(r);
        default: return std::nullopt;
    }
}

std::optional<Bytes> SimInterpreter::Info(std::span<const uint8_t> r) const {
    Bytes out = Echo(r, 2);
    TByteWriter w(out);
    for (size_t count : {Tasks.size(), RegisterCount, size_t{ThirdCount}, size_t{FourthCount}})
        w.U8(static_cast<uint8_t>(count));
    if (!ShortInfo) {
        w.U16BE(ModuleVersion);
        w.U16BE(ModuleBuild);
    }
    return out;
}

std::optional<Bytes> SimInterpreter::Query(std::span<const uint8_t> r) {
    if (r.size() < 4) return Bytes{'X'};
    TByteReader in(r);
    in.Skip(2);
    const uint16_t flags = in.U16BE() & 0x3F;
    // The last register of every task counts the queries, so a live view shows change.
    for (size_t t = 0; t < Tasks.size(); ++t)
        Tasks[t].Registers[RegisterCount - 1] += static_cast<int32_t>(t + 1);
    Bytes out = Echo(r, 2);
    TByteWriter w(out);
    // The extra values travel only with the query of one task: the query of all tasks
    // leaves them out and so does not name them in the flags it returns.
    w.U16BE(flags & 0x0F);
    for (const Task& task : Tasks) {
        if (flags & 0x01) w.U16BE(task.Status);
        if (flags & 0x02)
            for (int32_t v : task.Registers) w.S32BE(v);
        if (flags & 0x04)
            for (size_t i = 0; i < 3; ++i) w.U32BE(task.Values[i]);
        if (flags & 0x08) w.U32BE(task.Values[3]);
    }
    if (out.size() > MaxReply) return Bytes{'X'};
    return out;
}

std::optional<Bytes> SimInterpreter::QueryTask(std::span<const uint8_t> r) const {
    if (r.size() < 4 || r[3] >= Tasks.size()) return Bytes{'X'};
    const Task& task = Tasks[r[3]];
    Bytes out = Echo(r, 2);
    TByteWriter w(out);
    w.U16BE(0);
    w.U16BE(task.Status);
    for (int32_t v : task.Registers) w.S32BE(v);
    for (uint32_t v : task.Values) w.U32BE(v);
    for (uint32_t v : task.Extra) w.U32BE(v);
    return out;
}

std::optional<Bytes> SimInterpreter::WriteRegister(std::span<const uint8_t> r) {
    if (r.size() < 8 || r[2] >= Tasks.size() || r[3] >= RegisterCount) return Bytes{'X'};
    TByteReader in(r);
    in.Skip(4);
    Tasks[r[2]].Registers[r[3]] = in.S32BE();
    return Bytes{'U'};
}

std::optional<Bytes> SimInterpreter::Select(std::span<const uint8_t> r) {
    if (r.size() < 5 || r[2] >= Tasks.size()) return Bytes{'X'};
    Tasks[r[2]].ProgramSelection = r[3];
    Tasks[r[2]].RecipeSelection = r[4];
    return Bytes{'U'};
}

std::optional<Bytes> SimInterpreter::QuerySelect(std::span<const uint8_t> r) const {
    if (r.size() < 3 || r[2] >= Tasks.size()) return Bytes{'X'};
    Bytes out = Echo(r, 2);
    out.push_back(0);
    out.push_back(Tasks[r[2]].ProgramSelection);
    out.push_back(Tasks[r[2]].RecipeSelection);
    return out;
}

std::optional<Bytes> SimInterpreter::TaskCommand(std::span<const uint8_t> r) {
    if (r.size() < 4) return Bytes{'X'};
    TByteReader in(r);
    in.Skip(2);
    const uint16_t mask = in.U16BE();
    if (in.Remaining() < 2 * static_cast<size_t>(std::popcount(mask))) return Bytes{'X'};
    Bytes out = Echo(r, 2);
    TByteWriter w(out);
    w.U16BE(0);
    // The controller takes each command and answers with the word it now holds; a bit
    // beyond the tasks is answered alike but kept nowhere.
    for (size_t t = 0; t < 16; ++t) {
        if (!(mask & (1u << t))) continue;
        const uint16_t word = in.U16BE();
        if (t < Tasks.size()) {
            Tasks[t].CommandWord = word;
            Obey(Tasks[t], word);
        }
        w.U16BE(word);
    }
    return out;
}

void SimInterpreter::Obey(Task& task, uint16_t word) {
    switch (word) {
        case 1:
            task.Status = static_cast<uint16_t>((task.Status | RunningBit) & ~(WaitRequestBit | WaitingBit));
            break;
        case 2: task.Status &= static_cast<uint16_t>(~(RunningBit | WaitRequestBit | WaitingBit)); break;
        case 3:
            if (task.Status & RunningBit) task.Status |= WaitRequestBit;
            break;
        default: break;
    }
}

// The information record of one task: its status word; its alarm (kind in the top 4 bits,
// code in the low 12); its step; the module number of that step; then the target, actual
// and message texts. A running task moves on a step per read; a wait request becomes
// waiting at the next read.
std::optional<Bytes> SimInterpreter::Information(std::span<const uint8_t> r) {
    if (r.size() < 4) return Bytes{'X'};
    const uint8_t index = r[3];
    if (index >= Tasks.size()) return Bytes{'X'};
    Task& task = Tasks[index];
    if (task.Status & WaitRequestBit) {
        task.Status = static_cast<uint16_t>((task.Status & ~WaitRequestBit) | WaitingBit);
    } else if ((task.Status & RunningBit) && !(task.Status & WaitingBit)) {
        task.Step = static_cast<uint16_t>((task.Step + 1) % 20);
    }
    // Steps 0..19 run the modules 1..20 of the definition table.
    const uint16_t module = static_cast<uint16_t>(task.Step + 1);
    Bytes out = Echo(r, 2);
    TByteWriter w(out);
    w.U16BE(0);
    for (uint16_t v :
         {task.Status, static_cast<uint16_t>((task.AlarmKind & 0x0F) << 12 | (task.AlarmCode & 0x0FFF)),
          task.Step, module}) {
        w.U16BE(v);
    }
    const std::string step = std::to_string(task.Step);
    for (const std::string& text : {"Target " + step, "Actual " + step, "Step " + step})
        w.FixedString(text, InformationTextLength);
    return out;
}

std::string SimInterpreter::Describe(size_t t) const {
    const Task& task = Tasks[t];
    std::string s = "task " + std::to_string(t) + " status " + std::to_string(task.Status) + " registers";
    for (int32_t v : task.Registers) s += " " + std::to_string(v);
    s += " values";
    for (uint32_t v : task.Values) s += " " + std::to_string(v);
    s += " extra " + std::to_string(task.Extra[0]) + " " + std::to_string(task.Extra[1]);
    s += " program " + std::to_string(task.ProgramSelection) + " recipe " +
         std::to_string(task.RecipeSelection);
    return s + " command " + std::to_string(task.CommandWord) + " step " + std::to_string(task.Step) +
           " alarm " + std::to_string(task.AlarmKind) + " " + std::to_string(task.AlarmCode);
}

std::optional<std::string> SimInterpreter::Command(const Words& w) {
    // interpreter tasks N | interpreter short 0|1 | interpreter register TASK REG VALUE |
    // interpreter get TASK | interpreter alarm TASK KIND CODE | interpreter status TASK WORD
    if (w.empty() || w[0] != "interpreter") return std::nullopt;
    int64_t a = 0, b = 0, c = 0;
    if (w.size() == 3 && w[1] == "tasks" && ParseNumber(w[2], a) && a >= 0 &&
        a <= static_cast<int64_t>(MaxTasks)) {
        SetTaskCount(static_cast<size_t>(a));
        return "ok";
    }
    if (w.size() == 3 && w[1] == "short" && ParseNumber(w[2], a)) {
        ShortInfo = a != 0;
        return "ok";
    }
    const auto isTask = [this](int64_t t) { return t >= 0 && t < static_cast<int64_t>(Tasks.size()); };
    if (w.size() == 5 && w[1] == "register" && ParseNumber(w[2], a) && ParseNumber(w[3], b) &&
        ParseNumber(w[4], c) && isTask(a) && b >= 0 && b < static_cast<int64_t>(RegisterCount)) {
        Tasks[static_cast<size_t>(a)].Registers[static_cast<size_t>(b)] = static_cast<int32_t>(c);
        return "ok";
    }
    if (w.size() == 3 && w[1] == "get" && ParseNumber(w[2], a) && isTask(a))
        return Describe(static_cast<size_t>(a));
    if (w.size() == 5 && w[1] == "alarm" && ParseNumber(w[2], a) && ParseNumber(w[3], b) &&
        ParseNumber(w[4], c) && isTask(a) && b >= 0 && b <= 15 && c >= 0 && c <= 0x0FFF) {
        Tasks[static_cast<size_t>(a)].AlarmKind = static_cast<uint8_t>(b);
        Tasks[static_cast<size_t>(a)].AlarmCode = static_cast<uint16_t>(c);
        return "ok";
    }
    if (w.size() == 4 && w[1] == "status" && ParseNumber(w[2], a) && ParseNumber(w[3], b) && isTask(a) &&
        b >= 0 && b <= 0xFFFF) {
        Tasks[static_cast<size_t>(a)].Status = static_cast<uint16_t>(b);
        return "ok";
    }
    return "error: usage: interpreter tasks N (0.." + std::to_string(MaxTasks) +
           ") | interpreter short 0|1 | interpreter register TASK REG VALUE | interpreter get TASK | "
           "interpreter alarm TASK KIND CODE | interpreter status TASK WORD";
}

}  // namespace ryvorn::sim
