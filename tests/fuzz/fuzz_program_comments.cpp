// SPDX-License-Identifier: MIT
// A comment file's bytes laid on the steps of a version 02 task: the first byte picks
// which of a few steps have a module, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "program/program_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    if (size == 0) return 0;
    TModuleArray steps(8);
    for (size_t i = 0; i < steps.size(); ++i) steps[i].ModuleId = (data[0] >> i) & 1 ? 3 : 0;
    ApplyProgramComments({data + 1, size - 1}, steps);
    for (const auto& step : steps) {
        if (step.Comment.size() > TProgramStep::MaxComment) std::abort();
        if (step.ModuleId == 0 && !step.Comment.empty()) std::abort();
    }
    return 0;
}
