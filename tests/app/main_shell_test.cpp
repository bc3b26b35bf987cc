// SPDX-License-Identifier: MIT
// The main window's logic against the simulated controller on UDP loopback: start-up,
// discovery and tabs, off-line and on-line, a silent controller, link changes and closing.
#include "app/main_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "app/directories.h"
#include "app/main_config.h"
#include "app/page_table.h"
#include "device/main_thread_invoker.h"
#include "device/modules/interpreter_module.h"
#include "device/modules/result_module.h"
#include "device/sbc_data_view.h"
#include "device/sbc_device.h"
#include "device/sbc_thread.h"
#include "link/com_udp.h"
#include "link/ox_prot.h"
#include "link/varnel.h"
#include "sim/sim_controller.h"
#include "sim/sim_ext_registers.h"
#include "sim/sim_faults.h"
#include "sim/sim_interpreter.h"
#include "sim/sim_udp.h"
#include "tests/app/fake_host.h"

namespace ryvorn {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using S = TMainWindowHost::TPanelState;

struct ShellFixture : ::testing::Test {
    sim::SimController controller;
    sim::SimFaults faults;
    sim::SimUdp peer{controller, faults};
    std::filesystem::path home;
    TQueueInvoker invoker;
    testing::FakeHost host;
    TMainConfig config;
    std::unique_ptr<TDirectories> directories;
    std::unique_ptr<TMainShell> shell;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(peer.Open("127.0.0.2", 0, error)) << error;
        peer.Start();
        home = std::filesystem::temp_directory_path() /
               ("ryvorn-shell-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        directories = std::make_unique<TDirectories>(home.string() + "/");
        config.Protocol().SetCommunicationLayer(TProtocolSettings::Udp);
        config.Devices().SetIpAddress("127.0.0.2");
        config.Protocol().UdpSettings().SetRemotePort(peer.Port());
        shell = std::make_unique<TMainShell>(host, invoker, config, *directories);
        shell->SetUsbLookup([] { return std::vector<int>{}; });
        host.Post = [this](std::function<void()> work) { invoker.Post(std::move(work)); };
        // Posted messages may still be queued while the shell goes: they reach it as the
        // window's would, through the object itself.
        TMainShell* live = shell.get();
        host.OnPageChange = [live] { live->PageChanged(); };
        host.OnDeviceIdChanged = [live] { live->DeviceIdChanged(); };
    }
    void TearDown() override {
        shell.reset();
        peer.Stop();
        std::filesystem::remove_all(home);
    }

    // Serves the hand-overs of the worker until the condition holds.
    bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit = 20s) {
        return invoker.WaitServing(condition, Clock::now() + limit);
    }
    bool Identified() const {
        return !host.Captions.empty() && host.Captions.back().find(", Device Version: ") != std::string::npos;
    }
    // Start-up until the controller is identified and a discovery has shown the tabs.
    void StartOnline() {
        shell->Create("");
        shell->Show();
        ASSERT_TRUE(WaitFor([&] {
            return Identified() && shell->Availability()[avIo] && !shell->ScanInProgress();
        })) << "caption: "
            << host.Captions.back() << ", panel: " << host.PanelText
            << ", io: " << shell->Availability()[avIo] << ", scanning: " << shell->ScanInProgress()
            << ", memo: " << (host.Memo.empty() ? "" : host.Memo.back());
    }
    void Silence(bool on) {
        if (!on) return faults.Clear();
        std::string error;
        faults.Add(*sim::ParseFault("silence *", error));
    }
};

