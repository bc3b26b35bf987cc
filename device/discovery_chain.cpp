// SPDX-License-Identifier: MIT
// The discovery chain: which module is asked in which order, and which availability
// entries its answer sets.
#include "device/module_availability.h"
#include "device/modules/config_module.h"
#include "device/modules/ext_register_module.h"
#include "device/modules/indicator_module.h"
#include "device/modules/interpreter_module.h"
#include "device/modules/io_module.h"
#include "device/modules/kest_display_module.h"
#include "device/modules/kest_image_module.h"
#include "device/modules/label_module.h"
#include "device/modules/printer_module.h"
#include "device/modules/result_module.h"
#include "device/modules/rtc_module.h"
#include "device/modules/scope_module.h"
#include "device/modules/user_interface_module.h"
#include "device/modules/weigher_module.h"
#include "device/sbc_device.h"

namespace ryvorn {

namespace {

template <class Module>
Module& ModuleOf(TOxSbcDevice& device, TModuleSlot slot) {
    // The slot must hold a module of exactly this type, because static_cast performs no check.
    return static_cast<Module&>(*device.ControllerModule(slot));
}

bool Ok(const TOxModule& module) { return module.Status() == TOxModuleStatus::Ok; }

// Every Ask step returns whether the module answered, and sets its availability entries from the
// module state left by that call.
bool AskUserInterface(TOxSbcDevice& device, TModuleAvailability& table) {
    auto& ui = ModuleOf<TOxSbcUiModule>(device, TModuleSlot::UserInterface);
    const bool answered = ui.Info();
    // This sets the front-panel entry outright, so it must run before AskDisplayResource, which
    // only adds to it.
    table[avFrontPanel] = ui.Valid();
    return answered;
}

// The display resource presence adds to what the User Interface Info found.
bool AskDisplayResource(TOxSbcDevice& device, TModuleAvailability& table) {
    auto& display = ModuleOf<TOxKestDisplayModule>(device, TModuleSlot::DisplayResource);
    const bool answered = display.Presence();
    // ORed in so that a front panel found by the User Interface Info is not cleared when the
    // display resource is missing.
    table[avFrontPanel] = table[avFrontPanel] || display.Present();
    return answered;
}

bool AskDisplayImage(TOxSbcDevice& device, TModuleAvailability& table) {
    auto& image = ModuleOf<TOxKestImageModule>(device, TModuleSlot::DisplayImage);
    const bool answered = image.Presence();
    // Set from presence alone, without a status check.
    table[avDisplayImage] = image.Present();
    return answered;
}

bool AskInterpreter(TOxSbcDevice& device, TModuleAvailability& table) {
    auto& interpreter = ModuleOf<TOxSbcInterpreterModule>(device, TModuleSlot::Interpreter);
    const bool answered = interpreter.Info();
    const bool valid = interpreter.InfoValid();
    const std::array<uint32_t, 4> counts = interpreter.Counts();
    // An invalid Info clears all three entries, whatever the counts hold. Each entry needs its own
    // count to be non-zero.
    table[avInterpreter] = valid && counts[2] > 0;
    table[avTasks] = valid && counts[0] > 0;
    table[avInterpreterFourth] = valid && counts[3] > 0;
    return answered;
}

bool AskLabels(TOxSbcDevice& device, TModuleAvailability& table) {
    auto& labels = ModuleOf<TOxSbcLabelModule>(device, TModuleSlot::Label);
    const bool answered = labels.Info();
    // Both an Ok status and at least one label are needed.
    table[avLabels] = Ok(labels) && labels.LabelCount() != 0;
    return answered;
}

bool AskWeigher(TOxSbcDevice& device, TModuleAvailability& table) {
    auto& weigher = ModuleOf<TOxSbcWeigherModule>(device, TModuleSlot::Weigher);
    const bool answered = weigher.Info();
    // Set from the weigher's own presence, without a status check.
    table[avWeigher] = weigher.Present();
    return answered;
}

bool AskIo(TOxSbcDevice& device, TModuleAvailability& table) {
    auto& io = ModuleOf<TOxSbcIoModule>(device, TModuleSlot::Io);
    const bool answered = io.Info();
    // Any one of inputs, outputs or markers with a non-zero size makes the I/O available.
    table[avIo] = Ok(io) && (io.InputSize() != 0 || io.OutputSize() != 0 || io.MarkerSize() != 0);
    return answered;
}

bool AskIndicators(TOxSbcDevice& device, TModuleAvailability& table) {
    auto& indicators = ModuleOf<TOxSbcIndicatorModule>(device, TModuleSlot::Indicator);
    const bool answered = indicators.Info();
    table[avIndicators] = Ok(indicators) && indicators.Count() != 0;
    return answered;
}

bool AskExtRegisters(TOxSbcDevice& device, TModuleAvailability& table) {
    auto& registers = ModuleOf<TOxSbcExtRegisterModule>(device, TModuleSlot::ExtRegister);
    const bool answered = registers.Info();
    table[avExtRegisters] = Ok(registers) && registers.Count() != 0;
    return answered;
}

bool AskResults(TOxSbcDevice& device, TModuleAvailability& table) {
    auto& results = ModuleOf<TOxSbcResultModule>(device, TModuleSlot::Result);
    const bool answered = results.Info();
    // Results count as available only when SecondCount is positive.
    table[avResults] = Ok(results) && results.SecondCount() > 0;
    return answered;
}

bool AskClock(TOxSbcDevice& device, TModuleAvailability& table) {
    auto& clock = ModuleOf<TRtcModule>(device, TModuleSlot::RealTimeClock);
    const bool answered = clock.Read();
    // A clock that reads Ok but has no date still counts as unavailable.
    table[avClock] = Ok(clock) && clock.HasDate();
    return answered;
}

// A controller without a printer answers its Info all the same: the chain goes on.
bool AskPrinter(TOxSbcDevice& device, TModuleAvailability& table) {
    auto& printer = ModuleOf<TOxSbcPrinterModule>(device, TModuleSlot::Printer);
    const bool answered = printer.Info();
    const auto counts = printer.Snapshot().Counts;
    table[avPrinter] = Ok(printer) && counts[1] > 0;
    // Depends on the avPrinter entry set just above, so these two lines must stay in this order.
    table[avPrinterFirst] = table[avPrinter] && counts[0] > 0;
    return answered;
}

// Only "U" says the controller has the scope; any other reply keeps the chain going.
bool AskScope(TOxSbcDevice& device, TModuleAvailability& table) {
    auto& scope = ModuleOf<TOxSbcScopeModule>(device, TModuleSlot::Scope);
    const bool answered = scope.Availability();
    // Availability() reports whether the module answered; Available() says what it answered.
    table[avScope] = scope.Available();
    return answered;
}

// Only "U" says the controller has the configuration tree; any other reply keeps the
// chain going.
bool AskConfig(TOxSbcDevice& device, TModuleAvailability& table) {
    auto& config = ModuleOf<TOxSbcConfigModule>(device, TModuleSlot::Config);
    const bool answered = config.Availability();
    table[avConfig] = config.Available();
    return answered;
}

// The steps of modules a device does not hold yet are passed over; their rows keep
// their place in the chain.
constexpr TDiscoveryStep Chain[] = {
    {"User Interface Info", TModuleSlot::UserInterface, AskUserInterface},
    {"display resource presence", TModuleSlot::DisplayResource, AskDisplayResource},
    {"Interpreter Info", TModuleSlot::Interpreter, AskInterpreter},
    {"Label Info", TModuleSlot::Label, AskLabels},
    {"Weigher Info", TModuleSlot::Weigher, AskWeigher},
    {"display image presence", TModuleSlot::DisplayImage, AskDisplayImage},
    {"I/O Info", TModuleSlot::Io, AskIo},
    {"Indicator Info", TModuleSlot::Indicator, AskIndicators},
    {"Extended Registers Info", TModuleSlot::ExtRegister, AskExtRegisters},
    {"Result Info", TModuleSlot::Result, AskResults},
    {"Clock read", TModuleSlot::RealTimeClock, AskClock},
    {"Scope availability", TModuleSlot::Scope, AskScope},
    {"Printer Info", TModuleSlot::Printer, AskPrinter},
    {"Config availability", TModuleSlot::Config, AskConfig},
};

}  // namespace

// The span views a static array, so it stays valid for the program's life, and its order is the
// order the steps run in.
std::span<const TDiscoveryStep> DiscoveryChain() { return Chain; }

}  // namespace ryvorn
