#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace markora::platform {

// Keeps Markora to one instance per user. The instance holds an flock'd lock file and
// serves a local socket, both in a folder only this user may enter; a later launch sends
// it one line (a command, or "reopen") and leaves with its one-line answer.
//
// A socket is only ever removed by a launch that holds the lock and found nobody
// answering on it, so a live instance never loses its socket. A relaunched instance
// takes the socket over by renaming its own over it, so the path always leads to a
// listening instance, and the old instance never removes a socket once it relaunched.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Longest line either side sends, newline included.
    static constexpr int maxLineLength = 256;
    // Connections served at once; more are closed at once.
    static constexpr int maxConnections = 8;

    using Handler = std::function<QByteArray(const QByteArray& line)>;

    enum class Outcome {
        serving,    // this process is the instance now
        answered,   // the running instance answered; `reply` holds its answer
        noInstance, // nobody serves (send only)
        noAnswer,   // an instance is there but did not answer in time
        failed,     // see `error`
        refused,    // the running instance did not expect this hand-over
    };
    struct Result {
        Outcome outcome = Outcome::failed;
        QByteArray reply;
        QString error;
    };

    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The user's private folder for the socket and the lock: "markora" in
    // $XDG_RUNTIME_DIR, or else /tmp/markora-<uid>; created with mode 0700 and refused
    // when someone else owns it or others may enter it.
    static std::optional<QString> defaultFolder(QString* error);
    // Creates `path` with mode 0700 when missing; true when it is a real folder (not a
    // link) of ours that only we may enter.
    static bool ensurePrivateFolder(const QString& path, QString* error);

    QString socketPath() const;
    QString lockPath() const;

    // Sends `line` to the running instance, or becomes the instance when none runs.
    // Waits up to `timeout` while another launch is becoming the instance.
    Result sendOrServe(const QByteArray& line, std::chrono::milliseconds timeout);
    // Sends `line` to the running instance without ever becoming one.
    Result send(const QByteArray& line, std::chrono::milliseconds timeout);
    // Becomes the instance in place of one that is about to quit (a relaunch). Only the
    // instance that started this process can let it: `secret` must be the one that
    // instance made with `prepareHandOver`. Refused (`Outcome::refused`), the socket stays
    // with the running instance and the launch is an ordinary later one. Accepted, the
    // running instance goes on serving until this one says it is ready (`readyToServe`),
    // so that a launch that fails on the way leaves it in place; then this one serves, and
    // takes the lock as soon as the old instance lets go of it.
    Result takeOver(const QByteArray& secret);
    // For an instance that took over: this process has finished launching, and from now on
    // the socket leads here, which tells the instance it replaces to go. False (with the
    // reason) when it cannot serve; nothing to do for any other instance.
    bool readyToServe(QString* error);

    // Starts answering connections (needs the application object). Every complete line
    // goes to `handler`, whose answer is sent back before the connection closes.
    void startServing(Handler handler);
    bool holdsLock() const { return m_lockFd >= 0 && m_lockHeld; }

    // For a relaunch: a new secret that the instance this one starts hands back to take
    // the socket over. Secrets made earlier no longer count.
    QByteArray prepareHandOver();
    // For a relaunch: runs `then(true)` once another instance serves the socket, or
    // `then(false)` after `timeout` or as soon as `givenUp` says that none will. Until then
    // this instance leaves the socket alone when it ends; after `then(false)` it serves as
    // before, and the secret it made no longer takes anything over.
    void whenHandedOver(std::chrono::milliseconds timeout,
                        std::function<void(bool handedOver)> then,
                        std::function<bool()> givenUp = {});

    // The instance this process serves as, if any.
    static SingleInstance* current();

private:
    enum class Probe { notServed, answered, closed, noAnswer, foreign };
    Probe exchange(const QByteArray& line, std::chrono::milliseconds timeout,
                   QByteArray* reply) const;
    bool tryLock();
    bool bindAndListen(const QString& path, QString* error);
    bool servesSocketPath() const;
    void listenForConnections();
    void acceptConnections();
    void becomeCurrent();
    // The answer to a hand-over request, which never reaches the handler.
    QByteArray answerHandOver(const QByteArray& secret);

    QString m_folder;
    int m_lockFd = -1;
    bool m_lockHeld = false;
    int m_listenFd = -1;
    dev_t m_socketDevice = 0;
    ino_t m_socketInode = 0;
    bool m_handingOver = false;
    // Took over, and waits until this process is ready before the socket leads here.
    bool m_takingOver = false;
    QByteArray m_handOverSecret;
    int m_openConnections = 0;
    Handler m_handler;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_lockRetry = nullptr;
};

// Whether the peer of a connected local socket runs as the same user as we do.
bool peerIsSameUser(qintptr socketDescriptor);

} // namespace markora::platform