TEST_F(ShellFixture, StartUpIdentifiesTheControllerAndShowsTheTabsOfItsTable) {
    StartOnline();
    EXPECT_EQ(host.Captions.front(), "Ry Vorn II");
    EXPECT_NE(host.Captions.back().find(", Project: " + directories->ProjectDirectory()), std::string::npos)
        << host.Captions.back();
    EXPECT_EQ(host.StatusTexts[1], "UDP open");
    EXPECT_EQ(host.PanelState, S::Active);
    EXPECT_EQ(host.PanelText, "ACTIVE Ethernet Address: 127.0.0.2");
    EXPECT_EQ(host.OfflineCaption, "On-Line ");
    EXPECT_FALSE(host.OfflineChecked);
    EXPECT_TRUE(host.OfflineEnabled);
    EXPECT_TRUE(host.Timer);
    EXPECT_EQ(shell->Protocol()->DefaultTimeout(), 1000);

    const TModuleAvailability& table = shell->Availability();
    for (const TPageAction& action : PageActions()) {
        EXPECT_EQ(host.Visible[action.Tag], AnyEntry(table, action.ShownBy)) << action.Action;
    }
    // What the simulated controller offers, and what it does not.
    EXPECT_TRUE(host.Visible[ptFront]);
    EXPECT_TRUE(host.Visible[ptIo]);
    EXPECT_TRUE(host.Visible[ptLabels]);
    EXPECT_TRUE(host.Visible[ptSbcScope]);  // the simulator answers the scope availability "U"
    EXPECT_FALSE(host.Visible[ptScope]);    // the hidden page stays hidden

    // The System Interface probe fills the system line.
    ASSERT_TRUE(WaitFor([&] { return host.StatusTexts[3].rfind("Alive: ", 0) == 0; })) << host.StatusTexts[3];
    EXPECT_NE(host.StatusTexts[3].find(" - Resets: "), std::string::npos);

    // A page action shows and selects its page; the page's modules then report.
    int ioUpdates = 0;
    shell->SetPageHook(TModuleSlot::Io,
                       [&](uint8_t function, bool ok) { ioUpdates += ok && function == ofQuery; });
    ASSERT_TRUE(shell->PageAction("I/0"));
    EXPECT_EQ(host.Active, ptIo);
    shell->PageChanged();
    ASSERT_TRUE(WaitFor([&] { return ioUpdates >= 3; }));
    EXPECT_TRUE(shell->PageAction("Scope"));  // the simulator has a scope
    EXPECT_FALSE(shell->PageAction("Communication"));
}

// The shell closes while the worker waits for the main thread with a module's news: it
// serves that hand-over as it waits for the worker to end, and the page must not hear of
// it, since a window tears its pages down around the close. (A hook that wrote into the
// frame of a test body that had returned corrupted the closing shell's stack.)
TEST_F(ShellFixture, APageHearsNothingOnceTheShellCloses) {
    StartOnline();
    struct PageState {
        int Updates = 0;
        bool Closing = false;
        int HeardWhileClosing = 0;
    };
    auto page = std::make_shared<PageState>();
    shell->SetPageHook(TModuleSlot::Io, [page](uint8_t function, bool ok) {
        if (page->Closing) ++page->HeardWhileClosing;
        page->Updates += ok && function == ofQuery;
    });
    std::mutex mutex;
    std::condition_variable queued;
    int handOvers = 0;
    invoker.SetPostHook([&] {
        {
            std::lock_guard lock(mutex);
            ++handOvers;
        }
        queued.notify_all();
    });
    ASSERT_TRUE(shell->PageAction("I/0"));
    shell->PageChanged();
    ASSERT_TRUE(WaitFor([&] { return page->Updates >= 2; }));
    {
        // Serve nothing until the worker has handed over its next news (the I/O page's
        // queries follow each other without a pause).
        std::unique_lock lock(mutex);
        const int served = handOvers;
        queued.wait_for(lock, 5s, [&] { return handOvers > served; });
    }
    page->Closing = true;
    shell.reset();
    invoker.SetPostHook(nullptr);
    EXPECT_EQ(page->HeardWhileClosing, 0);
}

TEST_F(ShellFixture, ARefusedRegisterWriteIsDroppedAndTheNextOneGoesOut) {
    StartOnline();
    TOxSbcExtRegisterModule& registers = shell->LiveDevice().ExtRegister();
    // Each write is asked for again should the device cancel its requests meanwhile.
    const auto write = [&](uint16_t index, int32_t value) {
        if (registers.SetRequest) return;
        registers.SetWrite(index, value);
        registers.SetRequest = true;
    };
    // The controller has 200 registers: a write to index 500 is refused, and dropped.
    ASSERT_TRUE(WaitFor([&] {
        if (!host.MemoHas("Extended Register")) write(500, 1);
        return host.MemoHas("Extended Register") && !registers.SetRequest;
    })) << " request "
        << bool(registers.SetRequest);
    ASSERT_TRUE(WaitFor([&] {
        write(4, 4321);
        std::lock_guard lock(controller.Mutex());
        return controller.ExtRegisters().Values[4] == 4321;
    })) << host.Memo.back();
}

