// SPDX-License-Identifier: MIT
#include "link/ui/fra_usb_setup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ryvorn {

TFraUsbSetup::TFraUsbSetup(QWidget* parent)
    : QWidget(parent),
      Devices_(new QListWidget),
      Discover_(new QPushButton(QStringLiteral("Discover"))),
      Error_(new QLabel) {
    // The error line stays hidden until a discovery fails and gives it text.
    Error_->setWordWrap(true);
    Error_->setVisible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Discover_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Connected usb device(s)")));
    // Stretch factor 1 gives the list all the extra height of the page.
    layout->addWidget(Devices_, 1);
    layout->addWidget(Error_);
    layout->addLayout(buttons);
}

}  // namespace ryvorn
