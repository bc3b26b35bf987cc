// SPDX-License-Identifier: MIT
// The parsers of the Interpreter, Program and Recipe modules with arbitrary replies: every
// reading operation in turn, each frame answered with the next reply of the input, with
// and without a scrambler. Whatever arrives, an operation ends with a status of the
// operation pattern, never reads past a reply and never writes past the task table.
#include <cstddef>
#include <cstdint>

#include "device/modules/interpreter_module.h"
#include "device/modules/program_module.h"
#include "device/modules/recipe_module.h"
#include "device/sbc_device.h"
#include "link/encrypt.h"
#include "tests/fuzz/reply_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    testing::ScriptedLink& link = testing::FuzzReplies::Link();
    static TEncrypt scrambler("Sesame12");
    TOxSbcDevice device{0, link.Prot.get()};
    if (size == 0) return 0;
    // Input: a byte whose lowest bit turns the scrambler on, then replies, each a length
    // byte and its bytes (up to the end).
    if (data[0] & 1) device.SetEncrypt(&scrambler);
    testing::FuzzReplies::Load(data + 1, size - 1, 1);

    TOxSbcInterpreterModule& interpreter = device.Interpreter();
    interpreter.Info();
    interpreter.SetQueryFlags(0xFFFF);
    interpreter.Query();
    interpreter.SetSelectedTask(15);
    interpreter.QueryTask();
    interpreter.Query();
    interpreter.QuerySelect();
    interpreter.SetCommandMask(0xFFFF);
    interpreter.Command();
    interpreter.Information();
    testing::CheckStatus(interpreter, false);

    TOxSbcProgramModule& program = device.Program();
    program.Read();
    testing::CheckStatus(program, false);
    program.Verify();
    testing::CheckStatus(program, false);

    TOxSbcRecipeModule& recipe = device.Recipe();
    recipe.Read();
    testing::CheckStatus(recipe, false);
    recipe.Verify();
    testing::CheckStatus(recipe, false);
    return 0;
}
