// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace ryvorn {

// SIGTERM, SIGINT and SIGHUP (a logout, a service stop, Ctrl-C in the terminal) close the
// window the normal way, so that the settings are saved and the threads stopped in order,
// instead of ending the process where it stands. The handler only writes a byte to a
// socket pair; the event loop reads it and calls OnSignal on the main thread.
class TTerminationSignals : public QObject {
    Q_OBJECT

  public:
    explicit TTerminationSignals(QObject* parent = nullptr);
    ~TTerminationSignals() override;

    std::function<void(int signal)> OnSignal;

  private:
    void Read();

    QSocketNotifier* Notifier_ = nullptr;
};

}  // namespace ryvorn
