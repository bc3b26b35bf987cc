// SPDX-License-Identifier: MIT
#include "link/ui/serial_combo_box.h"

#include "link/com_port_list.h"
#include "link/serial_combo_items.h"

namespace ryvorn {

TSerialComboBox::TSerialComboBox(std::shared_ptr<TSerialPortSource> source, SerialPortMap map,
                                 QWidget* parent)
    : QComboBox(parent), Source_(std::move(source)), Map_(std::move(map)) {
    // The first Refresh has nothing selected, so Port() is -1 and SerialComboItems' index rule
    // alone picks the item.
    Refresh();
}

void TSerialComboBox::Refresh() {
    // The selection is read before clear() discards it.
    const int selected = Port();
    const auto items = SerialComboItems(SetupEnumAvailableComPorts(*Source_, Map_));
    clear();
    // The port number is stored as item data, which Port() and SetPort() look up.
    for (const auto& item : items) addItem(QString::fromLatin1(item.Text), item.Port);
    setCurrentIndex(SerialComboIndex(items, selected));
}

int TSerialComboBox::Port() const {
    const int index = currentIndex();
    // An empty combo has index -1, which returns -1 without touching item data.
    return index < 0 ? -1 : itemData(index).toInt();
}

void TSerialComboBox::SetPort(int port) {
    const int index = findData(port);
    if (index >= 0) setCurrentIndex(index);
}

}  // namespace ryvorn
