// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/timeout.h"
#include "device/modules/ext_register_module.h"
#include "device/modules/indicator_module.h"
#include "device/modules/io_module.h"
#include "device/modules/result_module.h"
#include "device/modules/rtc_module.h"
#include "device/modules/system_interface_module.h"
#include "device/modules/user_interface_module.h"
#include "device/modules/weigher_module.h"
#include "device/ox_device.h"

namespace ryvorn {

class TEncrypt;
class TOxSbcInterpreterModule;
class TOxSbcLabelModule;
class TOxSbcLinkModule;
class TOxSbcPrinterModule;
class TOxKestDisplayModule;
class TOxKestImageModule;
class TOxSbcProgramModule;
class TOxSbcRecipeModule;

// The controller as every view works with it: its modules, its identification, the
// job state of multi-step transfers and the events the main window listens to.
//
// Process is the body of the worker's cycle and runs on one thread at a time. The main
// thread may meanwhile raise request flags, set Active, IdentifyNeeded and ResetPending,
// start jobs and read the identity; all of these are atomic. Address changes and event
// handlers are set while the worker is paused. Events are raised on the thread that
// runs Process; OnJobStateChange of a state set elsewhere waits for its next cycle.
class TOxSbcDevice : public TOxDevice {
  public:
    using DeviceEvent = std::function<void(TOxSbcDevice& device)>;
    using JobTimeoutEvent = std::function<void(TOxSbcDevice& sender, int code, uint8_t jobState)>;
    using ProgressEvent = TOxSbcModule::ProgressHandler;

    // Creates every module in creation order; IdentifyNeeded and ResetPending set,
    // JobState 0, not Active.
    TOxSbcDevice(int32_t address, TOXProt* protocol);
    ~TOxSbcDevice() override;

    // The family this device class stands for: always "Talvrix".
    virtual std::string DeviceFamilyName() const;
    // Also repeats the identification; a different address clears the identity too, so
    // that the previous controller's values are never taken for the new one's.
    void SetAddress(int32_t address) override;
    // Stops all polling: every controller module's requests are cleared (in cancel
    // order) and the next cycle clears the identity.
    virtual void CancelAll();

    // One worker cycle: (1) an expired job watchdog raises OnJobTimeout, cancels all and
    // ends the job; (2) a pending reset clears the identity and raises OnAfterBoot; (3)
    // with no job, identify while needed, else poll every module in poll order; (4) with
    // a job, its current step. True when a request went on the line or the job moved on;
    // a cycle that did neither returns at once, and the worker may then wait for a flag or its poll timer
    // instead of cycling again.
    bool Process();

    // The identity, copied from System once it is complete; 0 until then.
    uint16_t IdCode() const { return IdCode_; }
    uint32_t SerialNumber() const { return SerialNumber_; }
    uint16_t Version() const { return Version_; }
    uint8_t Build() const { return Build_; }

    bool IdentifyNeeded() const { return IdentifyNeeded_; }
    // Setting it also clears IdCode. The OnIdentified handler clears it once it has
    // taken the identification.
    void SetIdentifyNeeded(bool needed);
    bool ResetPending() const { return ResetPending_; }
    // Forget everything about the controller: the next cycles clear the identity and
    // identify again (a reconnect, a controller that may have been exchanged).
    void ResetIdentity();
    bool Active() const { return Active_; }
    // Activating wakes a worker that waits for a device to serve.
    void SetActive(bool active);

    uint8_t JobState() const { return JobState_; }
    // Stores the state (0 also stops the watchdog) and raises OnJobStateChange. The
    // event comes on the thread that runs Process: set elsewhere (the main thread), it
    // is raised by the next cycle.
    void SetJobState(uint8_t state);
    // A job starter's last step, after it stored the job's parameters: starts the
    // watchdog and then publishes the first state, only when no job runs, so a worker
    // that sees the job also sees its deadline. Only one thread (the main thread) starts
    // jobs, so "JobState is 0" seen before storing the parameters still holds here.
    bool StartJob(uint8_t firstState, int32_t watchdogMilliseconds);
    void StartJobWatchdog(int32_t milliseconds);
    void StopJobWatchdog();
    // Makes the next cycle time the job out (a step that answered with a bad status).
    void ExpireJobWatchdog();
    // When the job watchdog expires; time_point::max() while it is not running. The
    // worker sleeps no longer than this, so a job that sends nothing still times out.
    std::chrono::steady_clock::time_point JobDeadline() const;

    // Job starters, called on the main thread. Each stores its parameters in its module's
    // job and publishes the job's first state; false, with nothing changed, while another
    // job runs. The job runs on the worker from its next cycle; OnJobStateChange follows
    // it and OnJobTimeout reports its failure.
    bool StartLabelRead();
    bool StartLabelWrite();
    bool StartLabelLoad();
    bool StartLabelWriteSave();
    bool StartLinkRead();
    bool StartLinkWrite();
    bool StartLinkLoad();
    bool StartLinkWriteSave();
    // Reads the program (task) into the program transfer record.
    bool StartProgramRead(uint8_t program);
    // Writes the lines of the program transfer record as the program (task).
    bool StartProgramWrite(uint8_t program, bool clearFirst);
    // Clears the program, writes it and saves it to the flash slot `second`.
    bool StartProgramWriteSave(uint8_t program, uint8_t second);
    // Loads the program from flash slot `second` into working memory, then reads it.
    bool StartProgramLoad(uint8_t program, uint8_t second);
    // Compares the program in the controller with the transfer record's lines.
    bool StartProgramVerify(uint8_t program);
    bool StartRecipeRead(uint8_t recipe);
    bool StartRecipeWrite(uint8_t recipe);
    bool StartRecipeLoad(uint8_t recipe, uint8_t second);
    bool StartRecipeWriteSave(uint8_t recipe, uint8_t second);
    bool StartRecipeVerify(uint8_t recipe);
    bool StartPrinterRead();
    bool StartPrinterWrite();
    bool StartPrinterLoad();
    bool StartPrinterWriteSave();

