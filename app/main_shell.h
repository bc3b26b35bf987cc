// SPDX-License-Identifier: MIT
#pragma once

// The main window's logic without widgets: it owns the link, the protocol thread, the
// three device objects, the worker and the view mediator, and drives the window through
// TMainWindowHost. The desktop window forwards its events (timer, tab changes, actions,
// posted messages) here; tests drive it with a fake host against the simulated controller.
//
// Threads: every public member runs on the main thread. The module, device and worker
// events arrive on the worker; their handlers only move request flags and copy values,
// and reach the window through the worker's Synchronize (they wait for the main thread).

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/device_view_mediator.h"
#include "app/main_window_host.h"
#include "app/report_memo.h"
#include "app/shell_texts.h"
#include "device/module_availability.h"
#include "device/module_slots.h"
#include "link/link_settings.h"
#include "views/query_pager.h"

namespace ryvorn {

class TMainConfig;
class TDirectories;
class TMainThreadInvoker;
class TOxSbcDevice;
class TSbcThread;
class TOxModule;
class TOXProt;
class TComMedium;
class TEncrypt;

// Enabled (and checked) state of the main window's actions, by their captions.
struct TActionState {
    std::string Caption;
    bool Enabled = true;
    bool Checked = false;
};

class TMainShell {
  public:
    // The serial port numbers of the controllers' USB adapters that are present now.
    using TUsbLookup = std::function<std::vector<int>()>;
    // A page's part of a module's update, on the main thread: the function code, and
    // whether the operation succeeded.
    using TPageHook = std::function<void(uint8_t function, bool ok)>;

    // How long a stop of the worker or the protocol thread waits before it gives up on
    // the thread: the grace time; each thread then allows its own bound for the request
    // still on the line.
    static constexpr auto StopGrace = std::chrono::milliseconds(1000);
    // How long a pause of the protocol thread may wait for a request on the line.
    static constexpr auto ProtocolPauseBound = std::chrono::milliseconds(5000);

    TMainShell(TMainWindowHost& host, TMainThreadInvoker& invoker, TMainConfig& config,
               TDirectories& directories);
    ~TMainShell();
    TMainShell(const TMainShell&) = delete;
    TMainShell& operator=(const TMainShell&) = delete;

    // Replaces the look-up of USB adapters (the present ports through udev); before Create.
    void SetUsbLookup(TUsbLookup lookup) { UsbLookup_ = std::move(lookup); }
    // The controllers' adapters present now, through the look-up.
    std::vector<int> UsbAdaptersPresent() const { return UsbLookup_ ? UsbLookup_() : std::vector<int>{}; }

    // Start-up after the settings were read and the directories created: USB look-up,
    // link, protocol thread, devices, mediator, module handlers, worker. projectDirectory:
    // the first command-line parameter, empty when none (reported either way).
    void Create(const std::string& projectDirectory);
    // Showing the window: views get the device, first page, and on-line unless the
    // settings say off-line; then the timer runs.
    void Show();
    // Closing: false (with the refusal text shown) when it may not close now.
    bool CanClose();
    // Saves the settings, then stops the worker and the protocol thread and frees the
    // devices and the link, in that order, every wait bounded.
    void Close();

    void Tick();             // the 300 ms timer
    void ToggleOffline();    // "Off Line"
    bool PageChanging();     // before a tab change; false refuses it
    void PageChanged();      // after a tab change, and on PostPageChange
    void DeviceIdChanged();  // on PostDeviceIdChanged
    void ForceDiscovery();
    // A page action ("I/0", "Labels", ...): shows its tab and selects it; false when the
    // action is not a page action or not enabled.
    bool PageAction(const std::string& action);

    // The link of the settings, which the "Communication" dialog shows.
    LinkSettings Link() const;
    // The "Communication" dialog accepted: stores the link (the serial address only from the
    // serial page, the IP address only from the Ethernet page) and rebuilds the link when
    // the layer, a port or the baud rate changed, or when there was none to keep.
    void ApplyLink(const LinkSettings& link);
    void UsbArrival();
    void UsbRemoval(const std::vector<int>& presentUsbPorts);

