// SPDX-License-Identifier: MIT
#include "app/page_table.h"

#include <algorithm>

#include "device/modules/interpreter_module.h"
#include "device/modules/label_module.h"
#include "device/modules/link_module.h"
#include "device/modules/printer_module.h"
#include "device/sbc_device.h"

namespace ryvorn {

namespace {

// Turns an availability entry index into its bit, so a row can OR several entries into one mask
// and AnyEntry can test bit i against table[i]; for example, entry 3 gives 1 << 3 = 8. A uint16_t
// mask holds entries 0 to 15.
constexpr uint16_t Entry(TAvailabilityEntry e) { return static_cast<uint16_t>(1u << e); }

// Switching a page on asks for its module's Info: the update handlers then move each
// module on to the requests that keep the page's values flowing.
// clang-format off
const TPageRow Pages[] = {
    {ptFront,         "Front",                   {[](TOxSbcDevice& d) -> TRequestFlag& { return d.UserInterface().InfoRequest; }, nullptr}, true},
    {ptControl,       "Control",                 {[](TOxSbcDevice& d) -> TRequestFlag& { return d.Interpreter().InfoRequest; }, nullptr}, false},
    {ptIo,            "I/O",                     {[](TOxSbcDevice& d) -> TRequestFlag& { return d.Io().InfoRequest; }, nullptr}, false},
    {ptProcess,       "Process",                 {[](TOxSbcDevice& d) -> TRequestFlag& { return d.Interpreter().InfoRequest; }, nullptr}, false},
    {ptLabels,        "Labels",                  {[](TOxSbcDevice& d) -> TRequestFlag& { return d.Label().InfoRequest; },
                                                  [](TOxSbcDevice& d) -> TRequestFlag& { return d.Link().InfoRequest; }}, false},
    {ptScope,         "Scope",                   {[](TOxSbcDevice& d) -> TRequestFlag& { return d.Indicator().InfoRequest; }, nullptr}, false},
    {ptIndicators,    "Indicators && Registers", {[](TOxSbcDevice& d) -> TRequestFlag& { return d.Indicator().InfoRequest; },
                                                  [](TOxSbcDevice& d) -> TRequestFlag& { return d.ExtRegister().InfoRequest; }}, false},
    {ptResults,       "Results",                 {[](TOxSbcDevice& d) -> TRequestFlag& { return d.Result().InfoRequest; }, nullptr}, false},
    {ptPrinterLayout, "Printer Layout",          {[](TOxSbcDevice& d) -> TRequestFlag& { return d.Printer().InfoRequest; },
                                                  [](TOxSbcDevice& d) -> TRequestFlag& { return d.Label().InfoRequest; }}, false},
    {ptPrinterTicket, "Printer ticket",          {[](TOxSbcDevice& d) -> TRequestFlag& { return d.Printer().InfoRequest; }, nullptr}, false},
    {ptClock,         "Clock",                   {[](TOxSbcDevice& d) -> TRequestFlag& { return d.RealTimeClock().ReadRequest; }, nullptr}, false},
    // The scope module and the configuration exchange come with their pages.
    {ptSbcScope,      "Sbc Scope",               {nullptr, nullptr}, false},
    {ptConfig,        "Config",                  {nullptr, nullptr}, false},
};

// A discovery shows or hides the tabs of "Display", "Tasks", "Labels", "Results",
// "Printer Layout", "Printer Ticket", "Clock", "Scope" and "Manage" by their entries.
// "Control", "I/0" and "Indi&cator && Registers" are not among them, yet start-up
// hides every tab: they are shown by the entries that enable their actions, so every
// page the controller offers has its tab.
const TPageAction Actions[] = {
    // action                     tag              shown by                                  enabled by                                ident  online offline
    {"Display",                   ptFront,         Entry(avFrontPanel),                      Entry(avFrontPanel),                      true,  true,  false},
    {"Control",                   ptControl,       Entry(avTasks),                           Entry(avTasks),                           true,  true,  false},
    {"I/0",                       ptIo,            Entry(avIo),                              Entry(avIo),                              false, false, false},
    {"Tasks",                     ptProcess,       Entry(avTasks),                           Entry(avTasks),                           true,  true,  false},
    {"Labels",                    ptLabels,        Entry(avLabels),                          Entry(avLabels),                          false, false, true},
    {"Indi&cator && Registers",   ptIndicators,    Entry(avIndicators) | Entry(avExtRegisters), Entry(avIndicators) | Entry(avExtRegisters), false, false, false},
    {"Results",                   ptResults,       Entry(avResults),                         Entry(avResults),                         false, false, false},
    {"Printer Layout",            ptPrinterLayout, Entry(avPrinter),                         Entry(avPrinterFirst),                    false, false, true},
    {"Printer Ticket",            ptPrinterTicket, Entry(avPrinter),                         Entry(avPrinter),                         false, false, true},
    {"Clock",                     ptClock,         Entry(avClock),                           Entry(avClock),                           false, true,  false},
    {"Scope",                     ptSbcScope,      Entry(avScope),                           Entry(avScope),                           false, false, true},
    {"Manage",                    ptConfig,        Entry(avConfig),                          Entry(avConfig),                          false, false, true},
};
// clang-format on

}  // namespace

// The span views the static array, so it stays valid for the whole run and lists the rows in table
// order.
std::span<const TPageRow> PageTable() { return Pages; }

const TPageRow* PageRowOf(int tag) {
    // Linear search by tag, where the first matching row wins; tags with no row, such as 5, 6 or
    // 13, give nullptr.
    const auto it =
        std::find_if(std::begin(Pages), std::end(Pages), [tag](const TPageRow& r) { return r.Tag == tag; });
    return it == std::end(Pages) ? nullptr : &*it;
}

// Raises the Info or read flags that start a page's modules; the worker's update handlers then
// carry each module on from there.
void SwitchOnPageModules(TOxSbcDevice& device, int tag, bool displayReady) {
    const TPageRow* row = PageRowOf(tag);
    // An unknown tag raises nothing, and the Front row, the only one with NeedsDisplay set, waits
    // for displayReady.
    if (!row || (row->NeedsDisplay && !displayReady)) return;
    // Each non-null accessor returns a reference to the flag inside the device, so the assignment
    // sets the module's own flag. Labels raises two modules (Label and Link); Sbc Scope and Config
    // have both entries null and raise nothing.
    for (TFlagOf flag : row->Flags) {
        if (flag) flag(device) = true;
    }
}

// Rows come in menu order, which ActionStates keeps; the Scope action selects ptSbcScope, and no
// action selects ptScope.
std::span<const TPageAction> PageActions() { return Actions; }

const TPageAction* PageActionOf(const std::string& action) {
    // Compares string contents against the table's captions exactly, ampersands included, so
    // "Indi&cator && Registers" must be passed as written; any other text gives nullptr.
    const auto it = std::find_if(std::begin(Actions), std::end(Actions),
                                 [&](const TPageAction& a) { return action == a.Action; });
    return it == std::end(Actions) ? nullptr : &*it;
}

// Bit i of the mask pairs with table[i]. For example, Indicators' mask Entry(avIndicators) |
// Entry(avExtRegisters) is true when either entry is set, and a zero mask always gives false.
bool AnyEntry(const TModuleAvailability& table, uint16_t entries) {
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i] && (entries & (1u << i))) return true;
    }
    return false;
}

