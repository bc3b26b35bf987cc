// SPDX-License-Identifier: MIT
// Program writes with verify against ryvorn-sim on its pty while faults come and go: lost
// replies, delays, bad checksums, "not ready", a busy "S", an early "X" and silence in
// the middle of a transfer. Each run must end verified equal or reported failed with the
// name of the job state it failed in; none may report success while the controller holds
// a different program. Prints the counts. Usage: bench_transfer_faults [RUNS] [SEED]
// (default 200 runs).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <sstream>

#include "bench/bench_support.h"
#include "device/catalogue/module_param_counts.h"
#include "device/job_states.h"
#include "device/main_thread_invoker.h"
#include "device/modules/interpreter_module.h"
#include "device/modules/program_module.h"
#include "device/sbc_device.h"
#include "device/sbc_thread.h"
#include "link/link_factory.h"
#include "tests/support/sim_process.h"

using namespace ryvorn;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<TProgramStep> RandomProgram(std::mt19937& random) {
    std::vector<TProgramStep> lines(std::uniform_int_distribution<size_t>(1, 30)(random));
    for (size_t i = 0; i < lines.size(); ++i) {
        TProgramStep& line = lines[i];
        line.ModuleId =
            static_cast<uint16_t>(std::uniform_int_distribution<int>(0, kModuleCount - 1)(random));
        line.Line = static_cast<int16_t>(i);
        line.RecipeMask = static_cast<uint32_t>(random());
        line.OptionMask = static_cast<uint32_t>(random());
        line.ParamCount = kModuleParamCounts[line.ModuleId];
        for (int p = 0; p < line.ParamCount; ++p)
            line.Params[static_cast<size_t>(p)] = static_cast<int32_t>(random());
    }
    return lines;
}

// The program the simulator holds, from "program get": "lines K", then per line
// "STEP INSTRUCTION COUNT A B P0 P1 ...".
std::optional<std::vector<TProgramStep>> ControllerProgram(testing::SimProcess& sim, int program) {
    const auto head = sim.Query("program get " + std::to_string(program));
    size_t count = 0;
    if (!head || std::sscanf(head->c_str(), "lines %zu", &count) != 1) return std::nullopt;
    std::vector<TProgramStep> lines;
    for (size_t i = 0; i < count; ++i) {
        const auto row = sim.Process().ReadLine(std::chrono::seconds(5));
        if (!row) return std::nullopt;
        std::istringstream in(*row);
        TProgramStep line;
        long long step = 0, count = 0;
        in >> step >> line.ModuleId >> count >> line.RecipeMask >> line.OptionMask;
        line.Line = static_cast<int16_t>(step);
        line.ParamCount = static_cast<int16_t>(count);
        for (int p = 0; p < line.ParamCount && p < 32; ++p) in >> line.Params[static_cast<size_t>(p)];
        if (!in) return std::nullopt;
        lines.push_back(line);
    }
    return lines;
}

// What the comparison of a program with the controller's cares for: the comment stays
// with the tool.
bool SameProgram(const std::vector<TProgramStep>& a, const std::vector<TProgramStep>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        TProgramStep x = a[i], y = b[i];
        x.Comment.clear();
        y.Comment.clear();
        if (!(x == y)) return false;
    }
    return true;
}