TEST_F(ShellFixture, TheSamePageShownAgainKeepsACommandGivenMeanwhile) {
    StartOnline();
    ASSERT_TRUE(shell->PageAction("Control"));
    shell->PageChanged();
    TOxSbcInterpreterModule& interpreter = shell->LiveDevice().Interpreter();
    const auto running = [&] {
        std::lock_guard lock(controller.Mutex());
        return (controller.Interpreter().Tasks[1].Status & sim::SimInterpreter::RunningBit) != 0;
    };
    ASSERT_FALSE(running());
    // A rediscovery or a relayout shows the page again while the start waits to go out.
    interpreter.SetCommandMask(1u << 1);
    interpreter.SetCommandWord(1, 1);
    interpreter.CommandRequest = true;
    shell->PageChanged();
    EXPECT_TRUE(interpreter.CommandRequest || running());
    ASSERT_TRUE(WaitFor(running));

    // Another page starts afresh: what the last one asked for is cancelled.
    interpreter.SetCommandWord(1, 2);
    interpreter.CommandRequest = true;
    ASSERT_TRUE(shell->PageAction("I/0"));
    shell->PageChanged();
    EXPECT_FALSE(interpreter.CommandRequest);
}

TEST_F(ShellFixture, OffLineAndOnLineToggleTheActionAndTheStatusPanel) {
    StartOnline();
    shell->ToggleOffline();
    EXPECT_FALSE(shell->Online());
    EXPECT_TRUE(config.Application().CommunicationOffline());
    EXPECT_EQ(host.OfflineCaption, "Off-Line ");
    EXPECT_TRUE(host.OfflineChecked);
    EXPECT_TRUE(host.OfflineEnabled);
    EXPECT_EQ(host.PanelState, S::Offline);
    EXPECT_EQ(host.PanelText, "OFF-LINE Ethernet Address: 127.0.0.2");
    EXPECT_EQ(host.StatusTexts[3], "");
    EXPECT_FALSE(shell->LinkOpen());
    EXPECT_TRUE(host.Timer);  // restarted: the tick itself does nothing off-line
    EXPECT_EQ(shell->Countdown(), 0);
    shell->Tick();
    EXPECT_EQ(shell->Countdown(), 0);
    // Off-line, the page actions that need no link stay enabled.
    for (const auto& s : shell->ActionStates()) {
        if (s.Caption == "Communication") {
            EXPECT_FALSE(s.Enabled);
        }
        if (s.Caption == "Labels") {
            EXPECT_TRUE(s.Enabled);
        }
    }

    const size_t captions = host.Captions.size();
    shell->ToggleOffline();
    EXPECT_TRUE(shell->Online());
    EXPECT_EQ(host.OfflineCaption, "On-Line ");
    EXPECT_FALSE(host.OfflineChecked);
    EXPECT_TRUE(shell->LinkOpen());
    EXPECT_EQ(host.PanelState, S::Active);
    EXPECT_EQ(shell->Countdown(), 10);
    // The controller is identified afresh.
    ASSERT_TRUE(WaitFor([&] { return host.Captions.size() > captions && Identified(); }));
}

