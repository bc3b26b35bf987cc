// SPDX-License-Identifier: MIT
#include "link/ui/fra_com_setup.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "link/link_setup_model.h"
#include "link/ui/serial_combo_box.h"

namespace ryvorn {

TFraComSetup::TFraComSetup(std::shared_ptr<TSerialPortSource> source, SerialPortMap map, QWidget* parent)
    : QWidget(parent),
      Port_(new TSerialComboBox(std::move(source), std::move(map))),
      Baudrate_(new QComboBox),
      AddressLabel_(new QLabel(QStringLiteral("Address:"))),
      Address_(new QSpinBox) {
    // Combo index i is BaudTable entry i. This is the index the dialog passes to and from the
    // model's baud item.
    for (const auto& item : BaudTable) {
        // The length is passed explicitly, so the table text need not end in a null.
        Baudrate_->addItem(QString::fromLatin1(item.Text.data(), static_cast<qsizetype>(item.Text.size())));
    }
    // The range 0..255 keeps the value within a byte.
    Address_->setRange(0, 255);
    // The bus address matters only where the main window presets one.
    AddressLabel_->setVisible(false);
    Address_->setVisible(false);

    auto* serial = new QGroupBox(QStringLiteral("Serial Port:"));
    auto* serialForm = new QFormLayout(serial);
    // The picker fills itself from `source` and `map` as soon as it is built.
    serialForm->addRow(QStringLiteral("COM:"), Port_);
    serialForm->addRow(QStringLiteral("Baudrate:"), Baudrate_);

    auto* device = new QGroupBox(QStringLiteral("Device:"));
    auto* deviceForm = new QFormLayout(device);
    deviceForm->addRow(AddressLabel_, Address_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(serial);
    layout->addWidget(device);
    layout->addStretch();
}

}  // namespace ryvorn