const char* const FaultCommands[] = {
    "fault silence",    "fault silence 3", "fault delay 150", "fault badsum",  "fault badsum 2",
    "fault notready 3", "transfer busy",   "transfer earlyx", "transfer stop", "fault length -1",
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    std::mt19937 random(argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 2026u);
    testing::SimProcess sim({}, false);
    if (!sim.Ready()) {
        std::fprintf(stderr, "ryvorn-sim did not start\n");
        return 1;
    }
    LinkSettings settings;
    settings.SerialPath = sim.PtyPath();
    auto link = bench::OpenBenchLink(settings);
    if (!link) return 1;

    TQueueInvoker invoker;
    TOxSbcDevice device(link->Address(), link->Prot());
    std::mutex mutex;
    int failedState = -1;
    device.SetOnIdentified([](TOxSbcDevice& d) { d.SetIdentifyNeeded(false); });
    device.SetOnJobTimeout([&](TOxSbcDevice&, int, uint8_t state) {
        std::lock_guard lock(mutex);
        failedState = state;
    });
    device.SetOnJobStateChange([&](TOxSbcDevice&) { invoker.Wake(); });
    if (!device.Interpreter().Info()) {
        std::fprintf(stderr, "the interpreter does not answer\n");
        return 1;
    }
    TSbcThread worker(invoker);
    worker.SetDevice(&device);
    device.SetActive(true);
    worker.Pause(false);

    // Runs a job to its end; the state it failed in, or -1.
    const auto runJob = [&](const std::function<bool()>& start, bool stopped) {
        {
            std::lock_guard lock(mutex);
            failedState = -1;
        }
        if (!start()) return 0;
        if (stopped) {
            // Silence for a while in the middle of the transfer, then the line comes back.
            const auto back = Clock::now() + std::chrono::milliseconds(
                                                 std::uniform_int_distribution<int>(100, 1500)(random));
            invoker.WaitServing([&] { return device.JobState() == 0; }, back);
            sim.Command("transfer clear");
        }
        invoker.WaitServing([&] { return device.JobState() == 0; }, Clock::now() + std::chrono::minutes(2));
        std::lock_guard lock(mutex);
        return failedState;
    };

    std::map<std::string, int> failures;
    int verified = 0, wrongSuccess = 0, unknownTruth = 0;
    const auto started = Clock::now();
    for (int run = 0; run < runs; ++run) {
        const int program = std::uniform_int_distribution<int>(0, 3)(random);
        const std::vector<TProgramStep> lines = RandomProgram(random);
        sim.Command("clear");
        sim.Command("transfer clear");
        bool stopped = false;
        for (int f = std::uniform_int_distribution<int>(0, 2)(random); f > 0; --f) {
            std::string command =
                FaultCommands[std::uniform_int_distribution<size_t>(0, std::size(FaultCommands) - 1)(random)];
            if (command.rfind("transfer", 0) == 0) {
                command += " " + std::to_string(std::uniform_int_distribution<int>(1, 60)(random));
                stopped = stopped || command.rfind("transfer stop", 0) == 0;
            }
            sim.Command(command);
        }
        worker.Pause(true);
        device.Program().SetProgram({static_cast<uint8_t>(program), 0, lines});
        worker.Pause(false);
        int failed =
            runJob([&] { return device.StartProgramWrite(static_cast<uint8_t>(program), true); }, stopped);
        if (failed < 0) {
            failed = runJob([&] { return device.StartProgramVerify(static_cast<uint8_t>(program)); }, false);
        }
        worker.Pause(true);
        const TVerifyResult result = device.Program().VerifyResult();
        worker.Pause(false);
        sim.Command("clear");
        sim.Command("transfer clear");
        if (failed >= 0) {
            ++failures[JobStateText(static_cast<uint8_t>(failed))];
            continue;
        }
        const auto truth = ControllerProgram(sim, program);
        if (!result.Equal) {
            // A write reported good whose program the verify then found different, or a
            // verify misled by a fault: either way reported, never taken for success.
            const bool same = truth && SameProgram(*truth, lines);
            ++failures[same ? "verify: differs (a fault misled the verify)"
                            : "verify: differs (the write left a different program)"];
            continue;
        }
        if (!truth) {
            ++unknownTruth;
        } else if (!SameProgram(*truth, lines)) {
            ++wrongSuccess;
        } else {
            ++verified;
        }
    }
    worker.Stop();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("program writes with verify under faults: %d runs in %.1f s\n", runs, seconds);
    std::printf("  verified equal: %d\n", verified);
    for (const auto& [text, count] : failures)
        std::printf("  reported failed, %s: %d\n", text.c_str(), count);
    std::printf("  success with a different program in the controller: %d (must be 0)\n", wrongSuccess);
    if (unknownTruth) std::printf("  controller program not readable from the simulator: %d\n", unknownTruth);
    return wrongSuccess == 0 ? 0 : 1;
}
