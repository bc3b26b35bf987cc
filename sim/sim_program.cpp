// SPDX-License-Identifier: MIT
#include "sim/sim_program.h"

#include "device/catalogue/module_param_counts.h"
#include "sim/sim_encryption.h"
#include "sim/sim_interpreter.h"

namespace ryvorn::sim {

namespace {

// From this module version on a line read carries its B value.
constexpr uint16_t VersionWithB = 257;
// step, instruction, program, parameter count, A, B after the header.
constexpr size_t WriteHead = 2 + 2 + 2 + 1 + 1 + 4 + 4;

std::string Describe(const SimProgram::Program& program) {
    std::string s = "lines " + std::to_string(program.size());
    for (const auto& line : program) {
        s += "\n" + std::to_string(line.Step) + " " + std::to_string(line.Instruction) + " " +
             std::to_string(line.ParamCount) + " " + std::to_string(line.A) + " " + std::to_string(line.B);
        for (size_t i = 0; i < line.ParamCount; ++i) s += " " + std::to_string(line.Params[i]);
    }
    return s;
}

}  // namespace

std::optional<Bytes> SimProgram::Serve(std::span<const uint8_t> r) {
    if (r.size() < 3) return Bytes{'X'};
    Bytes reply;
    switch (r[1]) {
        case 81: reply = Read(r); break;
        case 82: {
            // Only the write travels scrambled; the tool's read, load, save and clear do not.
            Bytes plain(r.begin(), r.end());
            Encryption_.Scramble(plain);
            reply = Write(plain);
            break;
        }
        case 83:
        case 84:
            if (r.size() < 4) return Bytes{'X'};
            if (r[1] == 83)
                Programs.Load(r[2], r[3]);
            else
                Programs.Save(r[2], r[3]);
            return Bytes{'U'};
        default: Programs.Clear(r[2]); return Bytes{'U'};
    }
    if (reply.size() > 2) Encryption_.Scramble(reply);
    return reply;
}

Bytes SimProgram::Read(std::span<const uint8_t> r) {
    if (r.size() < 5) return Bytes{'X'};
    TByteReader in(r);
    in.Skip(2);
    const uint16_t index = in.U16BE();
    const Program& program = Programs.Working(in.U8());
    if (index >= program.size()) return Bytes{'X'};
    const Line& line = program[index];
    Bytes out = Echo(r, 2);
    TByteWriter w(out);
    w.U16BE(static_cast<uint16_t>(program.size()));
    w.U16BE(line.Step);
    w.U16BE(line.Instruction);
    w.U8(0);
    w.U8(line.ParamCount);
    w.U32BE(line.A);
    if (Interpreter_.VersionSeen() >= VersionWithB) w.U32BE(line.B);
    // The tool takes the number of parameters from the instruction, not from the line.
    for (size_t i = 0; i < kModuleParamCounts[line.Instruction]; ++i) w.S32BE(line.Params[i]);
    return out;
}

Bytes SimProgram::Write(std::span<const uint8_t> r) {
    if (r.size() < WriteHead) return Bytes{'X'};
    TByteReader in(r);
    in.Skip(2);
    Line line;
    line.Step = in.U16BE();
    line.Instruction = in.U16BE();
    const uint8_t number = in.U8();
    line.ParamCount = in.U8();
    line.A = in.U32BE();
    line.B = in.U32BE();
    if (line.Instruction >= kModuleCount || line.ParamCount > MaxParams ||
        in.Remaining() != 4u * line.ParamCount) {
        return Bytes{'X'};
    }
    for (size_t i = 0; i < line.ParamCount; ++i) line.Params[i] = in.S32BE();
    // The step is the line's place in the program; a gap fills with empty lines.
    Program& program = Programs.Working(number);
    if (program.size() <= line.Step) program.resize(line.Step + 1u);
    program[line.Step] = line;
    return Bytes{'U'};
}

std::optional<std::string> SimProgram::Command(const Words& w) {
    // program get N | program flash N SECOND | program clear N | program set N INDEX PARAM VALUE
    if (w.empty() || w[0] != "program") return std::nullopt;
    int64_t n = 0, second = 0;
    const auto isByte = [](int64_t v) { return v >= 0 && v <= 255; };
    if (w.size() == 6 && w[1] == "set") return SetParam(w);
    if (w.size() >= 3 && ParseNumber(w[2], n) && isByte(n)) {
        const auto number = static_cast<uint8_t>(n);
        if (w.size() == 3 && w[1] == "get") return Describe(Programs.Working(number));
        if (w.size() == 3 && w[1] == "clear") {
            Programs.Clear(number);
            return "ok";
        }
        if (w.size() == 4 && w[1] == "flash" && ParseNumber(w[3], second) && isByte(second)) {
            const Program* slot = Programs.Flash(number, static_cast<uint8_t>(second));
            return Describe(slot ? *slot : Program{});
        }
    }
    return "error: usage: program get N | program flash N SECOND | program clear N | "
           "program set N INDEX PARAM VALUE";
}

std::string SimProgram::SetParam(const Words& w) {
    // A parameter of a line changed behind the tool's back: a verify must notice it.
    int64_t n = 0, index = 0, param = 0, value = 0;
    if (!ParseNumber(w[2], n) || !ParseNumber(w[3], index) || !ParseNumber(w[4], param) ||
        !ParseNumber(w[5], value) || n < 0 || n > 255 || param < 0 ||
        param >= static_cast<int64_t>(MaxParams) || value < INT32_MIN || value > INT32_MAX) {
        return "error: usage: program set N INDEX PARAM VALUE (PARAM from 0)";
    }
    Program& program = Programs.Working(static_cast<uint8_t>(n));
    if (index < 0 || index >= static_cast<int64_t>(program.size()))
        return "error: program " + std::to_string(n) + " has no line " + std::to_string(index);
    program[static_cast<size_t>(index)].Params[static_cast<size_t>(param)] = static_cast<int32_t>(value);
    return "ok";
}

}  // namespace ryvorn::sim