    // A line for the report memo (messages from before the window, such as the settings').
    void AddReport(const std::string& line) { Memo_.Add(line); }
    // "Load Project" (after the window asked) and "Save Project": the mediator's message.
    std::string LoadProject();
    std::string SaveProject();
    // "RY Help": the help file, or the message when it is missing.
    std::string HelpFile(std::string& missingMessage) const;

    std::vector<TActionState> ActionStates() const;
    bool Online() const;
    // Created and not yet closed: the link, the devices and the worker exist.
    bool Running() const { return Usable(); }
    TOxSbcDevice& LiveDevice();
    TSbcThread& Worker();
    TDeviceViewMediator& Mediator();
    std::string ProjectDataDirectory() const;

    // What the pages of later issues plug in. Set before Show. A page hook runs on the
    // main thread, and never once the shell has begun to close: what it refers to need
    // only outlive the shell's Close (or its destruction).
    void SetPageHook(TModuleSlot slot, TPageHook hook);
    // The front page: a controller identified shows its display, else "not connected".
    void SetFrontPanelHook(std::function<void(bool identified)> hook) { FrontPanelHook_ = std::move(hook); }
    // The configuration page: discovery when it becomes the active page on-line with a
    // controller that has a configuration tree; its communication stops when it is left,
    // before the off-line toggle and before a forced discovery.
    // The scope page as it becomes the active page (or is shown again after a device scan):
    // it reads the controller's set-up, or goes on reading the buffer of a run in progress.
    void SetScopePageHook(std::function<void()> entered) { ScopeEntered_ = std::move(entered); }
    void SetConfigPageHooks(std::function<void()> discover, std::function<void()> stop) {
        ConfigDiscover_ = std::move(discover);
        ConfigStop_ = std::move(stop);
    }
    // The files a page loads and saves by itself when "Auto load"/"Auto save" is set.
    void SetAutoFileHooks(int tag, std::function<void()> load, std::function<void()> save);

    // The state the window draws and tests look at.
    const TModuleAvailability& Availability() const { return Availability_; }
    const TDeviceStatus& StatusPanel() const { return Status_; }
    const TReportMemo& Memo() const { return Memo_; }
    TOXProt* Protocol() const { return Prot_.get(); }
    TComMedium* Medium() const { return Medium_.get(); }
    bool LinkOpen() const;
    bool ScanInProgress() const { return ScanInProgress_; }
    int Countdown() const { return Countdown_; }
    // The task the last Interpreter Query answered for, 255 when it answered for every task;
    // the registers page reads it in its refresh.
    uint8_t QueriedTask() const { return SingleTaskQuery_ ? QueriedTask_ : AllTasks; }
    static constexpr uint8_t AllTasks = 255;

  private:
    // Created and not closed: events posted before a close may still arrive after it.
    bool Usable() const { return Created_ && !ShutDown_; }
    void BuildLink();
    bool Connect();
    void PauseLink();
    void TearDown();
    // Pause, tear down, build and attach: the worker stays paused, the link closed.
    void RebuildLink();
    void ReconnectUsb();
    void SetDeviceAddresses();
    void DeviceChangedSteps();
    // Cancels every request of the controller's modules; the next page change starts afresh.
    void CancelPageRequests();
    void PauseTimer();
    void ResumeTimer();
    void UpdateStatusPanel();
    void AutoSave(int tag);
    // The configuration page's communication, when it is the active page.
    void StopConfigCommunication();
    void AutoLoad(int tag);
    bool AskResultsUpload();
    void Shutdown();

