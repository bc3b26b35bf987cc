// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/main_shell.h"
#include "device/module_availability.h"

namespace ryvorn {

class TOxSbcDevice;
class TRequestFlag;

// The tags of the main window's pages; each tab carries one.
enum TPageTag : int {
    ptFront = 0,
    ptControl = 1,
    ptIo = 2,
    ptProcess = 3,
    ptLabels = 4,
    ptScope = 7,  // hidden
    ptIndicators = 8,
    ptResults = 9,
    ptPrinterLayout = 10,
    ptPrinterTicket = 11,
    ptClock = 12,
    ptSbcScope = 14,
    ptConfig = 15,
};

// A request flag of one of the device's modules.
using TFlagOf = TRequestFlag& (*)(TOxSbcDevice&);

// One page: its tag, its tab's caption and the request flags that switch its modules on
// while it is shown. A page whose module does not exist yet raises nothing.
struct TPageRow {
    int Tag;
    const char* Caption;
    std::array<TFlagOf, 2> Flags;  // nullptr where unused
    // Only once the device is identified and the discovery found a display.
    bool NeedsDisplay;
};

std::span<const TPageRow> PageTable();
const TPageRow* PageRowOf(int tag);

// Switches on the modules of the page: the flags of its row are raised (the caller has
// stopped all module activity before). The front page's flag is raised only with
// displayReady. The results page is the caller's: it asks first.
void SwitchOnPageModules(TOxSbcDevice& device, int tag, bool displayReady);

// The actions that select a page, with the page's tag, the availability entries that
// show its tab after a discovery, and those that enable the action.
struct TPageAction {
    const char* Action;
    int Tag;
    uint16_t ShownBy;    // availability entries as bits; the tab shows when any is set
    uint16_t EnabledBy;  // the same for enabling the action
    bool NeedsIdentified;
    bool NeedsOnline;
    bool EnabledOffline;  // enabled whenever off-line, whatever the table says
};

std::span<const TPageAction> PageActions();
const TPageAction* PageActionOf(const std::string& action);

// Whether any entry of the mask is set in the table.
bool AnyEntry(const TModuleAvailability& table, uint16_t entries);

// What the enabling of the actions depends on.
struct TActionInputs {
    bool Online = false;
    bool Identified = false;  // the live device has a non-zero identity code
    TModuleAvailability Availability{};
    int ActivePage = -1;
};

// Every action of the main window with its enabled and checked state, in menu order.
std::vector<TActionState> ActionStates(const TActionInputs& inputs);

}  // namespace ryvorn
