// SPDX-License-Identifier: MIT
#include "app/shell_texts.h"

#include "device/device_family.h"
#include "device/job_states.h"
#include "device/modules/interpreter_module.h"
#include "device/sbc_device.h"
#include "link/ip_address.h"

namespace ryvorn {

// Builds the display strings that the main window shows for a controller: uptime and counter
// lines, module failure lines, transfer progress, the status-panel word and colour state, and the
// caption of an identified device. UptimeText cuts a duration into whole days, the hours left over
// and the minutes left over. For example, 90061 s gives 1 day (90061/86400), 1 hour (3661/3600)
// and 1 minute (61/60), so the result is "Days: 1 Hours: 1 Min: 1 ". A duration under one hour
// shows only the minutes.
std::string UptimeText(uint32_t s) {
    std::string text;
    if (s >= 86400) text += "Days: " + std::to_string(s / 86400) + " ";
    if (s >= 3600) text += "Hours: " + std::to_string((s % 86400) / 3600) + " ";
    text += "Min: " + std::to_string((s % 3600) / 60) + " ";
    return text;
}

std::string SystemLine(const TSysInterfaceData& c) {
    if (c.AliveTime == 0) return {};
    return "Alive: " + UptimeText(c.AliveTime) + " - Time-up: " + UptimeText(c.UpTime) +
           " - Resets: " + std::to_string(c.Resets);
}

std::string JobTimeoutText(uint8_t jobState) {
    return "Command cancelled\nCommand: " + JobStateText(jobState);
}

std::string ReportModuleName(TModuleSlot slot, const std::string& moduleName) {
    switch (slot) {
        case TModuleSlot::Recipe: return "Recipe";
        case TModuleSlot::Link: return "LabelLink";
        case TModuleSlot::Result: return "Result";
        case TModuleSlot::Printer: return "Printer";
        case TModuleSlot::Encryption: return "Encryption";
        case TModuleSlot::ExtRegister: return "Extended Register";
        case TModuleSlot::DisplayResource: return "Kest Display Image";
        case TModuleSlot::DisplayImage: return "Kest Image Command";
        // Any slot not listed above, including System, is reported under the module's own name.
        default: return moduleName;
    }
}

std::string FailureLine(TModuleSlot slot, const TOxModule& module, uint8_t function) {
    return FailureReport(ReportModuleName(slot, module.Name()), function, module.Status(),
                         module.LastFailureReason());
}

TModuleSlot SlotOfModule(const TOxSbcDevice& device, const TOxModule& module) {
    for (const auto& row : ModuleSlotOrders) {
        // The match is by address, not by contents, so only the device's own module object
        // matches; the first row in ModuleSlotOrders that holds it wins.
        if (device.Module(row.Slot) == &module) return row.Slot;
    }
    // System is also what a module gets when no slot of this device holds it.
    return TModuleSlot::System;
}

std::string ProgressPanelText(int percent) { return std::to_string(percent) + "% Done"; }

std::string ProgressMemoText(const std::string& text, int percent) {
    return text + " " + ProgressPanelText(percent);
}

TMainWindowHost::TPanelState StatusPanelState(const TDeviceStatus& s) {
    if (!s.Online) return TMainWindowHost::TPanelState::Offline;
    return s.Error ? TMainWindowHost::TPanelState::Error : TMainWindowHost::TPanelState::Active;
}

std::string StatusPanelText(const TDeviceStatus& s) {
    // Being off line takes precedence over the error flag, so a device that is off line and has an
    // error shows "OFF-LINE".
    const char* state = !s.Online ? "OFF-LINE" : s.Error ? "ERROR" : "ACTIVE";
    const std::string word = state;
    switch (s.Layer) {
        case 0: return word + " Serial Address: " + std::to_string(s.Address);
        // For layer 1 the signed Address is reinterpreted as the 32-bit value that AddressToString
        // formats.
        case 1: return word + " Ethernet Address: " + AddressToString(static_cast<uint32_t>(s.Address));
        // Any layer other than 0 or 1 shows "USB" with no address.
        default: return word + " USB";
    }
}

std::string DeviceTitle(const TOxSbcDevice& device, const std::string& projectDirectory) {
    TCaptionValues v;
    v.IdCode = device.IdCode();
    v.Version = device.Version();
    v.Build = device.Build();
    v.SerialNumber = device.SerialNumber();
    // The module version and build come from the interpreter module, not from the device itself.
    v.ModuleVersion = device.Interpreter().ModuleVersion();
    v.ModuleBuild = device.Interpreter().ModuleBuild();
    v.Project = projectDirectory;
    return DeviceCaption(v);
}

}  // namespace ryvorn
