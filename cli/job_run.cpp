// SPDX-License-Identifier: MIT
#include "cli/job_run.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

#include "cli/cli_context.h"
#include "cli/signalled_session.h"
#include "device/job_states.h"
#include "device/sbc_device.h"

namespace ryvorn::cli {

namespace {

// A job cannot take longer than its steps' watchdogs allow; this only guards against a
// worker that never comes back.
constexpr auto JobBound = std::chrono::minutes(30);

constexpr TModuleSlot TransferSlots[] = {TModuleSlot::Label, TModuleSlot::Link, TModuleSlot::Program,
                                         TModuleSlot::Recipe, TModuleSlot::Printer};

// What the worker reports of a job; read by this thread once the job has ended.
struct JobReport {
    std::mutex Mutex;
    bool Failed = false;
    uint8_t FailedState = 0;
    std::string LastFailure;  // the report of the last operation that did not end ok
    bool ProgressShown = false;
};

void Watch(TOxSbcDevice& device, TQueueInvoker& invoker, const std::shared_ptr<JobReport>& report) {
    for (TModuleSlot slot : TransferSlots) {
        TOxSbcModule* module = device.ControllerModule(slot);
        if (!module) continue;
        module->OnUpdate = [report](TOxModule& m, uint8_t function) {
            if (m.Status() == TOxModuleStatus::Ok) return;
            std::lock_guard lock(report->Mutex);
            report->LastFailure = m.LastFailureReport(function);
        };
    }
    device.SetOnJobTimeout([report, &invoker](TOxSbcDevice&, int, uint8_t state) {
        {
            std::lock_guard lock(report->Mutex);
            report->Failed = true;
            report->FailedState = state;
        }
        invoker.Wake();
    });
    device.SetOnJobStateChange([&invoker](TOxSbcDevice&) { invoker.Wake(); });
    if (!isatty(STDERR_FILENO)) {
        device.SetOnProgress(nullptr);
        return;
    }
    device.SetOnProgress([report, &invoker, &device](TOxModule&, int percent, const std::string&) {
        const std::string text = JobStateText(device.JobState());
        invoker.Post([report, text, percent] {
            std::fprintf(stderr, "\r%s %3d%%", text.c_str(), percent);
            std::fflush(stderr);
            std::lock_guard lock(report->Mutex);
            report->ProgressShown = true;
        });
    });
}

}  // namespace

bool RunJob(CliContext& ctx, SignalledSession& run, const std::string& command,
            const std::function<bool(TOxSbcDevice&)>& start) {
    WorkerSession& session = run.Session();
    TOxSbcDevice& device = session.Device();
    auto report = std::make_shared<JobReport>();
    // Handlers change only while the worker is parked.
    if (!session.Worker().Pause(true)) {
        ctx.Fail(command + ": the worker thread did not pause within its time; nothing was started");
        return false;
    }
    const bool started = start(device);
    // After the start, whose own requests report through handlers of their own.
    Watch(device, session.Invoker(), report);
    session.Start();
    if (!started) {
        // A start that checked something first has said what failed.
        if (ctx.ExitCode == 0) ctx.Fail(command + ": the device is busy with another job");
        return false;
    }
    const bool ended = session.WaitFor([&] { return device.JobState() == 0 || run.Stopped(); }, JobBound);
    session.Invoker().RunPending();
    std::lock_guard lock(report->Mutex);
    if (report->ProgressShown) std::fputs("\n", stderr);
    if (run.Stopped()) {
        session.Stop();
        ctx.Fail(command + ": interrupted during " + JobStateText(device.JobState()) +
                 "; the controller may hold an incomplete transfer");
        return false;
    }
    if (!ended) {
        session.Stop();
        ctx.Fail(command + ": " + JobStateText(device.JobState()) + " did not end within 30 minutes");
        return false;
    }
    if (report->Failed) {
        const std::string why =
            report->LastFailure.empty() ? "no answer within the job's time" : report->LastFailure;
        ctx.Fail(command + ": " + JobStateText(report->FailedState) + " failed: " + why);
        return false;
    }
    return true;
}

}  // namespace ryvorn::cli
