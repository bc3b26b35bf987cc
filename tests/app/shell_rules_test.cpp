// SPDX-License-Identifier: MIT
// The main window's rules without a controller: texts, the memo, the page table, the
// action enabling and the view mediator.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/device_view_mediator.h"
#include "app/page_table.h"
#include "app/report_memo.h"
#include "app/shell_texts.h"
#include "base/ipv4_text.h"
#include "device/modules/interpreter_module.h"
#include "device/modules/label_module.h"
#include "device/modules/link_module.h"
#include "device/modules/printer_module.h"
#include "device/sbc_data_view.h"
#include "device/sbc_device.h"
#include "tests/app/fake_host.h"

namespace ryvorn {
namespace {

// Each shown unit holds what is left after the larger ones, and seconds are dropped. For example,
// 90061 is 86400 + 3600 + 61, which gives one day, one hour and one minute. The top of the uint32
// range, 4294967295, splits into 49710 days plus 23295 seconds, and those 23295 seconds give 6
// hours and 28 minutes.
TEST(ShellTexts, UptimeShowsRemaindersFromTheirUnitOn) {
    const struct {
        uint32_t Seconds;
        const char* Text;
    } cases[] = {
        {0, "Min: 0 "},
        {59, "Min: 0 "},
        {60, "Min: 1 "},
        {3599, "Min: 59 "},
        {3600, "Hours: 1 Min: 0 "},  // an hour is no longer "Min: 60"
        {86399, "Hours: 23 Min: 59 "},
        {86400, "Days: 1 Hours: 0 Min: 0 "},
        {90061, "Days: 1 Hours: 1 Min: 1 "},
        {4294967295u, "Days: 49710 Hours: 6 Min: 28 "},
    };
    for (const auto& c : cases) EXPECT_EQ(UptimeText(c.Seconds), c.Text) << c.Seconds;
}

// A zero second field gives an empty line. Otherwise the second and third fields go through
// UptimeText, and the first field is the reset count. The double spaces come from UptimeText's
// trailing space followed by " - ".
TEST(ShellTexts, SystemLineIsEmptyWhileTheAliveTimeIsZero) {
    EXPECT_EQ(SystemLine({7, 0, 500}), "");
    EXPECT_EQ(SystemLine({3, 3660, 90000}),
              "Alive: Hours: 1 Min: 1  - Time-up: Days: 1 Hours: 1 Min: 0  - Resets: 3");
}

// Different states can share one command name (1 and 2, 21 and 23). States outside the table, such
// as 0 and 46, fall back to "Unknown" with the number.
TEST(ShellTexts, JobTimeoutNamesTheJobState) {
    const struct {
        uint8_t State;
        const char* Command;
    } cases[] = {
        {1, "Labels read"},          {2, "Labels read"},           {8, "Labels Load"},
        {16, "Label linker load"},   {21, "Program write"},        {22, "Program clear"},
        {23, "Program write"},       {27, "Program verify read"},  {37, "Recipe verify"},
        {45, "Printer layout load"}, {0, "Unknown, Error code:0"}, {46, "Unknown, Error code:46"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JobTimeoutText(c.State), std::string("Command cancelled\nCommand: ") + c.Command)
            << int(c.State);
    }
}

// The first field picks the layer: 0 is serial with a numeric address, 1 is Ethernet with the
// address as dotted IPv4, and 2 is USB with no address. For the state, a false third field gives
// Offline even when the fourth is set; a true third field gives Error with a true fourth and
// Active otherwise.
TEST(ShellTexts, StatusPanelTextByLayerAndState) {
    using S = TMainWindowHost::TPanelState;
    // ParseIpv4's result is dereferenced and narrowed to int32, because the status stores the
    // Ethernet address in that form.
    const int32_t ip = static_cast<int32_t>(*ParseIpv4("10.1.2.1"));
    const struct {
        TDeviceStatus Status;
        S State;
        const char* Text;
    } cases[] = {
        {{0, 3, true, false}, S::Active, "ACTIVE Serial Address: 3"},
        {{0, 3, false, true}, S::Offline, "OFF-LINE Serial Address: 3"},
        {{1, ip, true, true}, S::Error, "ERROR Ethernet Address: 10.1.2.1"},
        {{2, 0, true, false}, S::Active, "ACTIVE USB"},
        {{2, 0, false, false}, S::Offline, "OFF-LINE USB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusPanelText(c.Status), c.Text);
        EXPECT_EQ(StatusPanelState(c.Status), c.State) << c.Text;
    }
}

TEST(ShellTexts, FailureReportsUseTheReportNamesOfSomeModules) {
    const struct {
        TModuleSlot Slot;
        const char* Name;
    } cases[] = {
        {TModuleSlot::Recipe, "Recipe"},
        {TModuleSlot::Link, "LabelLink"},
        {TModuleSlot::Result, "Result"},
        {TModuleSlot::Printer, "Printer"},
        {TModuleSlot::Encryption, "Encryption"},
        {TModuleSlot::ExtRegister, "Extended Register"},
        {TModuleSlot::Io, "I/O Interface"},
        {TModuleSlot::Label, "Label Interface"},
        {TModuleSlot::SysInterface, "System Interface"},
    };
    // The device has no link, so each module lookup by slot must still succeed, and each operation
    // fails.
    TOxSbcDevice device(0, nullptr);
    for (const auto& c : cases) {
        TOxModule& module = *device.Module(c.Slot);
        // SlotOfModule must find the module back from its object, so slot and module round-trip.
        EXPECT_EQ(SlotOfModule(device, module), c.Slot);
        EXPECT_EQ(ReportModuleName(c.Slot, module.Name()), c.Name);
    }
    // Without a link, an operation fails and the line carries the function's failure text.
    device.Io().Info();
    // The rfind at position 0 is a prefix test. The line starts with the report name, the
    // operation and "Function Failed, ", followed by the module's own failure text.
    const std::string line = FailureLine(TModuleSlot::Io, device.Io(), ofInfo);
    EXPECT_EQ(line.rfind("I/O Interface Info Function Failed, ", 0), 0u) << line;
}

TEST(ShellTexts, ProgressTexts) {
    EXPECT_EQ(ProgressPanelText(40), "40% Done");
    EXPECT_EQ(ProgressMemoText("Program write", 40), "Program write 40% Done");
}

// After 150 adds the first 50 lines are gone. LargestMemo shows the host never held more than 100
// lines at once, so trimming happens as lines arrive, not afterwards.
TEST(ReportMemo, KeepsTheLastHundredLinesAndReplacesProgress) {
    testing::FakeHost host;
    TReportMemo memo(host);
    for (int i = 0; i < 150; ++i) memo.Add("line " + std::to_string(i));
    EXPECT_EQ(memo.Count(), 100u);
    EXPECT_EQ(host.LargestMemo, 100u);
    EXPECT_EQ(host.Memo.front(), "line 50");
    EXPECT_EQ(std::vector<std::string>(host.Memo.begin(), host.Memo.end()),
              std::vector<std::string>(memo.Lines().begin(), memo.Lines().end()));

    memo.AddProgress("Program write", "Program write 10% Done");
    memo.AddProgress("Program write", "Program write 20% Done");
    EXPECT_EQ(host.Memo.back(), "Program write 20% Done");
    EXPECT_EQ(host.Memo.size(), 100u);
    EXPECT_EQ(host.Memo.front(), "line 51");
    // Another transfer's text starts a line of its own.
    memo.AddProgress("Recipe write", "Recipe write 50% Done");
    EXPECT_EQ(host.Memo[98], "Program write 20% Done");
    EXPECT_EQ(host.Memo.back(), "Recipe write 50% Done");
    // A dialog's text with a line break is one line of the memo, which a window shows as one.
    memo.Add("Program Verify Failed\nat step: 7");
    EXPECT_EQ(host.Memo.back(), "Program Verify Failed at step: 7");
    EXPECT_EQ(host.Memo.size(), 100u);
}

// Every flag a page may raise, by name.
struct NamedFlag {
    const char* Name;
    TFlagOf Flag;
};
// The order here fixes the order of names in Raised's result. The clock contributes its
// ReadRequest; every other module contributes InfoRequest.
const NamedFlag AllFlags[] = {
    {"ui", [](TOxSbcDevice& d) -> TRequestFlag& { return d.UserInterface().InfoRequest; }},
    {"interpreter", [](TOxSbcDevice& d) -> TRequestFlag& { return d.Interpreter().InfoRequest; }},
    {"io", [](TOxSbcDevice& d) -> TRequestFlag& { return d.Io().InfoRequest; }},
    {"label", [](TOxSbcDevice& d) -> TRequestFlag& { return d.Label().InfoRequest; }},
    {"link", [](TOxSbcDevice& d) -> TRequestFlag& { return d.Link().InfoRequest; }},
    {"indicator", [](TOxSbcDevice& d) -> TRequestFlag& { return d.Indicator().InfoRequest; }},
    {"extregister", [](TOxSbcDevice& d) -> TRequestFlag& { return d.ExtRegister().InfoRequest; }},
    {"result", [](TOxSbcDevice& d) -> TRequestFlag& { return d.Result().InfoRequest; }},
    {"printer", [](TOxSbcDevice& d) -> TRequestFlag& { return d.Printer().InfoRequest; }},
    {"clock", [](TOxSbcDevice& d) -> TRequestFlag& { return d.RealTimeClock().ReadRequest; }},
};

// Joins the names of the raised flags with single spaces in AllFlags order, for example "label
// link". It returns "" when no flag is set.
std::string Raised(TOxSbcDevice& device) {
    std::string names;
    for (const auto& f : AllFlags) {
        if (f.Flag(device)) names += std::string(names.empty() ? "" : " ") + f.Name;
    }
    return names;
}

// Front raises nothing until the display is ready. Some tags raise two modules, and tags without
// modules (scope, config, unknown 5) raise none.
TEST(PageTable, EachPageSwitchesOnItsModules) {
    const struct {
        int Tag;
        bool DisplayReady;
        const char* Raised;
    } cases[] = {
        {ptFront, false, ""},
        {ptFront, true, "ui"},
        {ptControl, true, "interpreter"},
        {ptIo, true, "io"},
        {ptProcess, true, "interpreter"},
        {ptLabels, true, "label link"},
        {ptScope, true, "indicator"},
        {ptIndicators, true, "indicator extregister"},
        {ptResults, true, "result"},
        {ptPrinterLayout, true, "label printer"},
        {ptPrinterTicket, true, "printer"},
        {ptClock, true, "clock"},
        {ptSbcScope, true, ""},
        {ptConfig, true, ""},
        {5, true, ""},  // no such page
    };
    for (const auto& c : cases) {
        // Each case gets a fresh device, so flags raised for an earlier page cannot show up in a
        // later one.
        TOxSbcDevice device(0, nullptr);
        SwitchOnPageModules(device, c.Tag, c.DisplayReady);
        EXPECT_EQ(Raised(device), c.Raised) << "tag " << c.Tag;
    }
    // Captions keep their doubled ampersands as stored in the page table.
    EXPECT_STREQ(PageRowOf(ptIndicators)->Caption, "Indicators && Registers");
    EXPECT_STREQ(PageRowOf(ptPrinterTicket)->Caption, "Printer ticket");
}

// For every action, exactly one availability entry is set at a time. AnyEntry must then be true
// just for the listed entries, so an action proves it reacts to its own entries and to no others.
// Indicators react to either 14 or 15.
TEST(PageTable, TabsFollowTheAvailabilityEntries) {
    const struct {
        const char* Action;
        int Tag;
        std::vector<int> ShownBy;
    } cases[] = {
        {"Display", 0, {0}},
        {"Tasks", 3, {2}},
        {"Labels", 4, {11}},
        {"Results", 9, {6}},
        {"Printer Layout", 10, {9}},
        {"Printer Ticket", 11, {9}},
        {"Clock", 12, {7}},
        {"Scope", 14, {8}},
        {"Manage", 15, {12}},
        {"Control", 1, {2}},
        {"I/0", 2, {13}},
        {"Indi&cator && Registers", 8, {14, 15}},
    };
    for (const auto& c : cases) {
        const TPageAction* action = PageActionOf(c.Action);
        ASSERT_NE(action, nullptr) << c.Action;
        EXPECT_EQ(action->Tag, c.Tag) << c.Action;
        for (size_t entry = 0; entry < AvailabilityEntryCount; ++entry) {
            TModuleAvailability table{};
            table[entry] = true;
            const bool expected =
                std::find(c.ShownBy.begin(), c.ShownBy.end(), int(entry)) != c.ShownBy.end();
            EXPECT_EQ(AnyEntry(table, action->ShownBy), expected) << c.Action << " entry " << entry;
        }
    }
    // An action that is not a page action has no row.
    EXPECT_EQ(PageActionOf("Backup Device"), nullptr);
}

// Inputs are: on-line, identified, availability table, and the tag of the checked page (-1 for
// none). The expected lists also fix the order in which ActionStates returns actions.
TEST(ActionRules, EnablingFollowsStateAndTable) {
    // Builds an availability table with only the given entries set.
    auto table = [](std::initializer_list<int> entries) {
        TModuleAvailability t{};
        for (int e : entries) t[size_t(e)] = true;
        return t;
    };
    // The on-line cases show Display, Control and Tasks need identification as well as their
    // entries. Off-line, Labels, both printer actions, Scope and Manage stay enabled even with an
    // empty table, while I/0 still needs entry 13. On-line with only entries 15 and 10, just the
    // indicator and printer-layout actions remain among the page actions.
    const TModuleAvailability all = table({0, 2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    const struct {
        const char* Case;
        TActionInputs Inputs;
        std::vector<std::string> Enabled;
    } cases[] = {
        {"off-line, nothing found",
         {false, false, {}, -1},
         {"Off Line", "E&xit", "RY Help", "About RY", "Load Project", "Save Project", "Labels",
          "Printer Layout", "Printer Ticket", "Scope", "Manage"}},
        {"on-line, not identified",
         {true, false, all, -1},
         {"Communication", "Off Line", "E&xit", "RY Help", "About RY", "Load Project", "Save Project", "I/0",
          "Labels", "Indi&cator && Registers", "Results", "Printer Layout", "Printer Ticket", "Clock",
          "Scope", "Manage"}},
        {"on-line, identified",
         {true, true, all, -1},
         {"Communication", "Off Line", "E&xit", "RY Help", "About RY", "Load Project", "Save Project",
          "Display", "Control", "I/0", "Tasks", "Labels", "Indi&cator && Registers", "Results",
          "Printer Layout", "Printer Ticket", "Clock", "Scope", "Manage"}},
        {"on-line, only extended registers and the first printer count",
         {true, true, table({15, 10}), -1},
         {"Communication", "Off Line", "E&xit", "RY Help", "About RY", "Load Project", "Save Project",
          "Indi&cator && Registers", "Printer Layout"}},
        {"off-line keeps table-only actions",
         {false, true, table({0, 2, 7, 13}), -1},
         {"Off Line", "E&xit", "RY Help", "About RY", "Load Project", "Save Project", "I/0", "Labels",
          "Printer Layout", "Printer Ticket", "Scope", "Manage"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> enabled;
        for (const TActionState& s : ActionStates(c.Inputs)) {
            if (s.Enabled) enabled.push_back(s.Caption);
        }
        EXPECT_EQ(enabled, c.Enabled) << c.Case;
    }
    // With ptIo as the checked page while off-line, exactly two actions are checked: Off Line and
    // that page's action.
    const auto states = ActionStates({false, false, {}, ptIo});
    for (const auto& s : states) {
        EXPECT_EQ(s.Checked, s.Caption == "Off Line" || s.Caption == "I/0") << s.Caption;
    }
}

// Logs every call into a shared log under its own name, so the test can read the calling order
// across views. Throws makes loading and saving fail after the log entry; otherwise they add the
// view's warnings.
struct RecordingView : TSbcDataView {
    std::vector<std::string>& Log;
    std::string Name;
    std::vector<std::string> Warnings;
    bool Throws = false;
    RecordingView(std::vector<std::string>& log, std::string name) : Log(log), Name(std::move(name)) {}
    void SetOnline(bool online) override {
        TSbcDataView::SetOnline(online);
        Log.push_back(Name + (online ? " on" : " off"));
    }
    void LoadData(std::vector<std::string>& warnings) override {
        Log.push_back(Name + " load");
        // ProjectFileName prefixes the data directory set through the mediator, as the expected
        // error text shows.
        if (Throws) throw std::runtime_error("Could not read " + ProjectFileName("TR.LBL"));
        warnings.insert(warnings.end(), Warnings.begin(), Warnings.end());
    }
    void SaveData(std::vector<std::string>& warnings) override {
        Log.push_back(Name + " save");
        if (Throws) throw std::runtime_error("disk full");
        warnings.insert(warnings.end(), Warnings.begin(), Warnings.end());
    }
};

TEST(DeviceViewMediator, ReachesEveryViewInOrderAndReportsHowLoadingWent) {
    std::vector<std::string> log;
    RecordingView front(log, "front"), labels(log, "labels"), layout(log, "layout");
    TDeviceViewMediator mediator;
    mediator.AddView(&front);
    mediator.AddView(&labels);
    // Adding a view that is already present changes nothing, so the log shows one "on" per view.
    mediator.AddView(&front);  // once only
    mediator.AddView(&layout);
    TOxSbcDevice device(0, nullptr);
    mediator.SetDevice(&device);
    mediator.SetDataDirectory("/p/Program Data/");
    mediator.SetOnline(true);
    EXPECT_EQ(log, (std::vector<std::string>{"front on", "labels on", "layout on"}));
    for (auto* v : {&front, &labels, &layout}) {
        EXPECT_EQ(v->Device(), &device);
        EXPECT_EQ(v->DataDirectory(), "/p/Program Data/");
    }

    // With no warnings the result is the short text; warnings from all views follow a heading, one
    // per line.
    EXPECT_EQ(mediator.LoadAll(), "Loading data finished");
    labels.Warnings = {"TR.LBL: 3 labels too long", "TR.LNK missing"};
    EXPECT_EQ(mediator.LoadAll(),
              "Loading data finished, there were warnings:\nTR.LBL: 3 labels too long\nTR.LNK missing");
    EXPECT_EQ(mediator.SaveAll(),
              "Saving data finished, there were warnings:\nTR.LBL: 3 labels too long\nTR.LNK missing");
    // Once labels throws, layout is never loaded or saved: the first failure ends the pass, and
    // its message carries the exception text.
    log.clear();
    labels.Throws = true;
    EXPECT_EQ(mediator.LoadAll(), "loading data failed, error: Could not read /p/Program Data/TR.LBL");
    EXPECT_EQ(mediator.SaveAll(), "Saving data failed, error: disk full");
    EXPECT_EQ(log, (std::vector<std::string>{"front load", "labels load", "front save", "labels save"}));

    // Clearing the device reaches every view still registered. Removing labels leaves front and
    // layout.
    mediator.SetDevice(nullptr);
    mediator.RemoveView(&labels);
    EXPECT_EQ(front.Device(), nullptr);
    EXPECT_EQ(mediator.Views().size(), 2u);
}

}  // namespace
}  // namespace ryvorn
