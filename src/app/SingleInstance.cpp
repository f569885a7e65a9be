/*
 * Lets a later start find a running one through a local socket named after the data folder.
 * claim() first tries to connect as a client; only when nobody answers does it become the server,
 * whose connections then arrive through the event loop as reopenRequested.
 */
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

namespace quillorbit {

namespace {
constexpr char kReopen[] = "reopen\n";
constexpr int kAnswerMs = 1000;
}  // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), key_(key) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::keyForDataFolder(const QString& dataFolder) {
    const QByteArray hash =
        QCryptographicHash::hash(dataFolder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    // 16 hex digits are the first 8 bytes of the hash, so the name has 27 characters however long
    // the folder's path is.
    return QStringLiteral("quillorbit-") + QString::fromLatin1(hash);
}

bool SingleInstance::claim() {
    {
        QLocalSocket probe;
        probe.connectToServer(key_);
        if (probe.waitForConnected(kAnswerMs)) {
            probe.write(kReopen);
            probe.waitForBytesWritten(kAnswerMs);
            probe.disconnectFromServer();
            return false;
        }
    }
    server_ = new QLocalServer(this);
    // Only this user may connect.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(key_)) {
        // Nobody answered: what is left is a socket of a process that ended.
        QLocalServer::removeServer(key_);
        server_->listen(key_);
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            auto read = [this, socket] {
                if (socket->readAll().contains("reopen")) {
                    emit reopenRequested();
                }
            };
            connect(socket, &QLocalSocket::readyRead, this, read);
            // Takes in what arrived just before the other side hung up. Each read empties the
            // socket, so a request already seen is not reported again.
            connect(socket, &QLocalSocket::disconnected, this, [socket, read] {
                read();
                socket->deleteLater();
            });
            // The bytes may have come before readyRead was connected.
            read();
        }
    });
    return true;
}

}  // namespace quillorbit
