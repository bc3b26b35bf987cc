// SPDX-License-Identifier: MIT
#include "link/ui/fra_udp_setup.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ryvorn {

TfraUdpSetup::TfraUdpSetup(QWidget* parent)
    : QWidget(parent),
      IpAddress_(new QLineEdit(QStringLiteral("0.0.0.0"))),
      Ping_(new QPushButton(QStringLiteral("..."))),
      UseDefaultPorts_(new QCheckBox(QStringLiteral("Use default port settings."))),
      PortPanel_(new QWidget),
      RemotePort_(new QSpinBox),
      LocalPort_(new QSpinBox),
      Problems_(new QLabel) {
    // Up to four dotted numbers of up to three digits, so that typing stays free; what is
    // not a whole address is refused on OK.
    const QRegularExpression ipv4(QStringLiteral("\\d{1,3}(\\.\\d{1,3}){0,3}"));
    IpAddress_->setValidator(new QRegularExpressionValidator(ipv4, IpAddress_));
    Ping_->setToolTip(QStringLiteral("Ping Ip address"));
    // A small button beside the field, not the style's minimum push button width.
    Ping_->setMaximumWidth(Ping_->fontMetrics().horizontalAdvance(Ping_->text()) + 24);
    UseDefaultPorts_->setChecked(true);
    for (auto* port : {RemotePort_, LocalPort_}) port->setRange(0, 10000);

    auto* address = new QHBoxLayout;
    address->addWidget(IpAddress_, 1);
    address->addWidget(Ping_);

    auto* ports = new QFormLayout(PortPanel_);
    ports->setContentsMargins(0, 0, 0, 0);
    ports->addRow(QStringLiteral("Remote port."), RemotePort_);
    ports->addRow(QStringLiteral("Local port."), LocalPort_);
    PortPanel_->setEnabled(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Remote IP addr:"), address);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(UseDefaultPorts_);
    layout->addWidget(PortPanel_);
    Problems_->setObjectName(QStringLiteral("Problems"));
    Problems_->setWordWrap(true);
    Problems_->setStyleSheet(QStringLiteral("color: #b00000"));
    Problems_->hide();
    layout->addWidget(Problems_);
    layout->addStretch();
}

}  // namespace ryvorn