TEST_F(ShellFixture, ASilentControllerShowsErrorAndFailureLinesAndClosingStaysBounded) {
    StartOnline();
    // Short time-outs so that failures come quickly.
    shell->Protocol()->SetDefaultTimeout(50);
    ASSERT_TRUE(shell->PageAction("I/0"));
    shell->PageChanged();
    Silence(true);
    ASSERT_TRUE(WaitFor([&] { return host.PanelState == S::Error; })) << host.PanelText;
    EXPECT_EQ(host.PanelText, "ERROR Ethernet Address: 127.0.0.2");
    EXPECT_TRUE(host.MemoHas("System Interface Info Function Failed, Communication error"))
        << host.Memo.back();
    // Failures keep coming; the memo never holds more than its hundred lines.
    ASSERT_TRUE(WaitFor([&] { return host.MemoAdds > 120; }, 60s)) << host.MemoAdds;
    EXPECT_TRUE(host.MemoHas("I/O Interface"));
    EXPECT_EQ(host.LargestMemo, 100u);
    EXPECT_EQ(shell->Memo().Count(), 100u);

    // The controller comes back: the panel goes back to active.
    Silence(false);
    ASSERT_TRUE(WaitFor([&] { return host.PanelState == S::Active; })) << host.PanelText;

    Silence(true);
    const size_t adds = host.MemoAdds;
    ASSERT_TRUE(WaitFor([&] { return host.MemoAdds > adds; }));
    const auto start = Clock::now();
    shell->Close();
    // Each thread gets its grace time and then its own bound for the request on the line.
    EXPECT_LT(Clock::now() - start, 2 * TMainShell::StopGrace + TSbcThread::StopBound + TOXProt::StopBound);
    EXPECT_TRUE(std::filesystem::exists(directories->ConfigFile()));
    EXPECT_FALSE(host.Timer);
}

TEST_F(ShellFixture, AnotherRemotePortRebuildsTheLinkAndAnUnchangedChoiceDoesNot) {
    sim::SimUdp other{controller, faults};
    std::string error;
    ASSERT_TRUE(other.Open("127.0.0.2", 0, error)) << error;
    other.Start();
    StartOnline();

    TComMedium* medium = shell->Medium();
    size_t captions = host.Captions.size();
    shell->ApplyLink(shell->Link());
    EXPECT_EQ(shell->Medium(), medium);
    EXPECT_TRUE(shell->LinkOpen());
    EXPECT_TRUE(shell->Availability()[avIo]);  // nothing was forgotten

    LinkSettings choice = shell->Link();
    choice.RemotePort = other.Port();
    const uint64_t before = other.Requests();
    shell->ApplyLink(choice);
    EXPECT_NE(shell->Medium(), medium);
    EXPECT_EQ(config.Protocol().UdpSettings().RemotePort(), other.Port());
    EXPECT_TRUE(shell->LinkOpen());
    EXPECT_EQ(host.StatusTexts[1], "UDP open");
    EXPECT_EQ(shell->Protocol()->DefaultTimeout(), 1000);
    EXPECT_EQ(shell->Mediator().DataDirectory(),
              directories->ProjectDirectory() + "Program Data_" + std::to_string(other.Port()) + "/");
    // The new link identifies the controller afresh, through the other port.
    captions = host.Captions.size();
    ASSERT_TRUE(WaitFor([&] { return host.Captions.size() > captions && Identified(); }));
    EXPECT_GT(other.Requests(), before);
    other.Stop();
}

TEST_F(ShellFixture, ALinkRebuiltForAnotherLayerTakesThatLayersTimeOuts) {
    StartOnline();
    LinkSettings choice = shell->Link();
    choice.Type = LinkSettings::Layer::Serial;
    choice.SerialPort = 0;  // no such port: the open fails
    choice.BusAddress = 5;
    shell->ApplyLink(choice);
    EXPECT_EQ(host.StatusTexts[1], "Comport open error");
    EXPECT_EQ(host.PanelState, S::Error);
    EXPECT_EQ(host.PanelText, "ERROR Serial Address: 5");
    EXPECT_EQ(shell->LiveDevice().Address(), 5);
    EXPECT_EQ(shell->Protocol()->DefaultTimeout(), 200);
    auto* varnel = dynamic_cast<TVArnel*>(shell->Protocol()->Protocol());
    ASSERT_NE(varnel, nullptr);
    EXPECT_EQ(varnel->Timeout(), 500);
    EXPECT_EQ(varnel->Retries(), 1);
    // The application stays on-line; the timer keeps running.
    EXPECT_TRUE(shell->Online());
    EXPECT_TRUE(host.Timer);

    choice.Type = LinkSettings::Layer::Udp;
    choice.UdpHost = "127.0.0.2";
    shell->ApplyLink(choice);
    EXPECT_EQ(host.StatusTexts[1], "UDP open");
    EXPECT_EQ(shell->Protocol()->DefaultTimeout(), 1000);
    const size_t captions = host.Captions.size();
    ASSERT_TRUE(WaitFor([&] { return host.Captions.size() > captions && Identified(); }));
}

