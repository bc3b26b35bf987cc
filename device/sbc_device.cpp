// SPDX-License-Identifier: MIT
#include "device/sbc_device.h"

#include "device/job_states.h"
#include "device/modules/config_module.h"
#include "device/modules/interpreter_module.h"
#include "device/modules/kest_display_module.h"
#include "device/modules/kest_image_module.h"
#include "device/modules/label_module.h"
#include "device/modules/link_module.h"
#include "device/modules/printer_module.h"
#include "device/modules/program_module.h"
#include "device/modules/recipe_module.h"
#include "device/modules/scope_module.h"
#include "device/request_flag.h"
#include "device/transfer_job.h"

namespace ryvorn {

namespace {

// The controller modules built so far; the slots of the others stay empty.
std::unique_ptr<TOxSbcModule> CreateControllerModule(TModuleSlot slot, int32_t address, TOXProt* protocol) {
    switch (slot) {
        case TModuleSlot::SysInterface: return std::make_unique<TOxSbcSysModule>(address, protocol);
        case TModuleSlot::UserInterface: return std::make_unique<TOxSbcUiModule>(address, protocol);
        case TModuleSlot::Io: return std::make_unique<TOxSbcIoModule>(address, protocol);
        case TModuleSlot::Result: return std::make_unique<TOxSbcResultModule>(address, protocol);
        case TModuleSlot::Indicator: return std::make_unique<TOxSbcIndicatorModule>(address, protocol);
        case TModuleSlot::ExtRegister: return std::make_unique<TOxSbcExtRegisterModule>(address, protocol);
        case TModuleSlot::RealTimeClock: return std::make_unique<TRtcModule>(address, protocol);
        case TModuleSlot::Weigher: return std::make_unique<TOxSbcWeigherModule>(address, protocol);
        case TModuleSlot::Label: return std::make_unique<TOxSbcLabelModule>(address, protocol);
        case TModuleSlot::Link: return std::make_unique<TOxSbcLinkModule>(address, protocol);
        case TModuleSlot::Printer: return std::make_unique<TOxSbcPrinterModule>(address, protocol);
        case TModuleSlot::Interpreter: return std::make_unique<TOxSbcInterpreterModule>(address, protocol);
        case TModuleSlot::Program: return std::make_unique<TOxSbcProgramModule>(address, protocol);
        case TModuleSlot::Recipe: return std::make_unique<TOxSbcRecipeModule>(address, protocol);
        case TModuleSlot::Scope: return std::make_unique<TOxSbcScopeModule>(address, protocol);
        case TModuleSlot::Config: return std::make_unique<TOxSbcConfigModule>(address, protocol);
        case TModuleSlot::DisplayResource: return std::make_unique<TOxKestDisplayModule>(address, protocol);
        case TModuleSlot::DisplayImage: return std::make_unique<TOxKestImageModule>(address, protocol);
        default: return nullptr;
    }
}

}  // namespace

TOxSbcDevice::TOxSbcDevice(int32_t address, TOXProt* protocol) : TOxDevice(address, protocol) {
    for (TModuleSlot slot : CreationOrder) {
        if (Module(slot)) continue;  // System, Ethernet and Encryption come with the base
        auto module = CreateControllerModule(slot, address, protocol);
        if (!module) continue;
        Controllers_[SlotIndex(slot)] = module.get();
        Install(slot, std::move(module));
    }
}

TOxSbcDevice::~TOxSbcDevice() = default;

std::string TOxSbcDevice::DeviceFamilyName() const { return "Talvrix"; }

void TOxSbcDevice::SetAddress(int32_t address) {
    const bool changed = address != Address();
    TOxDevice::SetAddress(address);
    SetIdentifyNeeded(true);
    // System still holds the values of the controller at the old address, and
    // identification skips what it knows: clear them, or the old identity is copied.
    if (changed) ResetPending_ = true;
}

void TOxSbcDevice::SetIdentifyNeeded(bool needed) {
    // Counted first, so an identification running meanwhile on the worker sees it (Identify).
    if (needed) ++IdentityResets_;
    if (needed) IdCode_ = 0;
    IdentifyNeeded_ = needed;
    if (needed) TWorkSignal::Instance().Notify();
}

void TOxSbcDevice::SetActive(bool active) {
    Active_ = active;
    if (active) TWorkSignal::Instance().Notify();
}

void TOxSbcDevice::ResetIdentity() {
    ResetPending_ = true;
    SetIdentifyNeeded(true);
}

void TOxSbcDevice::CancelAll() {
    ResetPending_ = true;
    TWorkSignal::Instance().Notify();
    for (TModuleSlot slot : CancelOrder) {
        TOxSbcModule* module = ControllerModule(slot);
        if (!module) continue;
        module->CancelRequests();
        if (TTransferJob* job = module->Job()) job->Cancel();
    }
}

void TOxSbcDevice::SetJobState(uint8_t state) {
    bool reportNow = false;
    {
        std::lock_guard lock(JobMutex_);
        // A finished or ended job leaves no watchdog behind to time out the next idle cycle.
        if (state == 0) JobWatchdog_.Start(0);
        JobState_ = state;
        reportNow = NoteJobStateChange();
    }
    if (reportNow && OnJobStateChange_) OnJobStateChange_(*this);
}

bool TOxSbcDevice::StartJob(uint8_t firstState, int32_t watchdogMilliseconds) {
    if (firstState == 0) return false;
    bool reportNow = false;
    {
        std::lock_guard lock(JobMutex_);
        if (JobState_ != 0) return false;
        JobWatchdog_.Start(watchdogMilliseconds);
        JobState_ = firstState;
        reportNow = NoteJobStateChange();
    }
    if (reportNow && OnJobStateChange_) OnJobStateChange_(*this);
    TWorkSignal::Instance().Notify();
    return true;
}

bool TOxSbcDevice::NoteJobStateChange() {
    if (std::this_thread::get_id() == ProcessThread_.load()) return true;
    // The handlers run on the worker only: the next cycle reports the change. Counted in
    // the same locked section that stored the state, so a worker that sees the new state
    // also sees that it is still to be reported, and reports it before a time-out can end
    // the job (counted after the lock, a job failing at once was reported as state 0).
    ++JobStateChangesPending_;
    TWorkSignal::Instance().Notify();
    return false;
}

unsigned TOxSbcDevice::TakePendingJobStateChanges() {
    std::lock_guard lock(JobMutex_);
    return JobStateChangesPending_.exchange(0);
}

std::chrono::steady_clock::time_point TOxSbcDevice::JobDeadline() const {
    std::lock_guard lock(JobMutex_);
    return JobWatchdog_.Deadline();
}

void TOxSbcDevice::StartJobWatchdog(int32_t milliseconds) {
    std::lock_guard lock(JobMutex_);
    JobWatchdog_.Start(milliseconds);
}

void TOxSbcDevice::StopJobWatchdog() {
    std::lock_guard lock(JobMutex_);
    JobWatchdog_.Start(0);
}

void TOxSbcDevice::ExpireJobWatchdog() {
    std::lock_guard lock(JobMutex_);
    // Only a running job can fail: a job that has ended meanwhile (on the worker) must not
    // leave an expired watchdog that times out the next idle cycle as a job of its own.
    if (JobState_ != 0) JobWatchdog_.Start(-1);
}

bool TOxSbcDevice::TakeExpiredJobWatchdog() {
    std::lock_guard lock(JobMutex_);
    if (!JobWatchdog_.Expired()) return false;
    JobWatchdog_.Start(0);
    return true;
}

void TOxSbcDevice::SetEncrypt(TEncrypt* scrambler) {
    Encrypt_ = scrambler;
    Program().SetEncrypt(scrambler);
    Recipe().SetEncrypt(scrambler);
}

void TOxSbcDevice::SetOnProgress(ProgressEvent handler) {
    OnProgress_ = std::move(handler);
    for (TOxSbcModule* module : Controllers_) {
        if (module) module->OnProgress = OnProgress_;
    }
}

bool TOxSbcDevice::Process() {
    ProcessThread_ = std::this_thread::get_id();
    const uint64_t before = Exchanges();
    for (unsigned pending = TakePendingJobStateChanges(); pending > 0; --pending) {
        if (OnJobStateChange_) OnJobStateChange_(*this);
    }
    if (TakeExpiredJobWatchdog()) {
        if (OnJobTimeout_) OnJobTimeout_(*this, 0, JobState_);
        CancelAll();
        SetJobState(0);
    }
    if (ResetPending_.exchange(false)) {
        System().ClearIdentity();
        System().MarkAlive(true);
        // A controller connected after the presence checks gave up (or a different one)
        // gets its own checks.
        Ethernet().RequestPresenceCheck();
        Encryption().RequestPresenceCheck();
        if (OnAfterBoot_) OnAfterBoot_(*this);
    }
    bool jobMoved = false;
    if (JobState_ != 0) {
        jobMoved = RunJobStep();
    } else if (IdentifyNeeded_) {
        Identify();
    } else {
        Poll();
    }
    // A job state that only started its watchdog sent nothing, yet its next state has
    // work: the worker must cycle again at once rather than wait for its next poll.
    return Exchanges() != before || jobMoved;
}

void TOxSbcDevice::Identify() {
    const uint64_t resets = IdentityResets_.load();
    UpdateBase();
    // Each value still missing ends the step for this cycle; the next cycle asks again.
    const TSystem& system = System();
    if (!system.IsAlive() || system.IdCode() == 0) return;
    IdCode_ = system.IdCode();
    if (system.SerialNumber() == 0) return;
    SerialNumber_ = system.SerialNumber();
    if (system.Version() == 0) return;
    Version_ = system.Version();
    Build_ = system.Build();
    if (OnIdentified_) {
        OnIdentified_(*this);
    } else {
        IdentifyNeeded_ = false;
    }
    // A reset from another thread while this identification ran (a new address, the
    // main thread's ResetIdentity) is not undone by it: the controller is identified again.
    if (IdentityResets_.load() != resets) {
        IdCode_ = 0;
        IdentifyNeeded_ = true;
    }
}

void TOxSbcDevice::Poll() {
    for (TModuleSlot slot : PollOrder) {
        if (TOxModule* module = Module(slot)) module->Process();
    }
}

bool TOxSbcDevice::RunJobStep() {
    const uint8_t state = JobState_;
    const TJobStateRow* row = JobStateRowOf(state);
    TOxSbcModule* owner = row ? ControllerModule(row->Slot) : nullptr;
    TTransferJob* job = owner ? owner->Job() : nullptr;
    // A state that no job serves ends the job as a failure, never as a silent success.
    const TJobStep step = job ? job->Step(state) : Fail();
    switch (step.Result) {
        case TJobStep::Outcome::Advance:
            if (step.WatchdogMs > 0) {
                StartJobWatchdog(step.WatchdogMs);
            } else {
                StopJobWatchdog();
            }
            if (step.Next == state) return false;
            SetJobState(step.Next);
            return true;
        case TJobStep::Outcome::Failed: ExpireJobWatchdog(); return true;
        case TJobStep::Outcome::Retry: break;
    }
    return false;
}

}  // namespace ryvorn
