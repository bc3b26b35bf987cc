// SPDX-License-Identifier: MIT
// A whole program written and verified (read back and compared) by the program transfer
// controller over a pty, the simulator pacing the line at 57600 baud, against the wire
// time of the same frames: the program's requests and replies framed as on the line
// (identification and the interpreter's information left out). Target: at most 1.2 times
// the wire time for each. Usage: bench_program_transfer [STEPS] (default 500 steps over
// 16 tasks).
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_support.h"
#include "device/catalogue/module_param_counts.h"
#include "device/main_thread_invoker.h"
#include "device/sbc_device.h"
#include "device/sbc_thread.h"
#include "link/dle_frame.h"
#include "link/link_factory.h"
#include "program/program_com_controller.h"
#include "program/program_transfer_documents.h"
#include "tests/program/transfer_fixtures.h"

using namespace ryvorn;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t Baud = 57600;

double WireSeconds(size_t bytes) { return static_cast<double>(bytes) * 10.0 / Baud; }

size_t Framed(std::vector<uint8_t> payload) { return dle::EncodeFrame(0, payload, true).size(); }

void PutWord(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void PutLong(std::vector<uint8_t>& b, uint32_t v) {
    PutWord(b, v >> 16);
    PutWord(b, v & 0xFFFF);
}

// The frames of writing every task: a clear, then a line each, every request answered "U".
size_t WriteBytes(const TZimraProgram& program) {
    size_t bytes = 0;
    for (int t = 0; t < program.Count(); ++t) {
        bytes += Framed({120, 85, static_cast<uint8_t>(t)}) + Framed({'U'});
        for (const TProgramStep& s : program.Task(t).Steps()) {
            std::vector<uint8_t> r{120, 82};
            PutWord(r, static_cast<uint16_t>(s.Line));
            PutWord(r, s.ModuleId);
            r.push_back(static_cast<uint8_t>(t));
            r.push_back(static_cast<uint8_t>(s.ParamCount));
            PutLong(r, s.RecipeMask);
            PutLong(r, s.OptionMask);
            for (int p = 0; p < s.ParamCount; ++p)
                PutLong(r, static_cast<uint32_t>(s.Params[static_cast<size_t>(p)]));
            bytes += Framed(r) + Framed({'U'});
        }
    }
    return bytes;
}

// The frames of reading every task back: a request per line and its reply, then the "X".
size_t ReadBytes(const TZimraProgram& program) {
    size_t bytes = 0;
    for (int t = 0; t < program.Count(); ++t) {
        const auto& steps = program.Task(t).Steps();
        for (size_t j = 0; j <= steps.size(); ++j) {
            std::vector<uint8_t> r{120, 81};
            PutWord(r, static_cast<uint32_t>(j));
            r.push_back(static_cast<uint8_t>(t));
            bytes += Framed(r);
            if (j == steps.size()) {
                bytes += Framed({'X'});
                continue;
            }
            const TProgramStep& s = steps[j];
            std::vector<uint8_t> a{120, 81};
            PutWord(a, static_cast<uint32_t>(steps.size()));
            PutWord(a, static_cast<uint16_t>(s.Line));
            PutWord(a, s.ModuleId);
            a.push_back(0);
            a.push_back(static_cast<uint8_t>(s.ParamCount));
            PutLong(a, s.RecipeMask);
            PutLong(a, s.OptionMask);
            for (size_t p = 0; p < kModuleParamCounts[s.ModuleId]; ++p)
                PutLong(a, static_cast<uint32_t>(s.Params[p]));
            bytes += Framed(a);
        }
    }
    return bytes;
}

// Runs one operation to its end; the seconds it took, or a negative value on failure.
double Run(TQueueInvoker& invoker, TProgramComController& c, const std::function<bool()>& start) {
    const auto t0 = Clock::now();
    if (!start()) return -1;
    while (!c.Finished()) {
        const auto deadline = c.NoCommunicationDeadline();
        invoker.WaitServing([&] { return c.Finished() || Clock::now() >= deadline; },
                            std::min(deadline, Clock::now() + std::chrono::minutes(10)));
        c.Tick();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!c.Succeeded()) {
        std::fprintf(stderr, "%s: %s\n", c.Message().c_str(), c.FailureReason().c_str());
        return -1;
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int total = argc > 1 ? std::max(16, std::atoi(argv[1])) : 500;
    testing::SimProcess sim({"--baud", std::to_string(Baud)}, false);
    if (!sim.Ready() || !sim.Command("interpreter tasks 16")) {
        std::fprintf(stderr, "ryvorn-sim did not start\n");
        return 1;
    }
    LinkSettings settings;
    settings.SerialPath = sim.PtyPath();
    settings.Baudrate = Baud;
    auto link = bench::OpenBenchLink(settings);
    if (!link) return 1;

    std::vector<int> steps(16, total / 16);
    for (int t = 0; t < total % 16; ++t) ++steps[static_cast<size_t>(t)];
    TZimraProgram program;
    testing::FillProgram(program, steps);

    TQueueInvoker invoker;
    TOxSbcDevice connected(link->Address(), link->Prot());
    connected.SetActive(true);
    TSbcThread worker(invoker);
    worker.SetDevice(&connected);
    worker.Pause(false);

    // Each hook ends the wait at once, as a window's would be drawn.
    const auto hooked = [](TProgramComController& c) {
        c.SetOnStateChange([](TProgramComController&) {});
        c.SetOnProgress([](TProgramComController&) {});
    };
    TProgramComController writer(worker, connected);
    hooked(writer);
    const double write = Run(invoker, writer, [&] { return writer.WriteProgram(program, 0); });
    writer.Close();
    TProgramComController reader(worker, connected);
    hooked(reader);
    const double read = Run(invoker, reader, [&] { return reader.ReadProgram(); });
    std::unique_ptr<TZimraProgram> back = reader.TakeProgram();
    reader.Close();
    worker.Stop();
    if (write < 0 || read < 0 || !back) return 1;
    std::vector<std::string> log;
    const auto c0 = Clock::now();
    const bool same =
        CompareReadWithStored(program, *back, log) && !FirstProgramDifference(program, *back, true);
    const double compare = std::chrono::duration<double>(Clock::now() - c0).count();
    if (!same) {
        std::fprintf(stderr, "the program read back differs\n");
        return 1;
    }

    const double writeWire = WireSeconds(WriteBytes(program));
    const double readWire = WireSeconds(ReadBytes(program));
    std::printf("Program of 16 tasks, %d steps, over a pty at %u baud:\n", total, Baud);
    std::printf("  write:  %.2f s, wire time %.2f s, ratio %.3f (target <= 1.2)\n", write, writeWire,
                write / writeWire);
    std::printf(
        "  verify: %.2f s (read %.2f s, compare %.3f s), wire time %.2f s, ratio %.3f (target <= 1.2)\n",
        read + compare, read, compare, readWire, (read + compare) / readWire);
    return 0;
}