// The settings file's address is kept as the user wrote it: no link is opened on it, the
// memo says why, and the mended address opens one.
TEST_F(ShellFixture, AStoredAddressThatIsNoneOpensNoLinkUntilItIsMended) {
    config.Devices().SetIpAddress("10.1");
    shell->Create("");
    shell->Show();
    EXPECT_EQ(host.StatusTexts[1], "UDP open error");
    EXPECT_FALSE(shell->LinkOpen());
    EXPECT_EQ(host.PanelState, S::Error);
    EXPECT_NE(
        std::find(host.Memo.begin(), host.Memo.end(),
                  "UDP open error: IP Address: \"10.1\" is not an IPv4 address (it has 2 parts, not 4)"),
        host.Memo.end());
    EXPECT_EQ(config.Devices().IpAddress(), "10.1");

    LinkSettings mended = shell->Link();
    mended.UdpHost = "127.0.0.2";
    shell->ApplyLink(mended);
    EXPECT_EQ(host.StatusTexts[1], "UDP open");
    EXPECT_EQ(config.Devices().IpAddress(), "127.0.0.2");
    ASSERT_TRUE(WaitFor([&] { return Identified(); }));
}

TEST_F(ShellFixture, TheResultsPageAsksBeforeUploadingUntilTheBoxIsTicked) {
    StartOnline();
    TOxSbcResultModule& results = shell->LiveDevice().Result();
    host.Active = ptResults;
    host.Answer = false;
    shell->PageChanged();
    EXPECT_EQ(host.Questions, 1);
    EXPECT_FALSE(results.InfoRequest);
    host.Answer = true;
    host.TickDontShowAgain = true;
    shell->PageChanged();
    EXPECT_EQ(host.Questions, 2);
    EXPECT_TRUE(results.InfoRequest || results.QueryRequest || results.MarkRequest);
    shell->PageChanged();
    EXPECT_EQ(host.Questions, 2);  // not asked again; the answer given with the box holds
    EXPECT_TRUE(results.InfoRequest || results.QueryRequest || results.MarkRequest);
}

TEST_F(ShellFixture, TheTimerCountsDownWithoutSystemAnswersAndRefreshesTheFrontPage) {
    std::vector<bool> fronts;
    shell->SetFrontPanelHook([&](bool identified) { fronts.push_back(identified); });
    StartOnline();
    Silence(true);
    ASSERT_TRUE(WaitFor([&] { return host.PanelState == S::Error; }));
    // The handler has run: nothing restarts the countdown while the controller is silent.
    for (int tick = 0; tick < 12 && shell->Countdown() > 0; ++tick) shell->Tick();
    EXPECT_EQ(shell->Countdown(), 0);
    EXPECT_EQ(fronts, std::vector<bool>{true});
    EXPECT_TRUE(host.Timer);
    shell->Tick();
    EXPECT_EQ(fronts.size(), 1u);
}

