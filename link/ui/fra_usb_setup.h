// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace ryvorn {

// The "Usb" page: the controllers' adapters found by the discovery, and a line for
// the discovery's error.
class TFraUsbSetup : public QWidget {
    Q_OBJECT

  public:
    explicit TFraUsbSetup(QWidget* parent = nullptr);

    QListWidget* Devices() const { return Devices_; }
    QPushButton* Discover() const { return Discover_; }
    QLabel* Error() const { return Error_; }

  private:
    QListWidget* Devices_;
    QPushButton* Discover_;
    QLabel* Error_;
};

}  // namespace ryvorn