    // The payload scrambler of program and recipe transfers, owned by the caller; the
    // Program and Recipe modules take it too. Set while the worker is paused.
    void SetEncrypt(TEncrypt* scrambler);
    TEncrypt* Encrypt() const { return Encrypt_; }

    // OnProgress goes to every module that reports progress.
    void SetOnProgress(ProgressEvent handler);
    void SetOnJobTimeout(JobTimeoutEvent handler) { OnJobTimeout_ = std::move(handler); }
    void SetOnIdentified(DeviceEvent handler) { OnIdentified_ = std::move(handler); }
    void SetOnJobStateChange(DeviceEvent handler) { OnJobStateChange_ = std::move(handler); }
    void SetOnAfterBoot(DeviceEvent handler) { OnAfterBoot_ = std::move(handler); }

    // A controller module (interface 120 and the display, scope, weigher, clock and
    // config modules), nullptr while its slot is empty.
    TOxSbcModule* ControllerModule(TModuleSlot slot) const { return Controllers_[SlotIndex(slot)]; }
    // The data modules, which every device has.
    TOxSbcSysModule& SysInterface() const { return Typed<TOxSbcSysModule>(TModuleSlot::SysInterface); }
    TOxSbcUiModule& UserInterface() const { return Typed<TOxSbcUiModule>(TModuleSlot::UserInterface); }
    TOxSbcIoModule& Io() const { return Typed<TOxSbcIoModule>(TModuleSlot::Io); }
    TOxSbcResultModule& Result() const { return Typed<TOxSbcResultModule>(TModuleSlot::Result); }
    TOxSbcIndicatorModule& Indicator() const { return Typed<TOxSbcIndicatorModule>(TModuleSlot::Indicator); }
    TOxSbcExtRegisterModule& ExtRegister() const {
        return Typed<TOxSbcExtRegisterModule>(TModuleSlot::ExtRegister);
    }
    TRtcModule& RealTimeClock() const { return Typed<TRtcModule>(TModuleSlot::RealTimeClock); }
    TOxSbcWeigherModule& Weigher() const { return Typed<TOxSbcWeigherModule>(TModuleSlot::Weigher); }
    // The transfer modules (defined with each module).
    TOxSbcInterpreterModule& Interpreter() const;
    TOxSbcProgramModule& Program() const;
    TOxSbcRecipeModule& Recipe() const;
    TOxSbcLabelModule& Label() const;
    TOxSbcLinkModule& Link() const;
    TOxSbcPrinterModule& Printer() const;
    // The display modules of the Kest family.
    TOxKestDisplayModule& KestDisplay() const;
    TOxKestImageModule& KestImage() const;
    // Names collected by program jobs.
    std::vector<std::string>& NameList() { return NameList_; }

  private:
    // The constructor creates the module of each data slot, of exactly its class.
    template <class Module>
    Module& Typed(TModuleSlot slot) const {
        return static_cast<Module&>(*ControllerModule(slot));
    }
    void Identify();
    void Poll();
    // True when the job moved on (to another state, or to its end).
    bool RunJobStep();
    // True (and the watchdog stopped) when it has expired.
    bool TakeExpiredJobWatchdog();
    // With JobMutex_ held, after the job state changed: true when the caller is the worker
    // and reports the change at once, otherwise it is counted for the next cycle.
    bool NoteJobStateChange();
    unsigned TakePendingJobStateChanges();

    std::array<TOxSbcModule*, ModuleSlotCount> Controllers_{};
    std::atomic<uint8_t> JobState_{0};
    // The watchdog and the state's changes: started by job starters, checked by the worker.
    mutable std::mutex JobMutex_;
    // Changes made off the worker that its next cycle still has to report, one event each:
    // a job started and ended between two cycles is two changes, not one.
    std::atomic<unsigned> JobStateChangesPending_{0};
    std::atomic<std::thread::id> ProcessThread_{};  // the thread that runs Process
    TTimeout JobWatchdog_;
    std::atomic<bool> IdentifyNeeded_{true};
    std::atomic<uint64_t> IdentityResets_{0};  // requests for a new identification so far
    std::atomic<bool> ResetPending_{true};
    std::atomic<bool> Active_{false};
    std::atomic<uint32_t> SerialNumber_{0};
    std::atomic<uint16_t> IdCode_{0};
    std::atomic<uint16_t> Version_{0};
    std::atomic<uint8_t> Build_{0};
    TEncrypt* Encrypt_ = nullptr;
    std::vector<std::string> NameList_;

    ProgressEvent OnProgress_;
    JobTimeoutEvent OnJobTimeout_;
    DeviceEvent OnIdentified_;
    DeviceEvent OnJobStateChange_;
    DeviceEvent OnAfterBoot_;
};

}  // namespace ryvorn
