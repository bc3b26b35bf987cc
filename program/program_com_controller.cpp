// SPDX-License-Identifier: MIT
#include "program/program_com_controller.h"

#include <exception>

#include "base/log.h"
#include "device/modules/interpreter_module.h"
#include "device/modules/program_module.h"
#include "device/modules/recipe_module.h"
#include "device/sbc_device.h"
#include "device/sbc_thread.h"
#include "program/program_document.h"
#include "program/recipe_document.h"

namespace ryvorn {

namespace {

using Clock = std::chrono::steady_clock;

// Separates the two program transfers from the two recipe transfers, so each module's update
// handler ignores replies that belong to the other kind.
bool IsProgramMode(TProgramComMode mode) {
    return mode == TProgramComMode::WriteProgram || mode == TProgramComMode::ReadProgram;
}

}  // namespace

// Only references are kept, so the thread and the connected device must outlive the controller.
TProgramComController::TProgramComController(TSbcThread& thread, const TOxSbcDevice& connected)
    : Thread_(thread), Connected_(connected) {}

// Closing first stops every hook and frees the transfer device before the members go.
TProgramComController::~TProgramComController() { Close(); }

bool TProgramComController::WriteProgram(const TZimraProgram& program, int options) {
    // Device_ is set by the first start and cleared only by Close, which also blocks Start, so
    // each controller runs a single transfer; Retry restarts that same transfer.
    if (Device_) return false;
    // Kept by pointer: the program must outlive the transfer.
    WriteProgram_ = &program;
    return Start(TProgramComMode::WriteProgram, options);
}

bool TProgramComController::ReadProgram(int options) {
    if (Device_) return false;
    // The controller owns the program it reads into; TakeProgram hands it out.
    ReadProgram_ = std::make_unique<TZimraProgram>();
    return Start(TProgramComMode::ReadProgram, options);
}

bool TProgramComController::WriteRecipe(const TZimraRecipe& recipe, int options) {
    if (Device_) return false;
    WriteRecipe_ = &recipe;
    return Start(TProgramComMode::WriteRecipe, options);
}

bool TProgramComController::ReadRecipe(TZimraRecipe& recipe, int options) {
    if (Device_) return false;
    // The caller's recipe is filled in place, one task at a time.
    ReadRecipe_ = &recipe;
    return Start(TProgramComMode::ReadRecipe, options);
}

// Every piece of transfer state is reset under the lock before the device is installed, and the
// deadline starts the no-communication clock; a closed controller refuses.
bool TProgramComController::Start(TProgramComMode mode, int options) {
    {
        std::lock_guard lock(Mutex_);
        if (Closed_) return false;
        Mode_ = mode;
        State_ = pcsIdle;
        TaskIndex_ = 0;
        StatusText_.clear();
        Progress_ = 0;
        Options_ = options;
        DeviceTasks_ = 0;
        FailureReason_.clear();
        InfoPending_ = true;
        Deadline_ = Clock::now() + NoCommunicationTime_;
    }
    Install();
    return true;
}

// Builds a private device with the connected controller's address and protocol and swaps it in as
// the worker's alternate device. It then restores the pause state the thread had before.
void TProgramComController::Install() {
    const bool wasPaused = Thread_.Paused();
    // The worker takes a new device only between cycles. A worker that will not park is
    // stuck in a request bounded by its time-outs: the second wait outlasts it.
    if (!Thread_.Pause(true)) Thread_.Pause(true);
    Device_ = std::make_unique<TOxSbcDevice>(Connected_.Address(), Connected_.Protocol());
    // The transfers are scrambled with the connected controller's passphrase.
    Device_->SetEncrypt(Connected_.Encrypt());
    Device_->SetActive(true);
    Device_->SetOnJobStateChange([this](TOxSbcDevice&) { JobStateChanged(); });
    Device_->SetOnJobTimeout([this](TOxSbcDevice&, int, uint8_t job) { JobFailed(job); });
    Device_->SetOnProgress(
        [this](TOxModule&, int percent, const std::string&) { ProgressReported(percent); });
    Device_->Interpreter().OnUpdate = [this](TOxModule&, uint8_t function) { InterpreterUpdated(function); };
    Device_->Program().OnUpdate = [this](TOxModule&, uint8_t function) { ProgramUpdated(function); };
    Device_->Recipe().OnUpdate = [this](TOxModule&, uint8_t function) { RecipeUpdated(function); };
    // A fresh device identifies the controller first; the request waits for that.
    Device_->Interpreter().InfoRequest = true;
    Thread_.SetAlternateDevice(Device_.get());
    if (!wasPaused) Thread_.Pause(false);
}

void TProgramComController::Uninstall() {
    if (!Device_) return;
    const bool wasPaused = Thread_.Paused();
    // Parked when either of the two pause attempts succeeds.
    const bool parked = Thread_.Pause(true) || Thread_.Pause(true);
    Thread_.SetAlternateDevice(nullptr);
    if (parked) {
        Device_.reset();
    } else {
        // The worker is still inside the device: leave it to it rather than free it under it.
        LogDebug("Program transfer: the worker did not park; its transfer device is left allocated");
        (void)Device_.release();
    }
    if (!wasPaused) Thread_.Pause(false);
}

void TProgramComController::Close() {
    {
        std::lock_guard lock(Mutex_);
        // Closed_ is set before uninstalling, so any update, hook or notification still in flight
        // returns early. The maximum deadline makes Tick do nothing.
        Closed_ = true;
        InfoPending_ = false;
        Deadline_ = Clock::time_point::max();
    }
    Uninstall();
}

void TProgramComController::Retry() {
    // Only a transfer stuck in an error state can be retried.
    if (!Device_ || !InErrorState()) return;
    const bool wasPaused = Thread_.Paused();
    if (!Thread_.Pause(true)) Thread_.Pause(true);
    // A job cut short by the error ends here, its watchdog with it (a failed step leaves
    // it expired), so that no late time-out of the old attempt reaches the new one.
    Device_->CancelAll();
    Device_->SetJobState(0);
    {
        std::lock_guard lock(Mutex_);
        TaskIndex_ = 0;
        // Idle again, so that the buttons that only an error enables go off while the
        // sequence restarts.
        State_ = pcsIdle;
        StatusText_.clear();
        Progress_ = 0;
        FailureReason_.clear();
        InfoPending_ = true;
        Deadline_ = Clock::now() + NoCommunicationTime_;
    }
    Device_->Interpreter().InfoRequest = true;
    // Retry runs on the main thread, so the hook is called directly.
    Notify(&TProgramComController::OnStateChange_, true);
    if (!wasPaused) Thread_.Pause(false);
}

// Polled on the main thread; it fires only after the identification deadline has passed.
void TProgramComController::Tick() { CheckNoCommunication(true); }

void TProgramComController::SetNoCommunicationTime(std::chrono::milliseconds time) {
    std::lock_guard lock(Mutex_);
    NoCommunicationTime_ = time;
}

// The maximum time point means no identification is pending.
Clock::time_point TProgramComController::NoCommunicationDeadline() const {
    std::lock_guard lock(Mutex_);
    return Deadline_;
}

void TProgramComController::SetHandOver(HandOver handOver) {
    std::lock_guard lock(Mutex_);
    HandOver_ = std::move(handOver);
}
void TProgramComController::SetOnStateChange(Hook hook) {
    std::lock_guard lock(Mutex_);
    OnStateChange_ = std::move(hook);
}
void TProgramComController::SetOnJobStateChange(Hook hook) {
    std::lock_guard lock(Mutex_);
    OnJobStateChange_ = std::move(hook);
}
void TProgramComController::SetOnProgress(Hook hook) {
    std::lock_guard lock(Mutex_);
    OnProgress_ = std::move(hook);
}

TProgramComMode TProgramComController::Mode() const {
    std::lock_guard lock(Mutex_);
    return Mode_;
}
uint8_t TProgramComController::State() const {
    std::lock_guard lock(Mutex_);
    return State_;
}
bool TProgramComController::Finished() const {
    const uint8_t state = State();
    return IsProgramComErrorState(state) || IsProgramComSuccessState(state);
}
std::string TProgramComController::Message() const {
    std::lock_guard lock(Mutex_);
    return ProgramComMessage(Mode_, State_);
}
std::string TProgramComController::StatusText() const {
    std::lock_guard lock(Mutex_);
    return StatusText_;
}
int TProgramComController::Progress() const {
    std::lock_guard lock(Mutex_);
    return Progress_;
}
int TProgramComController::TaskIndex() const {
    std::lock_guard lock(Mutex_);
    return TaskIndex_;
}
int TProgramComController::DeviceTaskCount() const {
    std::lock_guard lock(Mutex_);
    return DeviceTasks_;
}
int TProgramComController::Options() const {
    std::lock_guard lock(Mutex_);
    return Options_;
}
std::string TProgramComController::FailureReason() const {
    std::lock_guard lock(Mutex_);
    return FailureReason_;
}
bool TProgramComController::KeepsOptionMask() const {
    std::lock_guard lock(Mutex_);
    return KeepsOptionMask_;
}

// Steps or items of the current task; -1 with no document, a task beyond it, or no mode.
int TProgramComController::ModuleCount() const {
    std::lock_guard lock(Mutex_);
    const int i = TaskIndex_;
    switch (Mode_) {
        case TProgramComMode::WriteProgram:
            return WriteProgram_ && i < WriteProgram_->Count() ? WriteProgram_->Task(i).StepCount() : -1;
        case TProgramComMode::ReadProgram:
            return ReadProgram_ && i < ReadProgram_->Count() ? ReadProgram_->Task(i).StepCount() : -1;
        case TProgramComMode::WriteRecipe:
            return WriteRecipe_ && i < WriteRecipe_->Count() ? WriteRecipe_->Task(i).ItemCount() : -1;
        case TProgramComMode::ReadRecipe:
            return ReadRecipe_ && i < ReadRecipe_->Count() ? ReadRecipe_->Task(i).ItemCount() : -1;
        default: return -1;
    }
}

std::unique_ptr<TZimraProgram> TProgramComController::TakeProgram() {
    std::lock_guard lock(Mutex_);
    // Afterwards the controller holds no program, and ModuleCount in read mode returns -1.
    return std::move(ReadProgram_);
}

// The caller holds Mutex_.
void TProgramComController::SetStateLocked(uint8_t state) { State_ = state; }

void TProgramComController::EnterError(uint8_t state, std::string reason) {
    {
        // State and reason are set before the job is cancelled, so a time-out that follows finds
        // the error state and is ignored by JobFailed.
        std::lock_guard lock(Mutex_);
        SetStateLocked(state);
        FailureReason_ = std::move(reason);
    }
    // The handlers run on the worker inside the device's cycle, where ending its job is
    // safe: a failed step never advances, and the job's own time-out that may still follow
    // finds the controller in its error state and changes nothing.
    if (Device_->JobState() != 0) {
        Device_->CancelAll();
        Device_->SetJobState(0);
    }
    Notify(&TProgramComController::OnStateChange_);
}

// Returns true once for each pending identification: clearing InfoPending_ stops a second firing,
// from the main thread's Tick or from the worker's handlers. With a 5000 ms time the reason reads
// "no answer within 5000 ms".
bool TProgramComController::CheckNoCommunication(bool onMainThread) {
    {
        std::lock_guard lock(Mutex_);
        if (!InfoPending_ || Closed_ || Clock::now() < Deadline_) return false;
        InfoPending_ = false;
        Deadline_ = Clock::time_point::max();
        SetStateLocked(pcsNoCommunication);
        FailureReason_ = "no answer within " + std::to_string(NoCommunicationTime_.count()) + " ms";
        // Stops the worker from asking again once the controller is declared silent.
        if (Device_) Device_->Interpreter().InfoRequest = false;
    }
    Notify(&TProgramComController::OnStateChange_, onMainThread);
    return true;
}

void TProgramComController::InterpreterUpdated(uint8_t function) {
    // Only identification replies count; a reply that comes after the deadline has just expired is
    // dropped.
    if (function != ofInfo || CheckNoCommunication(false)) return;
    TOxSbcInterpreterModule& interpreter = Device_->Interpreter();
    const TOxModuleStatus status = interpreter.Status();
    // No reply at all is not an answer: the request stays raised and goes out again until
    // the no-communication timer decides.
    if (status == TOxModuleStatus::CommunicationError) return;
    TStep next;
    {
        std::lock_guard lock(Mutex_);
        // A reply after a time-out, Retry or Close finds nothing pending and changes nothing.
        if (!InfoPending_) return;
        InfoPending_ = false;
        Deadline_ = Clock::time_point::max();
        interpreter.InfoRequest = false;
        if (status == TOxModuleStatus::Ok) {
            DeviceTasks_ = static_cast<int>(interpreter.TaskCount());
            // A controller whose module version is at least OptionMaskVersion keeps the option
            // mask.
            KeepsOptionMask_ = interpreter.ModuleVersion() >= TSbcProgramData::OptionMaskVersion;
            next = StartModeLocked();
        } else {
            next = {TNext::Error, pcsInfoFailed, interpreter.LastFailureReason()};
        }
    }
    Perform(next);
}

// Runs under the lock after the identification and decides the first step of the mode; the read
// program is sized to the controller's task count.
TProgramComController::TStep TProgramComController::StartModeLocked() {
    // A controller without tasks takes nothing and has nothing to read.
    if (DeviceTasks_ == 0) return {TNext::Error, pcsTaskCountDiffers, "the controller reports no tasks"};
    if (DocumentExceedsDeviceLocked())
        return {TNext::Error, pcsTaskCountDiffers,
                "the document holds tasks beyond the controller's " + std::to_string(DeviceTasks_)};
    switch (Mode_) {
        case TProgramComMode::WriteProgram: return {TNext::WriteTask, 0};
        case TProgramComMode::ReadProgram:
            ReadProgram_->Clear();
            ReadProgram_->SetTaskCount(DeviceTasks_);
            return {TNext::ReadTask, 0};
        case TProgramComMode::WriteRecipe: return {TNext::WriteRecipeTask, 0};
        case TProgramComMode::ReadRecipe: {
            // The first task too is read only when it has items: a task without items
            // may hold values a program no longer asks for, which would fail the read.
            const int task = NextRecipeTaskWithItemsLocked(0);
            if (task < 0) return {TNext::Done, pcsReadSucceeded};
            return {TNext::ReadRecipeTask, task};
        }
        default: return {};
    }
}

// Only tasks that hold steps or items count: with 4 controller tasks, a document whose fifth task
// has 3 steps is refused. A program read builds its document from the controller, so it is never
// checked.
bool TProgramComController::DocumentExceedsDeviceLocked() const {
    // The tasks the controller reports are written whether or not the document holds them:
    // a task the document lacks is written empty, as an empty task of a full document is,
    // so the controller holds exactly the document's program afterwards. A document task
    // beyond the controller's, though, would be left out without a word: such a document
    // is refused before anything is written.
    switch (Mode_) {
        case TProgramComMode::WriteProgram:
            for (int t = DeviceTasks_; t < WriteProgram_->Count(); ++t)
                if (WriteProgram_->Task(t).StepCount() > 0) return true;
            return false;
        case TProgramComMode::WriteRecipe:
            for (int t = DeviceTasks_; t < WriteRecipe_->Count(); ++t)
                if (WriteRecipe_->Task(t).ItemCount() > 0) return true;
            return false;
        case TProgramComMode::ReadRecipe:
            for (int t = DeviceTasks_; t < ReadRecipe_->Count(); ++t)
                if (ReadRecipe_->Task(t).ItemCount() > 0) return true;
            return false;
        default: return false;
    }
}

// Runs outside the lock, because the task starters and notifications take Mutex_ themselves.
void TProgramComController::Perform(TStep next) {
    switch (next.Kind) {
        case TNext::Nothing: break;
        case TNext::Error: EnterError(static_cast<uint8_t>(next.Value), next.Reason); break;
        case TNext::Done: {
            {
                std::lock_guard lock(Mutex_);
                SetStateLocked(static_cast<uint8_t>(next.Value));
            }
            Notify(&TProgramComController::OnStateChange_);
            break;
        }
        case TNext::WriteTask: StartWriteTask(next.Value); break;
        case TNext::ReadTask: StartReadTask(next.Value); break;
        case TNext::WriteRecipeTask: StartWriteRecipeTask(next.Value); break;
        case TNext::ReadRecipeTask: StartReadRecipeTask(next.Value); break;
    }
}

// The task starts: its state and task index first, then the device's job (whose first
// job-state change reports here at once, on this thread).
bool TProgramComController::EnterTask(uint8_t state, int task) {
    {
        std::lock_guard lock(Mutex_);
        SetStateLocked(state);
        TaskIndex_ = task;
        Progress_ = 0;
    }
    Notify(&TProgramComController::OnStateChange_);
    // The UseFlash option picks the save and load starters over the plain write and read.
    return (Options() & UseFlash) != 0;
}

void TProgramComController::StartWriteTask(int task) {
    TSbcProgram record;
    // A task the document lacks is sent as an empty record that carries only the task number.
    if (task < WriteProgram_->Count()) record = WriteProgram_->Task(task).TransferRecord();
    record.Program = static_cast<uint8_t>(task);
    const bool flash = EnterTask(pcsWriteStarted, task);
    Device_->Program().SetProgram(std::move(record));
    const auto number = static_cast<uint8_t>(task);
    const bool started =
        flash ? Device_->StartProgramWriteSave(number, 0) : Device_->StartProgramWrite(number, true);
    if (!started) EnterError(pcsWriteFailed);
}

void TProgramComController::StartReadTask(int task) {
    const bool flash = EnterTask(pcsReadStarted, task);
    const auto number = static_cast<uint8_t>(task);
    const bool started = flash ? Device_->StartProgramLoad(number, 0) : Device_->StartProgramRead(number);
    if (!started) EnterError(pcsReadFailed);
}

void TProgramComController::StartWriteRecipeTask(int task) {
    TSbcRecipe record;
    if (task < WriteRecipe_->Count()) WriteRecipe_->Task(task).ToTransferRecord(record);
    record.Recipe = static_cast<uint8_t>(task);
    // RecipeNumber counts from 1 and the slot from 0: recipe 1 is slot 0.
    const auto slot = static_cast<uint8_t>(WriteRecipe_->RecipeNumber() - 1);
    const bool flash = EnterTask(pcsWriteStarted, task);
    Device_->Recipe().SetRecipe(std::move(record));
    const auto number = static_cast<uint8_t>(task);
    const bool started =
        flash ? Device_->StartRecipeWriteSave(number, slot) : Device_->StartRecipeWrite(number);
    if (!started) EnterError(pcsWriteFailed);
}

void TProgramComController::StartReadRecipeTask(int task) {
    const auto slot = static_cast<uint8_t>(ReadRecipe_->RecipeNumber() - 1);
    const bool flash = EnterTask(pcsReadStarted, task);
    const auto number = static_cast<uint8_t>(task);
    // Both starters empty the device's recipe record first.
    const bool started = flash ? Device_->StartRecipeLoad(number, slot) : Device_->StartRecipeRead(number);
    if (!started) EnterError(pcsReadFailed);
}

void TProgramComController::ProgramUpdated(uint8_t function) {
    TOxSbcProgramModule& module = Device_->Program();
    const bool ok = module.Status() == TOxModuleStatus::Ok;
    TStep next;
    {
        std::lock_guard lock(Mutex_);
        // Replies after an error, after Close or in a recipe mode change nothing.
        if (!IsProgramMode(Mode_) || IsProgramComErrorState(State_) || Closed_) return;
        if (function == ofWrite) {
            // A written or read task only records its state here; the next task starts when the
            // device's job returns to 0, in AdvanceLocked.
            next = ok ? TStep{TNext::Done, pcsTaskWritten} : TStep{TNext::Error, pcsWriteFailed};
        } else if (function == ofClear && !ok) {
            next = {TNext::Error, pcsWriteFailed};
        } else if (function == ofRead) {
            next = ok ? TStep{TNext::Done, pcsTaskRead} : TStep{TNext::Error, pcsReadFailed};
            if (ok && Mode_ == TProgramComMode::ReadProgram) {
                try {
                    // A read program whose steps cannot be taken over counts as a failed read.
                    ReadProgram_->Task(TaskIndex_).TakeTransferSteps(module.Snapshot());
                } catch (const std::exception&) {
                    next = {TNext::Error, pcsReadFailed};
                }
            }
        }
        // The module's reason is used only when no more specific reason was given.
        if (next.Kind == TNext::Error && next.Reason.empty()) next.Reason = module.LastFailureReason();
    }
    module.CancelRequests();
    Perform(next);
}

void TProgramComController::RecipeUpdated(uint8_t function) {
    TOxSbcRecipeModule& module = Device_->Recipe();
    const bool ok = module.Status() == TOxModuleStatus::Ok;
    TStep next;
    {
        std::lock_guard lock(Mutex_);
        if (IsProgramMode(Mode_) || IsProgramComErrorState(State_) || Closed_) return;
        if (function == ofWrite) {
            next = ok ? TStep{TNext::Done, pcsTaskWritten} : TStep{TNext::Error, pcsWriteFailed};
        } else if (function == ofRead) {
            next = {TNext::Error, pcsReadFailed};
            // Fewer (or more) values than the task has items is a failed read too.
            const TSbcRecipe record = module.Snapshot();
            if (!ok) {
                next.Reason = module.LastFailureReason();
            } else if (Mode_ == TProgramComMode::ReadRecipe) {
                TZimraRecipeTask& task = ReadRecipe_->Task(TaskIndex_);
                if (task.FromTransferValues(record)) {
                    next = {TNext::Done, pcsTaskRead};
                } else {
                    // With 3 values on task index 1 and 5 items: "the controller holds 3 values
                    // for task 2, the recipe 5"; tasks are shown counting from 1.
                    next.Reason = "the controller holds " + std::to_string(record.Values.size()) +
                                  " values for task " + std::to_string(TaskIndex_ + 1) + ", the recipe " +
                                  std::to_string(task.ItemCount());
                }
            }
        } else if (!ok) {
            next.Reason = module.LastFailureReason();
        }
    }
    module.CancelRequests();
    Perform(next);
}

void TProgramComController::JobFailed(uint8_t job) {
    bool changed = false;
    {
        std::lock_guard lock(Mutex_);
        if (Closed_) return;
        // The status text reads Failed even when an error state is already shown.
        StatusText_ = "Failed";
        // An error already shown stays: the job's time-out is its echo.
        if (!IsProgramComErrorState(State_)) {
            SetStateLocked(ProgramComJobFailureState(job));
            FailureReason_ = "no answer within the time of the device's job " + std::to_string(job);
            changed = true;
        }
    }
    if (changed) Notify(&TProgramComController::OnStateChange_);
}

void TProgramComController::JobStateChanged() {
    if (CheckNoCommunication(false)) return;
    const uint8_t job = Device_->JobState();
    TStep next;
    {
        std::lock_guard lock(Mutex_);
        if (Closed_ || IsProgramComErrorState(State_)) return;
        if (auto text = ProgramComJobText(job)) StatusText_ = *text;
        // Job state 0 means the device's job has ended, so the sequence moves on to the next task
        // or finishes.
        if (job == 0) next = AdvanceLocked();
    }
    Perform(next);
    // Raised after the next step has started, so a hook sees the new task's state.
    Notify(&TProgramComController::OnJobStateChange_);
}

TProgramComController::TStep TProgramComController::AdvanceLocked() const {
    const int i = TaskIndex_;
    switch (Mode_) {
        case TProgramComMode::WriteProgram:
        case TProgramComMode::WriteRecipe:
            if (State_ != pcsTaskWritten) return {};
            // Writes always cover every controller task, not just the document's: with 4 tasks,
            // index 3 written ends with pcsWriteSucceeded.
            if (i + 1 < DeviceTasks_)
                return {Mode_ == TProgramComMode::WriteProgram ? TNext::WriteTask : TNext::WriteRecipeTask,
                        i + 1};
            return {TNext::Done, pcsWriteSucceeded};
        case TProgramComMode::ReadProgram:
            if (State_ != pcsTaskRead) return {};
            // The read program's count was set to the controller's task count in StartModeLocked.
            if (i + 1 < ReadProgram_->Count()) return {TNext::ReadTask, i + 1};
            return {TNext::Done, pcsReadSucceeded};
        case TProgramComMode::ReadRecipe: {
            if (State_ != pcsTaskRead) return {};
            // Tasks without items have nothing to read.
            const int task = NextRecipeTaskWithItemsLocked(i + 1);
            if (task < 0) return {TNext::Done, pcsReadSucceeded};
            return {TNext::ReadRecipeTask, task};
        }
        default: return {};
    }
}

int TProgramComController::NextRecipeTaskWithItemsLocked(int from) const {
    // Bounded by both the recipe's tasks and the controller's; -1 when no later task has items.
    const int end = std::min(ReadRecipe_->Count(), DeviceTasks_);
    for (int t = from; t < end; ++t)
        if (ReadRecipe_->Task(t).ItemCount() > 0) return t;
    return -1;
}

void TProgramComController::ProgressReported(int percent) {
    {
        std::lock_guard lock(Mutex_);
        if (Closed_) return;
        Progress_ = percent;
    }
    Notify(&TProgramComController::OnProgress_);
}

void TProgramComController::Notify(Hook TProgramComController::*hook, bool onMainThread) {
    HandOver handOver;
    {
        std::lock_guard lock(Mutex_);
        // A missing hook or a closed controller posts nothing.
        if (Closed_ || !(this->*hook)) return;
        handOver = HandOver_;
    }
    // The hook is read again when the work runs, so a hook replaced or a Close in between takes
    // effect. It is called outside the lock, so it can use the getters, which take Mutex_.
    const std::function<void()> work = [this, hook] {
        Hook call;
        {
            std::lock_guard lock(Mutex_);
            if (Closed_) return;
            call = this->*hook;
        }
        if (call) call(*this);
    };
    // The main thread calls it directly; otherwise the work goes to the hand-over if one is set,
    // or else through Thread_.Synchronize.
    if (onMainThread) {
        work();
    } else if (handOver) {
        handOver(work);
    } else {
        Thread_.Synchronize(work);
    }
}

}  // namespace ryvorn