// Seven fixed actions come first: Communication is enabled only on-line, Off Line is always
// enabled and is checked while off-line, and the rest are always enabled and never checked.
std::vector<TActionState> ActionStates(const TActionInputs& in) {
    std::vector<TActionState> states{
        {"Communication", in.Online, false},
        {"Off Line", true, !in.Online},
        {"E&xit", true, false},
        {"RY Help", true, false},
        {"About RY", true, false},
        {"Load Project", true, false},
        {"Save Project", true, false},
    };
    // The page actions follow in Actions order, one state each.
    for (const TPageAction& a : Actions) {
        // Needs at least one enabling entry, plus a non-zero identity or an on-line link where the
        // row asks for them.
        bool enabled = AnyEntry(in.Availability, a.EnabledBy) && (!a.NeedsIdentified || in.Identified) &&
                       (!a.NeedsOnline || in.Online);
        // While off-line, Labels, Printer Layout, Printer Ticket, Scope and Manage are enabled
        // even with an empty availability table.
        if (a.EnabledOffline && !in.Online) enabled = true;
        // Checked marks the action whose tag is the active page; with ActivePage at -1 no action
        // is checked.
        states.push_back({a.Action, enabled, in.ActivePage == a.Tag});
    }
    return states;
}

}  // namespace ryvorn
