// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "program/program_com_texts.h"

namespace ryvorn {

class TOxModule;
class TOxSbcDevice;
class TSbcThread;
class TZimraProgram;
class TZimraRecipe;

// Moves a whole program or recipe between a document and the controller, task by task.
//
// Each operation runs on a device object of the controller's own, on the connected
// device's protocol, address and scrambler, which the worker thread cycles instead of the
// connected device for the duration (live polling pauses meanwhile). The device's job
// states and the Interpreter, Program and Recipe modules' updates drive the sequence.
//
// Threads: Start, Retry, Close and Tick run on the main thread; the device's events arrive
// on the worker, which handles them here and then hands the notification hooks to the main
// thread through the worker's Synchronize (or the hand-over the caller sets), so that a
// window can draw them. The getters may be called from any thread.
class TProgramComController {
  public:
    // Options bit: also use the controller's flash (save every written task, load every
    // recipe task from flash before reading it).
    static constexpr int UseFlash = 4;
    static constexpr std::chrono::milliseconds NoCommunicationTime{5000};

    using Hook = std::function<void(TProgramComController& controller)>;
    // Runs work on the main thread and returns once it has run.
    using HandOver = std::function<void(const std::function<void()>& work)>;

    // `connected` lends its protocol, address and scrambler; it stays the worker's device.
    TProgramComController(TSbcThread& thread, const TOxSbcDevice& connected);
    // Closes a running operation.
    ~TProgramComController();
    TProgramComController(const TProgramComController&) = delete;
    TProgramComController& operator=(const TProgramComController&) = delete;

    // Starts an operation; false when one was started already (a controller serves one).
    // The documents must outlive the operation and stay unchanged meanwhile.
    bool WriteProgram(const TZimraProgram& program, int options);
    // Reads into a new document (Program()). With UseFlash each task is first loaded from
    // its flash slot 0 into the working memory (without it, the working memory is read).
    bool ReadProgram(int options = 0);
    bool WriteRecipe(const TZimraRecipe& recipe, int options);
    // Reads into the caller's recipe, whose items say how many values each task has.
    bool ReadRecipe(TZimraRecipe& recipe, int options);
    // After an error: restarts the sequence from the first task.
    void Retry();
    // Ends the operation: the device leaves the worker (which goes back to the connected
    // device) and is freed. Nothing is notified afterwards.
    void Close();
    // On the main thread, at least as often as the caller wants the no-communication time
    // honoured: the timer's expiry is checked here and on every device event.
    void Tick();

    // Tests shorten the no-communication time; set before the operation starts.
    void SetNoCommunicationTime(std::chrono::milliseconds time);
    // When the no-communication timer expires; time_point::max() while it is stopped.
    std::chrono::steady_clock::time_point NoCommunicationDeadline() const;
    // Replaces the worker's Synchronize as the way the hooks reach the main thread.
    void SetHandOver(HandOver handOver);
    void SetOnStateChange(Hook hook);
    void SetOnJobStateChange(Hook hook);
    void SetOnProgress(Hook hook);

    TProgramComMode Mode() const;
    uint8_t State() const;
    bool InErrorState() const { return IsProgramComErrorState(State()); }
    bool Succeeded() const { return IsProgramComSuccessState(State()); }
    // Ended: in its success state or in an error state.
    bool Finished() const;
    // The message line and its colour for the current state.
    std::string Message() const;
    TProgramComColour Colour() const { return ProgramComColour(State()); }
    // The device job's text, or "Failed" after a job failure.
    std::string StatusText() const;
    int Progress() const;
    int TaskIndex() const;
    // The controller's task count (0 until its interpreter answered).
    int DeviceTaskCount() const;
    // The steps of the current program task or the items of the current recipe task; -1
    // when that task does not exist.
    int ModuleCount() const;
    int Options() const;
    // The controller keeps the steps' option masks (interpreter version 257 on): a program
    // read carries them. Known once the interpreter answered.
    bool KeepsOptionMask() const;

    // Why the operation failed, as the link or the controller's reply showed it ("no reply
    // within 200 ms"); empty when nothing more is known than the state's message.
    std::string FailureReason() const;

    // The program read (ReadProgram): complete after success, partly filled after an
    // error. The caller takes it once the operation has finished.
    std::unique_ptr<TZimraProgram> TakeProgram();

  private:
    // What a handler decided to do next, done once it has let go of the lock.
    enum class TNext : uint8_t { Nothing, Error, Done, WriteTask, ReadTask, WriteRecipeTask, ReadRecipeTask };
    struct TStep {
        TStep() = default;
        TStep(TNext kind, int value, std::string reason = {})
            : Kind(kind), Value(value), Reason(std::move(reason)) {}
        TNext Kind = TNext::Nothing;
        int Value = 0;       // the state of Error and Done, the task of the others
        std::string Reason;  // of an Error
    };

    bool Start(TProgramComMode mode, int options);
    void Install();
    void Uninstall();
    void SetStateLocked(uint8_t state);
    // An error state also ends the device's job, so that a Retry finds it idle.
    void EnterError(uint8_t state, std::string reason = {});

    // Device events, on the worker.
    void InterpreterUpdated(uint8_t function);
    void ProgramUpdated(uint8_t function);
    void RecipeUpdated(uint8_t function);
    void JobFailed(uint8_t job);
    void JobStateChanged();
    void ProgressReported(int percent);
    // True when the no-communication timer expired now (state 1 set and notified).
    bool CheckNoCommunication(bool onMainThread);

    TStep StartModeLocked();
    TStep AdvanceLocked() const;
    void Perform(TStep next);
    // Sets the task's first state; true when the flash is used.
    bool EnterTask(uint8_t state, int task);
    void StartWriteTask(int task);
    void StartReadTask(int task);
    void StartWriteRecipeTask(int task);
    void StartReadRecipeTask(int task);
    // The first task from `from` on whose recipe has items; -1 when none is left.
    int NextRecipeTaskWithItemsLocked(int from) const;
    // The document's tasks beyond the controller's hold something it cannot take.
    bool DocumentExceedsDeviceLocked() const;

    // Hands a hook to the main thread (runs it at once when already there).
    void Notify(Hook TProgramComController::*hook, bool onMainThread = false);

    TSbcThread& Thread_;
    const TOxSbcDevice& Connected_;
    std::unique_ptr<TOxSbcDevice> Device_;

    mutable std::mutex Mutex_;
    TProgramComMode Mode_ = TProgramComMode::None;
    uint8_t State_ = pcsIdle;
    int TaskIndex_ = 0;
    std::string StatusText_;
    int Progress_ = 0;
    int Options_ = 0;
    int DeviceTasks_ = 0;
    bool KeepsOptionMask_ = true;
    bool InfoPending_ = false;
    std::string FailureReason_;
    std::chrono::milliseconds NoCommunicationTime_ = NoCommunicationTime;
    std::chrono::steady_clock::time_point Deadline_ = std::chrono::steady_clock::time_point::max();
    bool Closed_ = false;

    const TZimraProgram* WriteProgram_ = nullptr;
    std::unique_ptr<TZimraProgram> ReadProgram_;
    const TZimraRecipe* WriteRecipe_ = nullptr;
    TZimraRecipe* ReadRecipe_ = nullptr;

    HandOver HandOver_;
    Hook OnStateChange_;
    Hook OnJobStateChange_;
    Hook OnProgress_;
};

}  // namespace ryvorn
