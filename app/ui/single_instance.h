// SPDX-License-Identifier: MIT
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace ryvorn {

// One running window per user and settings: the first start holds a lock file and
// listens on a local socket; a second start finds the lock taken, asks the first over the
// socket to bring its window to the front, and ends. A lock left by a crashed start is
// stale and taken over (QLockFile knows the holder's process id).
class TSingleInstance : public QObject {
    Q_OBJECT

  public:
    // key: names the lock and the socket (the executable's name and the settings' place).
    explicit TSingleInstance(const QString& key, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // True when this process is the first: it then listens for later starts.
    bool Acquire();
    // From a later start: asks the first to come to the front; true when it answered.
    bool ActivateFirst(int timeoutMs = 3000) const;
    // Called in the first process when a later start asked for the window.
    std::function<void()> OnActivate;

    QString ServerName() const { return ServerName_; }
    static QString KeyFor(const QString& executableName, const QString& settingsDirectory);

  private:
    void Accept();

    QString ServerName_;
    QLockFile Lock_;
    QLocalServer* Server_ = nullptr;
};

}  // namespace ryvorn
