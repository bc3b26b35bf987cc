// SPDX-License-Identifier: MIT
#include "app/main_shell.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "app/directories.h"
#include "app/main_config.h"
#include "app/page_table.h"
#include "base/log.h"
#include "device/main_thread_invoker.h"
#include "device/modules/interpreter_module.h"
#include "device/modules/result_module.h"
#include "device/sbc_device.h"
#include "device/sbc_thread.h"
#include "link/encrypt.h"
#include "link/link_factory.h"
#include "link/ox_prot.h"
#include "link/serial_port_map.h"
#include "link/serial_port_source.h"
#include "link/usb_discover.h"

namespace ryvorn {

namespace {

constexpr int LayerSerial = 0, LayerUdp = 1, LayerUsb = 2;

std::vector<int> PresentUsbAdapters() {
    TUsbDiscover discover(MakeUdevPortSource(), SerialPortMap::FromEnvironment());
    try {
        discover.Discover();
    } catch (const TUsbDiscoverError& e) {
        LogDebug(std::string("USB look-up: ") + e.what());
    }
    std::vector<int> ports;
    for (int i = 0; i < discover.Devices().Count(); ++i) ports.push_back(discover.Devices().Item(i).Port);
    return ports;
}

const char* LinkName(int layer) {
    switch (layer) {
        case LayerSerial: return "Comport";
        case LayerUdp: return "UDP";
        case LayerUsb: return "USB";
        default: return "Link";
    }
}

}  // namespace

TMainShell::TMainShell(TMainWindowHost& host, TMainThreadInvoker& invoker, TMainConfig& config,
                       TDirectories& directories)
    : Host_(host),
      Invoker_(invoker),
      Config_(config),
      Directories_(directories),
      UsbLookup_(PresentUsbAdapters),
      Memo_(host) {}

TMainShell::~TMainShell() { Shutdown(); }

// ---- start-up ------------------------------------------------------------------

void TMainShell::Create(const std::string& projectDirectory) {
    if (Created_) return;
    Created_ = true;
    if (!projectDirectory.empty()) {
        if (Directories_.SetProjectDirectory(projectDirectory)) {
            Memo_.Add("Set project directory " + Directories_.ProjectDirectory() + ".");
        } else {
            Memo_.Add("Can not find Project directory " + projectDirectory + "/.");
        }
    }
    // A controller's USB adapter plugged in decides the layer.
    const std::vector<int> usb = UsbLookup_ ? UsbLookup_() : std::vector<int>{};
    if (!usb.empty()) {
        Config_.Protocol().SetCommunicationLayer(LayerUsb);
        Config_.Protocol().UsbSettings().SetUsbPort(usb.front());
    }

    // The protocol thread starts without a frame protocol; BuildLink attaches the layer's.
    Prot_ = std::make_unique<TOXProt>(nullptr);
    BuildLink();

    const int32_t address = Config_.DeviceAddress();
    Live_ = std::make_unique<TOxSbcDevice>(address, Prot_.get());
    Resource_ = std::make_unique<TOxSbcDevice>(address, Prot_.get());
    Scan_ = std::make_unique<TOxSbcDevice>(address, Prot_.get());

    const auto progress = [this](TOxModule&, int percent, const std::string& text) {
        ToMain([this, percent, text] {
            Host_.SetProgress(percent);
            Host_.SetStatusText(2, ProgressPanelText(percent));
            if (!text.empty()) Memo_.AddProgress(text, ProgressMemoText(text, percent));
        });
    };
    Live_->SetOnProgress(progress);
    Resource_->SetOnProgress(progress);
    Live_->SetOnJobTimeout([this](TOxSbcDevice&, int, uint8_t state) {
        Dialog(TMainWindowHost::TDialogKind::Warning, JobTimeoutText(state), TMainWindowHost::Cancel);
    });
    Live_->SetOnIdentified([this](TOxSbcDevice& device) {
        device.SetIdentifyNeeded(false);
        ToMain([this] {
            Host_.SetCaption(DeviceTitle(*Live_, Directories_.ProjectDirectory()));
            Host_.UpdateActions();
        });
    });
    Live_->SetOnAfterBoot([this](TOxSbcDevice&) {
        if (!PauseRequested_) ToMain([this] { Host_.Relayout(); });
    });

    Mediator_.SetReportHook([this](const std::string& line) { AddReport(line); });
    Mediator_.SetDevice(Live_.get());
    Mediator_.SetDataDirectory(ProjectDataDirectory());

    HookHandlers();
    // Eight spaces leave program and recipe payloads unscrambled.
    Encrypt_ = std::make_unique<TEncrypt>("        ");
    Live_->SetEncrypt(Encrypt_.get());

    Worker_ = std::make_unique<TSbcThread>(Invoker_);
    Worker_->SetDevice(Live_.get());
    Worker_->SetOnBeforeDeviceScan([this](TSbcThread& worker) {
        ScanInProgress_ = true;
        Scan_->SetAddress(Live_->Address());
        worker.SetDiscoveryDevice(Scan_.get());
        PauseTimer();
    });
    Worker_->SetOnAfterDeviceScan([this](TSbcThread&, const TModuleAvailability& table) {
        Availability_ = table;
        ScannedSinceConfigDiscovery_ = true;
        const bool wasScanning = ScanInProgress_.exchange(false);
        ResumeTimer();
        if (table[avFrontPanel]) DisplayResourcesPending_ = true;
        if (table[avTasks]) Live_->Interpreter().InfoRequest = true;
        if (wasScanning) {
            for (const TPageAction& action : PageActions()) {
                Host_.SetPageVisible(action.Tag, AnyEntry(table, action.ShownBy));
            }
        }
        Host_.UpdateActions();
        Host_.PostPageChange();
    });
    Worker_->SetOnDeviceFound([this](TSbcThread&) { Host_.PostDeviceIdChanged(); });

    Status_.Layer = Config_.Protocol().CommunicationLayer();
    Status_.Address = address;
    Status_.Online = false;
    UpdateStatusPanel();

    for (const TPageRow& page : PageTable()) Host_.SetPageVisible(page.Tag, false);
    Host_.SelectPage(ptFront);
    Host_.SetCaption(DesignCaption);
}

void TMainShell::Show() {
    if (!Usable()) return;
    Mediator_.SetDevice(Live_.get());
    Host_.SelectPage(ptFront);
    ActiveTag_ = ptFront;
    UpdateStatusPanel();
    if (!Config_.Application().CommunicationOffline()) {
        // The toggle turns it back: on-line, connected.
        Config_.Application().SetCommunicationOffline(true);
        ToggleOffline();
    } else {
        Mediator_.SetOnline(false);
        Host_.SetOfflineAction("Off-Line ", true, true);
    }
    Live_->SetActive(true);
    if (Directories_.FirstRun()) {
        for (const std::string& failed : Directories_.CopyFirstRunFiles(Config_)) Memo_.Add(failed);
    }
    Host_.UpdateActions();
    Host_.StartTimer();
}

// ---- the link ------------------------------------------------------------------

void TMainShell::BuildLink() {
    const LinkSettings& link = Config_.Link();
    TLinkParts parts;
    // Settings that make no link (an IPv4 address that is none) leave the thread without a
    // protocol; Connect says why.
    ryvorn::BuildLink(link, parts, BuildError_, [this](const std::string& message) {
        Invoker_.Post([this, message] { Memo_.Add(message); });
    });
    // The thread was stopped (or never ran): the previous protocol comes back, closed,
    // and goes before its transport.
    if (!Prot_->ReplaceProtocol(parts.Protocol)) {
        Memo_.Add("The link could not be rebuilt: the protocol thread did not stop");
        return;
    }
    parts.Protocol.reset();
    Medium_ = std::move(parts.Medium);
    LinkLayer_ = static_cast<int>(link.Type);
    SetLinkTimeouts(*Prot_, link);
}

void TMainShell::SetDeviceAddresses() {
    const int32_t address = Config_.DeviceAddress();
    Status_.Address = address;
    for (TOxSbcDevice* device : {Live_.get(), Resource_.get(), Scan_.get()}) {
        if (device->Address() != address) device->SetAddress(address);
    }
}

bool TMainShell::Connect() {
    // The worker is paused (or has never run): addresses may change.
    SetDeviceAddresses();
    Live_->ResetIdentity();
    // The link was built from the settings as they are now; its ports and time-outs are
    // put back all the same, as a tool that shared it may have left others.
    const int layer = LinkLayer_;
    if (Medium_) SetLinkPorts(*Medium_, Config_.Link());
    SetLinkTimeouts(*Prot_, Config_.Link());
    TBaseProtocol* protocol = Prot_->Protocol();
    if (protocol && !protocol->IsOpen()) protocol->Open();
    const bool open = protocol && protocol->IsOpen();
    if (open) {
        if (!Prot_->Running()) Prot_->Start();
        if (Prot_->Paused()) Prot_->Pause(false);
        Worker_->Pause(false);
        Host_.SetStatusText(1, std::string(LinkName(layer)) + " open");
    } else {
        Host_.SetStatusText(1, std::string(LinkName(layer)) + " open error");
        const std::string why = !protocol ? BuildError_ : Medium_ ? Medium_->LastOpenError() : std::string();
        if (!why.empty()) Memo_.Add(std::string(LinkName(layer)) + " open error: " + why);
    }
    Status_.Online = Online();
    Status_.Error = !open;
    UpdateStatusPanel();
    return open;
}

void TMainShell::PauseLink() {
    if (!Worker_->Pause(true)) LogDebug("main window: the worker did not pause within its watchdog");
    if (Prot_->Running() && !Prot_->Pause(true, ProtocolPauseBound)) {
        LogDebug("main window: the protocol thread did not pause");
    }
    if (TBaseProtocol* protocol = Prot_->Protocol()) protocol->Close();
}

void TMainShell::TearDown() {
    if (!Prot_->Stop(StopGrace)) LogDebug("main window: the protocol thread did not stop");
}

void TMainShell::RebuildLink() {
    PauseLink();
    TearDown();
    BuildLink();
}

bool TMainShell::LinkOpen() const { return Prot_ && Prot_->LinkOpen(); }

bool TMainShell::Online() const { return !Config_.Application().CommunicationOffline(); }

// ---- off-line, device changes, the timer ---------------------------------------------

void TMainShell::PauseTimer() {
    // The timer ticks on the main thread, so no tick is running while this code runs:
    // stopping it is the whole handshake.
    PauseRequested_ = true;
    Host_.StopTimer();
}

void TMainShell::ResumeTimer() {
    PauseRequested_ = false;
    Host_.StartTimer();
}

void TMainShell::ToggleOffline() {
    if (!Usable() || (ScanInProgress_ && ActiveTag_ == ptConfig)) return;
    Host_.SetOfflineAction(Online() ? "On-Line " : "Off-Line ", !Online(), false);
    PauseTimer();
    StopConfigCommunication();
    const bool offline = !Config_.Application().CommunicationOffline();
    Config_.Application().SetCommunicationOffline(offline);
    if (offline) {
        PauseLink();
        // After the pause: the worker's last cycle may still have restarted it.
        Countdown_ = 0;
        Status_.Online = false;
        Status_.Error = false;
        Host_.SetStatusText(3, "");
    } else {
        Countdown_ = 10;
        Connect();
        DeviceChangedSteps();
    }
    UpdateStatusPanel();
    Mediator_.SetOnline(!offline);
    Host_.SetOfflineAction(offline ? "Off-Line " : "On-Line ", offline, true);
    Host_.UpdateActions();
    ResumeTimer();
}

void TMainShell::DeviceChangedSteps() {
    // Connect has given the devices their address and made them identify afresh.
    LastDisplayId_ = -1;
    CancelPageRequests();
    AutoSave(ActiveTag_);
    Mediator_.SetDataDirectory(ProjectDataDirectory());
    AutoLoad(ActiveTag_);
    Worker_->RequestDiscovery(true);
}

void TMainShell::DeviceIdChanged() {
    if (!Usable()) return;
    if (Live_->IdCode() != 0) {
        ForceDiscovery();
    } else {
        Host_.SelectPage(ptFront);
    }
}

void TMainShell::ForceDiscovery() {
    if (!Usable()) return;
    StopConfigCommunication();
    Worker_->RequestDiscovery(true);
}

void TMainShell::Tick() {
    if (!Usable()) return;
    if (PauseRequested_) {
        PauseRequested_ = false;
        Host_.StopTimer();
        return;
    }
    if (!Online()) return;
    Host_.StopTimer();
    if (DisplayResourcesPending_.exchange(false)) {
        LastDisplayId_ = Live_->IdCode();
        Host_.Relayout();
        if (Live_->IdCode() != 0 && !ScanInProgress_) PageChanged();
    }
    if (Countdown_ > 0 && --Countdown_ == 0) {
        // Three seconds without a System Interface answer: the front page shows what it can.
        Status_.Online = true;
        UpdateStatusPanel();
        if (FrontPanelHook_) FrontPanelHook_(Live_->IdCode() != 0);
    }
    Host_.StartTimer();
}

void TMainShell::UpdateStatusPanel() {
    Host_.SetStatusPanel(StatusPanelState(Status_), StatusPanelText(Status_));
    if (!Status_.Online || Status_.Error) Host_.SetStatusText(3, "");
}

// ---- pages ---------------------------------------------------------------------

void TMainShell::StopConfigCommunication() {
    if (ActiveTag_ == ptConfig && ConfigStop_) ConfigStop_();
}

void TMainShell::AutoSave(int tag) {
    if (!Config_.Application().AutoSave()) return;
    const auto it = AutoFiles_.find(tag);
    if (it != AutoFiles_.end() && it->second.second) it->second.second();
}

void TMainShell::AutoLoad(int tag) {
    if (!Config_.Application().AutoLoad()) return;
    const auto it = AutoFiles_.find(tag);
    if (it != AutoFiles_.end() && it->second.first) it->second.first();
}

void TMainShell::SetAutoFileHooks(int tag, std::function<void()> load, std::function<void()> save) {
    AutoFiles_[tag] = {std::move(load), std::move(save)};
}

bool TMainShell::PageChanging() {
    if (!Usable()) return true;
    AutoSave(ActiveTag_);
    StopConfigCommunication();
    return true;
}

bool TMainShell::AskResultsUpload() {
    // A ticked "Don't show me again." keeps the answer given with it for the rest of the run.
    if (ResultsAsked_) return ResultsAnswer_;
    bool dontShowAgain = false;
    const bool yes = Host_.AskWithDontShowAgain(UploadResultsQuestion, dontShowAgain);
    if (dontShowAgain) {
        ResultsAsked_ = true;
        ResultsAnswer_ = yes;
    }
    return yes;
}

void TMainShell::CancelPageRequests() {
    Live_->CancelAll();
    SwitchedTag_ = -1;
}

void TMainShell::PageChanged() {
    if (!Usable() || InPageChange_) return;
    InPageChange_ = true;
    const int tag = Host_.ActivePageTag();
    ActiveTag_ = tag;
    const bool becameActive = tag != PreviousTag_;
    if (tag != PreviousTag_) {
        AutoLoad(tag);
        PreviousTag_ = tag;
    }
    if (Online()) {
        // The scheme's state starts afresh with another page or controller. The same page
        // shown again after a rediscovery keeps a command or selection the user gave
        // meanwhile: cancelling it would drop it without a word.
        const uint16_t id = Live_->IdCode();
        const bool afresh = tag != SwitchedTag_ || id != SwitchedId_;
        if (afresh) CancelPageRequests();
        if (tag != ptResults || AskResultsUpload()) {
            SwitchOnPageModules(*Live_, tag, id != 0 && Availability_[avFrontPanel]);
            SwitchedTag_ = tag;
            SwitchedId_ = id;
        }
        // The scope's requests were cancelled with the page's: it asks again for what it needs.
        if (tag == ptSbcScope && afresh && ScopeEntered_ && Availability_[avScope]) ScopeEntered_();
        // The configuration tree is discovered as the page becomes the active one, and again
        // after a device scan (the controller may be another one), not on every repeat of
        // the page change.
        if (tag == ptConfig && Availability_[avConfig] && ConfigDiscover_ &&
            (becameActive || ScannedSinceConfigDiscovery_.exchange(false))) {
            ScannedSinceConfigDiscovery_ = false;
            ConfigDiscover_();
        }
    }
    Host_.UpdateActions();
    InPageChange_ = false;
}

bool TMainShell::PageAction(const std::string& name) {
    const TPageAction* action = PageActionOf(name);
    if (!action) return false;
    const auto states = ActionStates();
    const auto it =
        std::find_if(states.begin(), states.end(), [&](const TActionState& s) { return s.Caption == name; });
    if (it == states.end() || !it->Enabled) return false;
    Host_.SetPageVisible(action->Tag, true);
    Host_.SelectPage(action->Tag);
    return true;
}

std::vector<TActionState> TMainShell::ActionStates() const {
    TActionInputs inputs;
    inputs.Online = Online();
    inputs.Identified = Live_ && Live_->IdCode() != 0;
    inputs.Availability = Availability_;
    inputs.ActivePage = ActiveTag_;
    return ryvorn::ActionStates(inputs);
}

// ---- the link settings and USB ----------------------------------------------------

LinkSettings TMainShell::Link() const { return Config_.Link(); }

void TMainShell::ApplyLink(const LinkSettings& chosen) {
    if (!Usable()) return;
    const LinkSettings was = Config_.Link();
    LinkSettings link = chosen;
    // Each page stores its own address; the other keeps what the settings hold.
    if (chosen.Type != LinkSettings::Layer::Serial) link.BusAddress = was.BusAddress;
    if (chosen.Type != LinkSettings::Layer::Udp) link.UdpHost = was.UdpHost;
    // A link that was never built (its address was none) is built now; one whose address is
    // none is not kept running towards an old one.
    const bool rebuild = !SameTransport(link, was) || !Medium_ || !LinkSettingsProblem(link).empty();
    Config_.SetLink(link);
    Status_.Layer = static_cast<int>(link.Type);
    Status_.Address = Config_.DeviceAddress();
    UpdateStatusPanel();

    PauseTimer();
    if (rebuild) {
        RebuildLink();
        CancelPageRequests();
        Live_->ResetIdentity();
        // The worker reports the controller's identity afresh.
        Worker_->SetDevice(Live_.get());
        Countdown_ = 10;
        if (Online()) Connect();
        Availability_ = {};
        // Another remote port may mean another project data directory.
        Mediator_.SetDataDirectory(ProjectDataDirectory());
    } else {
        if (!Worker_->Pause(true)) LogDebug("main window: the worker did not pause within its watchdog");
        SetDeviceAddresses();
        if (Online() && LinkOpen()) Worker_->Pause(false);
    }
    UpdateStatusPanel();
    Host_.UpdateActions();
    ResumeTimer();
}

void TMainShell::UsbArrival() {
    Host_.Beep();
    if (!Usable() || !Online() || Config_.Protocol().CommunicationLayer() != LayerUsb || LinkOpen()) return;
    ReconnectUsb();
}

void TMainShell::UsbRemoval(const std::vector<int>& present) {
    Host_.Beep();
    if (!Usable() || !Online() || Config_.Protocol().CommunicationLayer() != LayerUsb) return;
    const int port = Config_.Protocol().UsbSettings().UsbPort();
    if (std::find(present.begin(), present.end(), port) != present.end()) return;
    ReconnectUsb();
}

// An adapter came or went: the link starts afresh on the settings' port and the
// controller behind it is discovered again.
void TMainShell::ReconnectUsb() {
    PauseTimer();
    RebuildLink();
    Connect();
    Availability_ = {};
    ForceDiscovery();
    ResumeTimer();
}

// ---- project, help, accessors ----------------------------------------------------

std::string TMainShell::LoadProject() { return Mediator_.LoadAll(); }
std::string TMainShell::SaveProject() { return Mediator_.SaveAll(); }

// The help a desktop can open comes first: an HTML manual in the help folder, the help file
// itself, then the README installed with the program (share/doc/ryvorn) or, in a build
// tree, the source tree's own.
std::string TMainShell::HelpFile(std::string& missingMessage) const {
    namespace fs = std::filesystem;
    const std::string file = Directories_.HelpDirectory() + HelpFileName;
    missingMessage.clear();
    std::vector<fs::path> candidates{fs::path(Directories_.HelpDirectory()) / "index.html", file};
    const fs::path executable(Directories_.ExecutableDirectory());
    candidates.push_back(executable / ".." / "share" / "doc" / "ryvorn" / "README.md");
    fs::path up = executable;
    for (int level = 0; level < 4 && up.has_parent_path() && up != up.parent_path(); ++level) {
        up = up.parent_path();
        if (fs::exists(up / "CMakeLists.txt") && fs::exists(up / "README.md")) {
            candidates.push_back(up / "README.md");
            break;
        }
    }
    std::error_code ec;
    for (const fs::path& candidate : candidates)
        if (fs::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
    fs::create_directories(Directories_.HelpDirectory(), ec);
    missingMessage = "Could not locate help file " + file;
    return {};
}

TOxSbcDevice& TMainShell::LiveDevice() {
    if (!Live_) throw std::logic_error("the main window's devices are not created");
    return *Live_;
}

TSbcThread& TMainShell::Worker() {
    if (!Worker_) throw std::logic_error("the main window's worker is not created");
    return *Worker_;
}

TDeviceViewMediator& TMainShell::Mediator() { return Mediator_; }

std::string TMainShell::ProjectDataDirectory() const { return Directories_.ProjectDataDirectory(Config_); }

void TMainShell::SetPageHook(TModuleSlot slot, TPageHook hook) {
    PageHooks_[SlotIndex(slot)] = std::move(hook);
}

// ---- closing -------------------------------------------------------------------

bool TMainShell::CanClose() {
    // Nothing refuses yet: the display-resource download and the Program Builder come
    // with their own windows.
    return true;
}

void TMainShell::Close() {
    if (ShutDown_) return;
    if (Created_) {
        PauseTimer();
        AutoSave(ActiveTag_);
    }
    // The settings first: a thread that will not end cannot lose them.
    try {
        Config_.Save(Directories_.ConfigFile());
    } catch (const std::exception& e) {
        Host_.ShowMessage(TMainWindowHost::TDialogKind::Error, e.what(), TMainWindowHost::Ok);
    }
    Shutdown();
}

void TMainShell::Shutdown() {
    if (ShutDown_ || !Created_) {
        ShutDown_ = true;
        return;
    }
    ShutDown_ = true;
    Live_->SetActive(false);
    CancelPageRequests();
    Mediator_.SetDevice(nullptr);
    // Everything that uses the protocol thread ends before it, and the devices stay until
    // no thread can touch them.
    const bool workerEnded = Worker_->Stop(StopGrace);
    Worker_.reset();
    const bool protocolEnded = Prot_->Stop(StopGrace);
    if (!workerEnded) {
        // The worker's request still runs on these: leave them to the ending process.
        LogDebug("main window: the worker did not end; its devices and link are left to it");
        for (auto* owned : {&Live_, &Resource_, &Scan_}) (void)owned->release();
        (void)Encrypt_.release();
        (void)Prot_.release();
        (void)Medium_.release();
        return;
    }
    Live_.reset();
    Resource_.reset();
    Scan_.reset();
    Encrypt_.reset();
    if (!protocolEnded) {
        LogDebug("main window: the protocol thread did not end; its link is left to it");
        (void)Prot_.release();
        (void)Medium_.release();
        return;
    }
    Prot_.reset();
    Medium_.reset();
}

}  // namespace ryvorn
