// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <memory>

#include "link/serial_port_map.h"
#include "link/serial_port_source.h"

class QComboBox;
class QLabel;
class QSpinBox;

namespace ryvorn {

class TSerialComboBox;

// The "Comport" page: the port, its baud rate and the controller's bus address. It only
// shows controls; the dialog keeps the values.
class TFraComSetup : public QWidget {
    Q_OBJECT

  public:
    TFraComSetup(std::shared_ptr<TSerialPortSource> source, SerialPortMap map, QWidget* parent = nullptr);

    TSerialComboBox* Port() const { return Port_; }
    QComboBox* Baudrate() const { return Baudrate_; }
    QLabel* AddressLabel() const { return AddressLabel_; }
    QSpinBox* Address() const { return Address_; }

  private:
    TSerialComboBox* Port_;
    QComboBox* Baudrate_;
    QLabel* AddressLabel_;
    QSpinBox* Address_;
};

}  // namespace ryvorn
