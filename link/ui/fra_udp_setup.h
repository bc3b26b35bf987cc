// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace ryvorn {

// The "Ethernet" page: the controller's IPv4 address, the ping button and the two UDP
// ports, which are editable only while the defaults are not in use; below them, why the
// values were refused.
class TfraUdpSetup : public QWidget {
    Q_OBJECT

  public:
    explicit TfraUdpSetup(QWidget* parent = nullptr);

    QLineEdit* IpAddress() const { return IpAddress_; }
    QPushButton* Ping() const { return Ping_; }
    QCheckBox* UseDefaultPorts() const { return UseDefaultPorts_; }
    QWidget* PortPanel() const { return PortPanel_; }
    QSpinBox* RemotePort() const { return RemotePort_; }
    QSpinBox* LocalPort() const { return LocalPort_; }
    // Why OK was refused, naming the fields; hidden while there is nothing to say.
    QLabel* Problems() const { return Problems_; }

  private:
    QLineEdit* IpAddress_;
    QPushButton* Ping_;
    QCheckBox* UseDefaultPorts_;
    QWidget* PortPanel_;
    QSpinBox* RemotePort_;
    QSpinBox* LocalPort_;
    QLabel* Problems_;
};

}  // namespace ryvorn
