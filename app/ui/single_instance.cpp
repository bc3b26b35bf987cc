// SPDX-License-Identifier: MIT
#include "app/ui/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace ryvorn {

namespace {

constexpr char ActivateRequest[] = "activate\n";
constexpr char ActivateAnswer[] = "ok\n";

QString RuntimeDirectory() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

}  // namespace

QString TSingleInstance::KeyFor(const QString& executableName, const QString& settingsDirectory) {
    // The settings' place is part of the key: the simulated controller's window (settings
    // of its own) and a test's window (a directory of its own) run beside the real one.
    // Resolved as the file system does (symbolic links, relative paths), so that one
    // directory always gives one key; a directory not there yet by its absolute path.
    QString place = QFileInfo(settingsDirectory).canonicalFilePath();
    if (place.isEmpty()) place = QDir::cleanPath(QDir(settingsDirectory).absolutePath());
    const QByteArray hash =
        QCryptographicHash::hash(place.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("%1-%2-%3").arg(executableName).arg(::getuid()).arg(QString::fromLatin1(hash));
}

TSingleInstance::TSingleInstance(const QString& key, QObject* parent)
    : QObject(parent),
      ServerName_(key),
      Lock_(RuntimeDirectory() + QLatin1Char('/') + key + QStringLiteral(".lock")) {
    Lock_.setStaleLockTime(0);  // only a dead holder makes it stale, never its age
}

TSingleInstance::~TSingleInstance() {
    if (Server_) Server_->close();
}

bool TSingleInstance::Acquire() {
    if (!Lock_.tryLock(0)) return false;
    Server_ = new QLocalServer(this);
    Server_->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket of that name is left over from a crash.
    QLocalServer::removeServer(ServerName_);
    connect(Server_, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
    Server_->listen(ServerName_);
    return true;
}

void TSingleInstance::Accept() {
    while (QLocalSocket* socket = Server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Answered from the event loop as the request arrives: the first window never
        // blocks on a later start that hangs.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) return;
            const bool activate = socket->readLine() == ActivateRequest;
            socket->write(ActivateAnswer);
            socket->flush();
            socket->disconnectFromServer();
            if (activate && OnActivate) OnActivate();
        });
    }
}

bool TSingleInstance::ActivateFirst(int timeoutMs) const {
    // A later start has no window and no event loop yet, so its waits are plain bounded waits.
    QLocalSocket socket;
    socket.connectToServer(ServerName_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(ActivateRequest);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    }
    return socket.readLine() == ActivateAnswer;
}

}  // namespace ryvorn
