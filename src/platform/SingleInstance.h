#pragma once

#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;

namespace markora::platform {

// Keeps Markora to one instance per user: a later launch reaches the running one over a
// local socket that only the same user may use, and then leaves.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket in the user's runtime folder.
    static QString defaultSocketPath();

    // Asks a running instance to reopen; true when one answered.
    bool notifyRunningInstance(std::chrono::milliseconds timeout);
    // Serves later launches, replacing a socket left behind by an instance that is gone
    // (or, for a relaunch, the one that is about to go).
    bool listen();
    QString socketPath() const { return m_socketPath; }

signals:
    void reopenRequested();

private:
    void acceptConnections();

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};

// Whether the peer of a connected local socket runs as the same user as we do.
bool peerIsSameUser(qintptr socketDescriptor);

} // namespace markora::platform
