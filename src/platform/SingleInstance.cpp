#include "platform/SingleInstance.h"

#include "platform/InstanceRequest.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace markora::platform {
namespace {
constexpr QByteArrayView reopenMessage = "reopen\n";
constexpr QByteArrayView acknowledgement = "ok\n";
} // namespace

bool peerIsSameUser(qintptr socketDescriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &length) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("markora.sock"));
}

bool SingleInstance::notifyRunningInstance(std::chrono::milliseconds timeout) {
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    const int ms = static_cast<int>(timeout.count());
    if (!socket.waitForConnected(ms))
        return false;
    // Only talk to a server that runs as ourselves.
    if (!peerIsSameUser(socket.socketDescriptor()))
        return false;
    socket.write(reopenMessage.data(), reopenMessage.size());
    socket.flush();
    while (socket.bytesAvailable() < acknowledgement.size()) {
        if (!socket.waitForReadyRead(ms))
            return false;
    }
    return socket.readAll().startsWith(acknowledgement);
}

bool SingleInstance::listen() {
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        // A peer that never finishes its line is not waited for.
        const auto drop = [socket] {
            socket->abort();
            socket->deleteLater();
        };
        QTimer::singleShot(instanceRequestTimeout, socket, drop);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, drop] {
            switch (readInstanceRequest(socket->peek(maxInstanceRequestLength + 1))) {
            case InstanceRequest::incomplete:
                return;
            case InstanceRequest::refused:
                drop();
                return;
            case InstanceRequest::reopen:
                socket->readAll();
                socket->write(acknowledgement.data(), acknowledgement.size());
                socket->flush();
                emit reopenRequested();
                socket->disconnectFromServer();
                return;
            }
        });
    }
}

} // namespace markora::platform
