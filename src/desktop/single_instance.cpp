/*
 * Keeps one running copy per data folder over a local socket. The running copy listens on a name
 * derived from the folder, and a later start connects, sends a raise line and waits for a raised
 * reply. The server answers each connection line by line and calls the raise callback after a
 * matching request. activateRunning is the blocking client side.
 */
#include "desktop/single_instance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

namespace billable {

namespace {

// Both lines end in a newline because each side reads whole lines.
const QByteArray kRaise = "raise\n";
const QByteArray kRaised = "raised\n";

}  // namespace

// The prefix plus the first 24 hex digits of the folder's SHA-256, so one path always gives one
// name and no path characters reach it.
QString SingleInstance::serverName(const std::string& folder) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(folder), QCryptographicHash::Sha256);
    return QStringLiteral("billable-") + QString::fromLatin1(hash.toHex().left(24));
}

SingleInstance::SingleInstance(const std::string& folder, std::function<void()> raise,
                               QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), raise_(std::move(raise)) {
    const QString name = serverName(folder);
    // Whoever holds the data folder's lock owns the name: a socket left by a crashed run goes.
    QLocalServer::removeServer(name);
    // Only the same user may connect.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->listen(name);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::answerNext);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::listening() const {
    return server_->isListening();
}

void SingleInstance::answerNext() {
    // Drains every pending connection, since one signal can stand for several.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A partial line waits for more data; any other line gets no reply.
            if (!socket->canReadLine()) return;
            if (socket->readLine() != kRaise) return;
            socket->write(kRaised);
            socket->flush();
            if (raise_) raise_();
        });
    }
}

bool SingleInstance::activateRunning(const std::string& folder, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName(folder));
    // Each wait gets the full timeoutMs, so the whole exchange can take longer than timeoutMs.
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    // Anything but the exact reply counts as no answer.
    return socket.readLine() == kRaised;
}

}  // namespace billable
