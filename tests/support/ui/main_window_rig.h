// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/directories.h"
#include "app/main_config.h"
#include "app/ui/main_window.h"
#include "device/ui/qt_main_thread_invoker.h"

namespace ryvorn {

namespace testing {
class SimProcess;
}

// The main window on one simulated controller over UDP loopback, with its settings in a
// temporary home of its own. Every message box is answered Yes (or Ok) and its text kept;
// the machine's own USB adapters are not looked at, so the layer stays UDP.
//
// The window is built but not started: a test adds its pages and prompts, then calls
// Start. A rig that hands the window objects of its own (prompts) calls Close in its
// destructor, so that the window is gone before they are.
class TMainWindowRig {
  public:
    // How long the rig waits for the controller (ms); the tests' waits use it too.
    static constexpr int Deadline = 20000;

    explicit TMainWindowRig(testing::SimProcess& sim);
    ~TMainWindowRig();
    TMainWindowRig(const TMainWindowRig&) = delete;
    TMainWindowRig& operator=(const TMainWindowRig&) = delete;

    // Connects and shows the window; an empty size keeps the window's own.
    void Start(QSize size = {});
    void Close();
    // Shows the page of an action once the controller offers it.
    bool Open(const char* action);

    QTemporaryDir Home;
    TMainConfig Config;
    TDirectories Directories;
    TQtMainThreadInvoker Invoker;
    std::unique_ptr<TfrmMainExt> Window;
    std::vector<std::string> Messages;  // the message boxes' texts, in order
};

}  // namespace ryvorn
