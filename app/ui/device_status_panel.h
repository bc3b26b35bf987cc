// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

#include "app/main_window_host.h"

namespace ryvorn {

// Panel 0 of the status bar: the link's state word and the controller's address, on
// yellow while active, red on an error and white while off line.
class TDeviceStatusPanel : public QLabel {
    Q_OBJECT

  public:
    using TPanelState = TMainWindowHost::TPanelState;

    explicit TDeviceStatusPanel(QWidget* parent = nullptr);
    void SetState(TPanelState state, const QString& text);
    TPanelState State() const { return State_; }

  private:
    TPanelState State_ = TPanelState::Offline;
};

}  // namespace ryvorn
