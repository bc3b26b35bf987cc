// SPDX-License-Identifier: MIT
#include "cli/program_line_check.h"

#include <sstream>

#include "device/catalogue/module_catalogue.h"
#include "device/modules/transfer_text.h"

namespace ryvorn::cli {

namespace {

// This is the per-line test handed to ParseProgramLines. It sets error and returns false for the
// first problem it finds in the line.
bool CheckLine(const TProgramStep& line, std::string& error) {
    const TModuleInfo* module = FindModuleDefinition(line.ModuleId);
    if (!module) {
        error = "instruction " + std::to_string(line.ModuleId) + " is not in the module table";
        return false;
    }
    const std::string name = std::to_string(line.ModuleId) + " (" + std::string(module->ShortName) + ")";
    // The count must match exactly; a line with more or fewer parameters than the definition is
    // refused.
    if (line.ParamCount != module->ParamCount) {
        error = "instruction " + name + " takes " + std::to_string(module->ParamCount) +
                " parameters, the line has " + std::to_string(line.ParamCount);
        return false;
    }
    for (size_t i = 0; i < module->ParamCount; ++i) {
        const TModuleParamInfo& p = module->Params[i];
        const int32_t value = line.Params[i];
        // Bit k of the option mask makes parameter k an operand reference (a register, an
        // extended register), numbered apart from the parameter's own range.
        const bool operand = (line.OptionMask >> i) & 1u;
        // A definition whose Minimum is above its Maximum gives no range to check. With the range
        // 0..100 and a value of 150, the message ends "is 150, not 0..100".
        if (!operand && p.Minimum <= p.Maximum && (value < p.Minimum || value > p.Maximum)) {
            error = "parameter " + std::to_string(i) + " (" + std::string(p.Name) + ") of instruction " +
                    name + " is " + std::to_string(value) + ", not " + std::to_string(p.Minimum) + ".." +
                    std::to_string(p.Maximum);
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseCheckedProgramLines(const std::string& text, std::vector<TProgramStep>& lines, std::string& error) {
    return ParseProgramLines(text, lines, error, CheckLine);
}

}  // namespace ryvorn::cli
