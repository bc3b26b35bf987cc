// SPDX-License-Identifier: MIT
#pragma once

namespace ryvorn {

class TfrmMainExt;
class TfraControl;
class TFraRegisters;
class TfraIo;
class TfraIndicators;
class TfraExtRegisters;
class TfraResults;
class TFraRtc;
class TfraSbcScope;
class TfraConfig;

// The monitoring pages of the main window, owned by its page control.
struct TMonitoringPages {
    TfraControl* Control = nullptr;
    TFraRegisters* Registers = nullptr;
    TfraIndicators* Indicators = nullptr;
    TfraExtRegisters* ExtRegisters = nullptr;
    TFraRtc* Clock = nullptr;
    TfraSbcScope* Scope = nullptr;
    TfraIo* Io = nullptr;
    TfraResults* Results = nullptr;
    TfraConfig* Config = nullptr;
};

// Adds the I/O, "Process" (registers), "Control" (tasks), "Indicators && Registers",
// "Results", "Clock", "Sbc Scope" and "Config" pages to the window, registers their views in the
// mediator's order and lets the module updates of the live device reach them. Before the
// window starts.
TMonitoringPages AddMonitoringPages(TfrmMainExt& window);

}  // namespace ryvorn
