// SPDX-License-Identifier: MIT
#include "app/ui/device_status_panel.h"

namespace ryvorn {

namespace {

// Keeps a status-bar label's background colour in step with the link's state. SetState stores the
// state, sets the text and rebuilds the style sheet from BackgroundOf, which maps Active to
// yellow, Error to red, and Offline or any unlisted value to white. The constructor starts the
// panel off line with empty text.
QString BackgroundOf(TDeviceStatusPanel::TPanelState state) {
    switch (state) {
        case TDeviceStatusPanel::TPanelState::Active: return QStringLiteral("#ffff00");
        case TDeviceStatusPanel::TPanelState::Error: return QStringLiteral("#ff0000");
        case TDeviceStatusPanel::TPanelState::Offline: break;
    }
    return QStringLiteral("#ffffff");
}

}  // namespace

TDeviceStatusPanel::TDeviceStatusPanel(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("deviceStatusPanel"));
    setMinimumWidth(260);
    setMargin(2);
    SetState(TPanelState::Offline, QString());
}

void TDeviceStatusPanel::SetState(TPanelState state, const QString& text) {
    State_ = state;
    setText(text);
    setStyleSheet(QStringLiteral("QLabel { background: %1; color: black; border: 1px solid gray; }")
                      .arg(BackgroundOf(state)));
}

}  // namespace ryvorn
