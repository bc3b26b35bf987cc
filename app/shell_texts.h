// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "app/main_window_host.h"
#include "device/module_slots.h"
#include "device/module_status.h"
#include "device/modules/system_interface_data.h"

namespace ryvorn {

class TOxModule;
class TOxSbcDevice;

// The window's caption before a controller is identified.
inline constexpr const char* DesignCaption = "Ry Vorn II";

// A duration in seconds as the system line shows it: "Days: %d " from one day on,
// "Hours: %d " from one hour on, "Min: %d " always; hours and minutes are what remains
// of the larger units.
std::string UptimeText(uint32_t seconds);
// "Alive: %s - Time-up: %s - Resets: %d"; empty (the panel cleared) while the alive time is 0.
std::string SystemLine(const TSysInterfaceData& counters);

// The warning of a transfer job that timed out: "Command cancelled", a line break,
// "Command: " and the job state's text.
std::string JobTimeoutText(uint8_t jobState);

// The name a failure report gives a module: the report's own names for some, the
// module's name for the others.
std::string ReportModuleName(TModuleSlot slot, const std::string& moduleName);
// The report line of a module's failed operation: its report name, the function's
// failure text and the status text, then the link's reason where one is known.
std::string FailureLine(TModuleSlot slot, const TOxModule& module, uint8_t function);
// The slot of one of the device's modules (System for a module the device does not hold).
TModuleSlot SlotOfModule(const TOxSbcDevice& device, const TOxModule& module);

// Status-bar panel 2 during a transfer: "40% Done".
std::string ProgressPanelText(int percent);
// The memo line of a transfer with a text: "<text> 40% Done".
std::string ProgressMemoText(const std::string& text, int percent);

// What the device status panel holds.
struct TDeviceStatus {
    int Layer = 0;  // 0 serial, 1 UDP, 2 USB
    int32_t Address = 0;
    bool Online = false;
    bool Error = false;
};
TMainWindowHost::TPanelState StatusPanelState(const TDeviceStatus& status);
// "OFF-LINE", "ERROR" or "ACTIVE", then "Serial Address: 3", "Ethernet Address: 10.1.2.1"
// or "USB".
std::string StatusPanelText(const TDeviceStatus& status);

// The caption of an identified device, with the project directory.
std::string DeviceTitle(const TOxSbcDevice& device, const std::string& projectDirectory);

// The results page's question before it starts the upload.
inline constexpr const char* UploadResultsQuestion =
    "Uploaded results are no longer available for other Applications, Start uploading??";
inline constexpr const char* NotSupportedText = "Sorry, NOT supported with this type of devices.";
inline constexpr const char* CommandCancelledText = "Command is Cancelled";
inline constexpr const char* DeviceBusyText = "Device is busy";
inline constexpr const char* ProgramsClearedText = "ALL programs and recipes are cleared";
inline constexpr const char* HelpFileName = "Ry Vorn II help.chm";

}  // namespace ryvorn
