// SPDX-License-Identifier: MIT
#pragma once

// The main window's logic without widgets: it owns the link, the protocol thread, the
// three device objects, the worker and the view mediator, and drives the window through
// TMainWindowHost. The desktop window forwards its events (timer, tab changes, actions,
// posted messages) here; tests drive it with a fake host against the simulated controller.
//
// Sketch of the interface the window is written against; the implementation may add to it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window_host.h"

namespace ryvorn {

class TMainConfig;
class TDirectories;
class TMainThreadInvoker;
class TOxSbcDevice;
class TSbcThread;
class TDeviceViewMediator;

// The link values the "Communication" dialog shows and returns.
struct TLinkChoice {
    int Layer = 0;  // 0 serial, 1 UDP, 2 USB
    int ComPort = 0;
    int Baudrate = 57600;
    int SerialAddress = 0;
    std::string IpAddress = "10.1.2.1";
    int RemotePort = 6768;
    int LocalPort = 0;
    int UsbPort = 0;
};

// Enabled (and checked) state of the main window's actions, by their captions.
struct TActionState {
    std::string Caption;
    bool Enabled = true;
    bool Checked = false;
};

class TMainShell {
  public:
    TMainShell(TMainWindowHost& host, TMainThreadInvoker& invoker, TMainConfig& config,
               TDirectories& directories);
    ~TMainShell();

    // Start-up after the settings were read: USB look-up, link, protocol thread, devices,
    // mediator, module handlers, worker. projectDirectory: the first command-line
    // parameter, empty when none.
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

    TLinkChoice LinkChoice() const;
    // The "Communication" dialog accepted: stores the values and rebuilds the link when
    // the layer, a port or the baud rate changed.
    void ApplyLinkChoice(const TLinkChoice& choice);
    void UsbArrival();
    // Looks the adapters up again itself.
    void UsbRemoval();

    // "Load Project" (after the window asked) and "Save Project": the mediator's message.
    std::string LoadProject();
    std::string SaveProject();
    // "RY Help": the help file, or the message when it is missing.
    std::string HelpFile(std::string& missingMessage) const;

    std::vector<TActionState> ActionStates() const;
    bool Online() const;
    TOxSbcDevice& LiveDevice();
    TSbcThread& Worker();
    TDeviceViewMediator& Mediator();
    std::string ProjectDataDirectory() const;
};

}  // namespace ryvorn
