// SPDX-License-Identifier: MIT
// The parsers of the Interpreter, Program and Recipe modules with arbitrary replies: every
// reading operation in turn, each frame answered with the next reply of the input, with
// and without a scrambler. Whatever arrives, an operation ends with a status of the
// operation pattern, never reads past a reply and never writes past the task table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "device/modules/interpreter_module.h"
#include "device/modules/program_module.h"
#include "device/modules/recipe_module.h"
#include "device/sbc_device.h"
#include "link/encrypt.h"
#include "tests/device/scripted_protocol.h"

namespace {

using ryvorn::testing::Bytes;

std::mutex Mutex;
std::deque<Bytes> Replies;  // the input's replies still to hand out

std::optional<Bytes> Next(int32_t, const Bytes&) {
    std::lock_guard lock(Mutex);
    if (Replies.empty()) return std::nullopt;
    Bytes reply = Replies.front();
    Replies.pop_front();
    return reply;
}

void Check(const ryvorn::TOxModule& module) {
    using S = ryvorn::TOxModuleStatus;
    const S s = module.Status();
    if (s != S::Ok && s != S::DataError && s != S::CommunicationError && s != S::Busy) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    // One link for every input; a new device and an emptied log of what was sent for each.
    static testing::ScriptedLink link{Next};
    static TEncrypt scrambler("Sesame12");
    (void)link.Protocol->TakeRequests();
    (void)link.Protocol->TakeTimeouts();
    TOxSbcDevice device{0, link.Prot.get()};
    if (size == 0) return 0;
    // Input: a byte whose lowest bit turns the scrambler on, then replies, each a length
    // byte and its bytes (up to the end).
    if (data[0] & 1) device.SetEncrypt(&scrambler);
    {
        std::lock_guard lock(Mutex);
        Replies.clear();
        for (size_t i = 1; i < size;) {
            const size_t length = std::min<size_t>(data[i], size - i - 1);
            Replies.emplace_back(data + i + 1, data + i + 1 + length);
            i += 1 + length;
        }
    }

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
    Check(interpreter);

    TOxSbcProgramModule& program = device.Program();
    program.Read();
    Check(program);
    program.Verify();
    Check(program);

    TOxSbcRecipeModule& recipe = device.Recipe();
    recipe.Read();
    Check(recipe);
    recipe.Verify();
    Check(recipe);
    return 0;
}
