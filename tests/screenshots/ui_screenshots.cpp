// SPDX-License-Identifier: MIT
// Pictures of the windows for the documentation: `ui_screenshots NAME FILE.png` builds
// the window NAME in a fixed state on fixed ports, shows it and saves what it shows.
// scripts/screenshot runs it on an X server of its own.
#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "link/ui/comport_setup.h"
#include "tests/link/fake_port_source.h"
#include "tests/support/ui/qt_test_setup.h"

namespace ryvorn {

namespace {

// The link settings as the main window presets them.
std::unique_ptr<TComportSetup> LinkSettings(int page, int remotePort) {
    auto dialog = std::make_unique<TComportSetup>(std::make_shared<FakePortSource>(DeskPorts()),
                                                  SerialPortMap::FromText(""));
    dialog->SetSerialPort(101);
    dialog->SetBaudrate(57600);
    dialog->SetDeviceAddress(1);
    dialog->SetIpAddress("127.0.0.2");
    dialog->SetRemotePort(remotePort);
    dialog->SetLocalPort(0);
    dialog->SetActivePage(page);
    dialog->SetDefaultLocalPort(0);
    dialog->SetDefaultRemotePort(6768);
    return dialog;
}

const std::map<std::string, std::function<std::unique_ptr<QWidget>()>>& Windows() {
    static const std::map<std::string, std::function<std::unique_ptr<QWidget>()>> windows{
        {"link-settings", [] { return LinkSettings(0, 6768); }},
        // Ports away from the defaults, so the port panel is enabled.
        {"link-settings-ethernet", [] { return LinkSettings(1, 6770); }},
    };
    return windows;
}

}  // namespace

}  // namespace ryvorn

int main(int argc, char** argv) {
    ryvorn::qttest::UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    ryvorn::qttest::UseFixedLook();
    const auto& windows = ryvorn::Windows();
    const auto window = argc == 3 ? windows.find(argv[1]) : windows.end();
    if (window == windows.end()) {
        std::fprintf(stderr, "usage: ui_screenshots NAME FILE.png; NAME is one of:");
        for (const auto& [name, make] : windows) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    const auto widget = window->second();
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget.get())) {
        std::fprintf(stderr, "ui_screenshots: %s never showed\n", argv[1]);
        return 1;
    }
    if (!widget->grab().save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "ui_screenshots: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