TEST_F(ShellFixture, AUsbAdapterChoosesTheLayerAndItsRemovalRebuildsTheLink) {
    // A port number no adapter has on this machine: the opens fail, the rules still run.
    shell->SetUsbLookup([] { return std::vector<int>{250}; });
    shell->Create("");
    EXPECT_EQ(config.Protocol().CommunicationLayer(), TProtocolSettings::Usb);
    EXPECT_EQ(config.Protocol().UsbSettings().UsbPort(), 250);
    shell->Show();
    EXPECT_EQ(host.StatusTexts[1], "USB open error");
    EXPECT_EQ(host.PanelText, "ERROR USB");
    EXPECT_EQ(shell->Protocol()->DefaultTimeout(), 200);

    TComMedium* medium = shell->Medium();
    shell->UsbRemoval({250});  // still there
    EXPECT_EQ(shell->Medium(), medium);
    shell->UsbRemoval({});
    EXPECT_NE(shell->Medium(), medium);
    medium = shell->Medium();
    shell->UsbArrival();  // no link open: built again
    EXPECT_NE(shell->Medium(), medium);
    EXPECT_EQ(host.Beeps, 3);
    shell->ToggleOffline();
    medium = shell->Medium();
    shell->UsbArrival();  // off-line: only the beep
    EXPECT_EQ(shell->Medium(), medium);
    EXPECT_EQ(host.Beeps, 4);
}

TEST_F(ShellFixture, StartingOffLineOpensNothingAndClosesAtOnce) {
    config.Application().SetCommunicationOffline(true);
    shell->Create("");
    shell->Show();
    EXPECT_FALSE(shell->LinkOpen());
    EXPECT_EQ(host.OfflineCaption, "Off-Line ");
    EXPECT_EQ(host.PanelState, S::Offline);
    EXPECT_TRUE(host.Timer);
    EXPECT_EQ(peer.Requests(), 0u);
    shell->Close();
    EXPECT_TRUE(std::filesystem::exists(directories->ConfigFile()));
}

TEST_F(ShellFixture, AViewRegisteredAfterStartingOffLineGetsTheDirectoryBeforeTheDevice) {
    // The window registers its pages once the shell has made the device: they must
    // still find their names in the project, not load them from nowhere.
    struct TRecordingView : TSbcDataView {
        void SetDevice(TOxSbcDevice* device) override {
            TSbcDataView::SetDevice(device);
            DirectoryAtDevice = DataDirectory();
            if (device) ReportProblem("Name file damaged");
        }
        std::string DirectoryAtDevice;
    } view;
    config.Application().SetCommunicationOffline(true);
    shell->Create("");
    ASSERT_FALSE(shell->Mediator().DataDirectory().empty());
    shell->Mediator().AddView(&view);
    EXPECT_EQ(view.Device(), shell->Mediator().Device());
    EXPECT_NE(view.Device(), nullptr);
    EXPECT_EQ(view.DirectoryAtDevice, shell->Mediator().DataDirectory());
    // What the view finds wrong by itself reaches the report memo.
    EXPECT_TRUE(host.MemoHas("Name file damaged"));
    shell->Show();
    shell->Close();
    shell->Mediator().RemoveView(&view);
}

TEST_F(ShellFixture, ProjectDirectoryAndHelpFile) {
    const auto project = home / "project";
    std::filesystem::create_directories(project);
    shell->Create(project.string());
    EXPECT_TRUE(host.MemoHas("Set project directory " + project.string() + "/."));
    EXPECT_EQ(directories->ProjectDirectory(), project.string() + "/");

    std::string missing;
    EXPECT_EQ(shell->HelpFile(missing), "");
    EXPECT_EQ(missing, "Could not locate help file " + directories->HelpDirectory() + "Ry Vorn II help.chm");
    EXPECT_TRUE(std::filesystem::is_directory(directories->HelpDirectory()));
    std::ofstream(directories->HelpDirectory() + "Ry Vorn II help.chm") << "help";
    EXPECT_EQ(shell->HelpFile(missing), directories->HelpDirectory() + "Ry Vorn II help.chm");
    EXPECT_EQ(missing, "");
    // An HTML manual is what a desktop here can open: it comes first.
    std::ofstream(directories->HelpDirectory() + "index.html") << "<html></html>";
    EXPECT_EQ(shell->HelpFile(missing), directories->HelpDirectory() + "index.html");
}

TEST_F(ShellFixture, AMissingProjectDirectoryIsReportedAndTheDefaultStays) {
    shell->Create((home / "nowhere").string());
    EXPECT_TRUE(host.MemoHas("Can not find Project directory " + (home / "nowhere").string() + "/."));
    EXPECT_EQ(directories->ProjectDirectory(), home.string() + "/");
}

}  // namespace
}  // namespace ryvorn
