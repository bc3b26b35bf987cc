// SPDX-License-Identifier: MIT
#pragma once

#include <QComboBox>
#include <memory>

#include "link/serial_port_map.h"
#include "link/serial_port_source.h"

namespace ryvorn {

// The serial port picker: every present port with its description, in number order,
// each item carrying its port number.
class TSerialComboBox : public QComboBox {
    Q_OBJECT

  public:
    TSerialComboBox(std::shared_ptr<TSerialPortSource> source, SerialPortMap map, QWidget* parent = nullptr);

    // Lists the ports afresh, keeping the selected port selected while it is present.
    void Refresh();
    // The selected item's port number; -1 when nothing is selected.
    int Port() const;
    // Selects the item of that port; nothing happens when it is not listed.
    void SetPort(int port);

  private:
    std::shared_ptr<TSerialPortSource> Source_;
    SerialPortMap Map_;
};

}  // namespace ryvorn
