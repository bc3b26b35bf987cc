// SPDX-License-Identifier: MIT
#include "tests/support/ui/main_window_rig.h"

#include <QElapsedTimer>
#include <QTest>

#include "app/main_shell.h"
#include "tests/support/sim_process.h"

namespace ryvorn {

// Directories is rooted in the temporary Home, which is declared before it and so already exists.
TMainWindowRig::TMainWindowRig(testing::SimProcess& sim) : Directories(Home.path().toStdString()) {
    Config.Protocol().SetCommunicationLayer(TProtocolSettings::Udp);
    Config.Devices().SetIpAddress(sim.UdpHost());
    // std::stoi throws std::invalid_argument on an empty port, which is what a simulator that
    // never became ready leaves.
    Config.Protocol().UdpSettings().SetRemotePort(std::stoi(sim.UdpPort()));
    Directories.CreateStandardDirectories(Config);
    Window = std::make_unique<TfrmMainExt>(Config, Directories, Invoker);
    Window->SetMessageHook([this](TMainWindowHost::TDialogKind, const std::string& text, unsigned buttons) {
        Messages.push_back(text);
        // Picks Yes when the box offers it and Ok otherwise.
        return (buttons & TMainWindowHost::Yes) ? TMainWindowHost::Yes : TMainWindowHost::Ok;
    });
    // No USB adapters are reported, so the layer stays UDP.
    Window->Shell().SetUsbLookup([] { return std::vector<int>{}; });
}

TMainWindowRig::~TMainWindowRig() { Close(); }

void TMainWindowRig::Start(QSize size) {
    if (size.isValid()) Window->resize(size);
    Window->Start("");
    Window->show();
}

void TMainWindowRig::Close() {
    // The null check lets both a test and the destructor call Close.
    if (!Window) return;
    Window->close();
    Window.reset();
}

bool TMainWindowRig::Open(const char* action) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < Deadline) {
        // Tries every 50 ms until Deadline; qWait runs the event loop, so the window can take in
        // the controller's answers meanwhile.
        if (Window->Shell().PageAction(action)) return true;
        QTest::qWait(50);
    }
    return false;
}

}  // namespace ryvorn