    // Hand-over from the handlers: on the main thread at once, else through the worker.
    void ToMain(const std::function<void()>& work);
    void Report(const std::string& line);
    void Dialog(TMainWindowHost::TDialogKind kind, const std::string& text, unsigned buttons);
    void ToPage(TModuleSlot slot, uint8_t function, bool ok);
    // The report line of a failed operation; true when it failed.
    bool ReportFailure(TModuleSlot slot, TOxModule& module, uint8_t function);

    void HookHandlers();
    void OnSysInterface(TOxModule& module, uint8_t function);
    void OnUserInterface(TOxModule& module, uint8_t function);
    void OnIo(TOxModule& module, uint8_t function);
    void OnIndicator(TOxModule& module, uint8_t function);
    void OnExtRegister(TOxModule& module, uint8_t function);
    void OnInterpreter(TOxModule& module, uint8_t function);
    void OnLabel(TOxModule& module, uint8_t function);
    void OnLink(TOxModule& module, uint8_t function);
    void OnResult(TOxModule& module, uint8_t function);
    void OnProgram(TOxModule& module, uint8_t function);
    void OnRecipe(TOxModule& module, uint8_t function);
    void OnPrinter(TOxModule& module, uint8_t function);
    void OnClock(TOxModule& module, uint8_t function);
    void OnScope(TOxModule& module, uint8_t function);
    void OnEncryption(TOxModule& module, uint8_t function);

    TMainWindowHost& Host_;
    TMainThreadInvoker& Invoker_;
    TMainConfig& Config_;
    TDirectories& Directories_;
    TUsbLookup UsbLookup_;

    // The link: the transport of the layer, and the protocol thread that owns the frame
    // protocol on it. The protocol thread lives as long as the devices that point at it;
    // a rebuild attaches a new frame protocol to it.
    std::unique_ptr<TComMedium> Medium_;
    std::unique_ptr<TOXProt> Prot_;
    int LinkLayer_ = -1;      // the layer the link was built for
    std::string BuildError_;  // why the settings made no link, if they did not
    std::unique_ptr<TOxSbcDevice> Live_;
    std::unique_ptr<TOxSbcDevice> Resource_;
    std::unique_ptr<TOxSbcDevice> Scan_;
    std::unique_ptr<TEncrypt> Encrypt_;
    std::unique_ptr<TSbcThread> Worker_;
    TDeviceViewMediator Mediator_;
    TReportMemo Memo_;
    TDeviceStatus Status_;
    TModuleAvailability Availability_{};

    std::atomic<int> Countdown_{10};
    std::atomic<bool> PauseRequested_{false};
    std::atomic<bool> ScanInProgress_{false};
    std::atomic<bool> DisplayResourcesPending_{false};
    std::atomic<bool> ScannedSinceConfigDiscovery_{false};
    std::atomic<int> ActiveTag_{0};  // the handlers on the worker look at it
    int LastDisplayId_ = -1;
    int PreviousTag_ = -1;
    // The page whose modules run, and for which controller: a page change that keeps both
    // (a rediscovery, a relayout) keeps what the user asked for meanwhile.
    int SwitchedTag_ = -1;
    uint16_t SwitchedId_ = 0;
    bool InPageChange_ = false;
    bool ResultsAsked_ = false;  // "Don't show me again." ticked
    bool ResultsAnswer_ = false;
    bool Created_ = false;
    bool ShutDown_ = false;

    // The worker's own bookkeeping of the paged queries.
    TBlockPager IndicatorPager_;
    TBlockPager ExtRegisterPager_;
    uint8_t InformationTask_ = 0;
    uint8_t QueriedTask_ = 0;
    bool SingleTaskQuery_ = false;
    uint32_t AnsweredSelects_ = 0;

    std::array<TPageHook, ModuleSlotCount> PageHooks_;
    std::function<void(bool)> FrontPanelHook_;
    std::function<void()> ConfigDiscover_;
    std::function<void()> ConfigStop_;
    std::function<void()> ScopeEntered_;

    std::map<int, std::pair<std::function<void()>, std::function<void()>>> AutoFiles_;
};

}  // namespace ryvorn
