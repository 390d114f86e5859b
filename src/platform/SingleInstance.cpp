/*
 * Keeps one instance per user by pairing an flock on a lock file with a Unix socket, both in a
 * private folder. A launch probes the socket with exchange. If nobody serves, it takes the lock,
 * probes once more, and only then binds and becomes current. The serving side accepts connections
 * through a QSocketNotifier and reads one line from each. It answers that line either through the
 * hand-over check or through the handler. For a relaunch, prepareHandOver makes a secret and the
 * successor proves it in takeOver. readyToServe then renames a staged socket over the path, and
 * whenHandedOver notices this because the device and inode recorded at bind time no longer match.
 */
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace markora::platform {
namespace {

using Clock = std::chrono::steady_clock;

// A connection that has not sent its line by then is dropped, so a peer that never
// finishes cannot hold a slot.
constexpr std::chrono::milliseconds lineDeadline{3000};
// Pause between attempts in send and sendOrServe, and the polling interval of whenHandedOver.
constexpr std::chrono::milliseconds retryStep{25};
// What a relaunched instance sends, followed by the secret its predecessor gave it.
constexpr QByteArrayView handOverRequest{"handover "};
// prepareHandOver hex-encodes these bytes, so the secret that travels is 64 characters long.
constexpr int handOverSecretBytes = 32;

// Set by becomeCurrent; the destructor clears it only while it still points at the instance being
// destroyed.
SingleInstance* currentInstance = nullptr;

// Refuses an empty path, and one whose bytes and terminating zero do not fit in sun_path. The
// memset leaves that zero in place after the copy.
bool fillAddress(const QString& path, sockaddr_un* address) {
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty() || encoded.size() >= static_cast<qsizetype>(sizeof address->sun_path))
        return false;
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    return true;
}

// Clamped at zero because poll with a negative timeout waits forever; once the deadline has
// passed, poll returns at once.
int millisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Closes the descriptor it owns on every early return; release hands it out and leaves -1, so the
// destructor then closes nothing.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

} // namespace

// SO_PEERCRED reports the credentials the peer had when it connected; when they cannot be read,
// the peer counts as someone else.
bool peerIsSameUser(qintptr socketDescriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &length) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder)) {}

// The socket file is unlinked only while its device and inode are still the ones this instance
// bound, so a socket renamed over it by a successor stays.
SingleInstance::~SingleInstance() {
    if (currentInstance == this)
        currentInstance = nullptr;
    if (m_listenFd >= 0) {
        // Once a relaunch started, the path may already lead to the new instance.
        if (!m_handingOver && servesSocketPath())
            ::unlink(QFile::encodeName(socketPath()).constData());
        ::close(m_listenFd);
    }
    // Closing the descriptor lets go of the lock; the file itself stays, since removing
    // a lock file races with a launch that has just opened it.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

SingleInstance* SingleInstance::current() {
    return currentInstance;
}

// lstat does not follow links, so a symbolic link at `path` fails the S_ISDIR test even if it
// points to a folder.
bool SingleInstance::ensurePrivateFolder(const QString& path, QString* error) {
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info {};
    if (::lstat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *error = QStringLiteral("%1 belongs to another user").arg(path);
        return false;
    }
    // Example: a folder with mode 0755 gives 0755 & 077 = 055, which is not zero, so it is
    // narrowed to 0700.
    if ((info.st_mode & 077) != 0 && ::chmod(encoded.constData(), 0700) != 0) {
        *error = QStringLiteral("%1 is open to other users and cannot be closed").arg(path);
        return false;
    }
    return true;
}

// When the runtime folder passes its checks but the markora folder inside it fails, the result is
// nullopt and /tmp is not tried.
std::optional<QString> SingleInstance::defaultFolder(QString* error) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        struct stat info {};
        const QByteArray encoded = QFile::encodeName(runtime);
        // The runtime folder must itself be ours alone, as the base directory rules ask.
        if (::lstat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
            info.st_uid == ::geteuid() && (info.st_mode & 077) == 0) {
            const QString folder = QDir(runtime).filePath(QStringLiteral("markora"));
            if (ensurePrivateFolder(folder, error))
                return folder;
            return std::nullopt;
        }
    }
    const QString folder = QStringLiteral("/tmp/markora-%1").arg(::geteuid());
    if (ensurePrivateFolder(folder, error))
        return folder;
    return std::nullopt;
}

QString SingleInstance::socketPath() const {
    return QDir(m_folder).filePath(QStringLiteral("markora.sock"));
}

QString SingleInstance::lockPath() const {
    return QDir(m_folder).filePath(QStringLiteral("markora.lock"));
}

// Maps one connect, send and read round to a Probe. A path that does not fit, a socket that cannot
// be made or a refused connect give notServed. EAGAIN and broken connections give closed, which
// callers retry. Running out of time gives noAnswer. The reply excludes the newline.
SingleInstance::Probe SingleInstance::exchange(const QByteArray& line,
                                               std::chrono::milliseconds timeout,
                                               QByteArray* reply) const {
    sockaddr_un address{};
    if (!fillAddress(socketPath(), &address))
        return Probe::notServed;
    // Non-blocking, so that an instance with a full backlog cannot hold a launch forever.
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return Probe::notServed;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        // A full backlog (EAGAIN) means someone is there but busy: try again.
        return errno == EAGAIN ? Probe::closed : Probe::notServed;
    // Only talk to an instance that runs as ourselves.
    if (!peerIsSameUser(fd.get()))
        return Probe::foreign;

    const auto deadline = Clock::now() + timeout;
    // Truncated to 255 bytes plus the newline, so the line never exceeds maxLineLength, the 256
    // bytes the server reads.
    QByteArray outgoing = line.left(maxLineLength - 1);
    outgoing.append('\n');
    qsizetype sent = 0;
    while (sent < outgoing.size()) {
        const auto n = ::send(fd.get(), outgoing.constData() + sent,
                              static_cast<size_t>(outgoing.size() - sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A full send buffer waits for the socket to turn writable, but only until the shared
            // deadline.
            if (errno == EAGAIN) {
                pollfd pfd{fd.get(), POLLOUT, 0};
                if (::poll(&pfd, 1, millisecondsLeft(deadline)) > 0)
                    continue;
                return Probe::noAnswer;
            }
            return Probe::closed;
        }
        sent += n;
    }
    QByteArray incoming;
    while (true) {
        pollfd pfd{fd.get(), POLLIN, 0};
        const int ready = ::poll(&pfd, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return Probe::noAnswer;
        // Each read takes at most 256 bytes; any bytes after the first newline are dropped.
        char buffer[maxLineLength];
        const auto n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return Probe::closed;
        incoming.append(buffer, n);
        if (const qsizetype end = incoming.indexOf('\n'); end >= 0) {
            *reply = incoming.left(end);
            return Probe::answered;
        }
        // 256 bytes without a newline exceed what the server may send, so the round counts as
        // closed.
        if (incoming.size() >= maxLineLength)
            return Probe::closed;
    }
}

// The descriptor is opened once and reused on later calls; O_NOFOLLOW refuses a link in place of
// the lock file. m_lockHeld is rewritten on every call, so a failed retry clears it.
bool SingleInstance::tryLock() {
    if (m_lockFd < 0) {
        m_lockFd = ::open(QFile::encodeName(lockPath()).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_lockFd < 0)
            return false;
    }
    m_lockHeld = ::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0;
    return m_lockHeld;
}

// On success the listening descriptor moves into m_listenFd, and the identity of the socket file
// is recorded for servesSocketPath.
bool SingleInstance::bindAndListen(const QString& path, QString* error) {
    sockaddr_un address{};
    if (!fillAddress(path, &address)) {
        *error = QStringLiteral("the socket path %1 is too long").arg(path);
        return false;
    }
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::unlink(address.sun_path);
    // The folder already keeps others out; the socket is ours alone as well.
    const mode_t previous = ::umask(077);
    // The path was unlinked first, because bind fails on an existing file. With umask 077 the new
    // socket file gets mode 0700; the umask is put back right after, since it is process-wide.
    const int bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::umask(previous);
    if (bound != 0 || ::listen(fd.get(), 16) != 0) {
        *error = QStringLiteral("cannot listen on %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info {};
    if (::stat(address.sun_path, &info) != 0) {
        *error = QStringLiteral("%1 vanished").arg(path);
        return false;
    }
    // A rename keeps the inode, so a socket bound at the staging path still matches once it has
    // been renamed onto the socket path.
    m_socketDevice = info.st_dev;
    m_socketInode = info.st_ino;
    m_listenFd = fd.release();
    return true;
}

// False once the path is gone or leads to another file, as when a successor renamed its socket
// over it.
bool SingleInstance::servesSocketPath() const {
    struct stat info {};
    return m_listenFd >= 0 && ::stat(QFile::encodeName(socketPath()).constData(), &info) == 0 &&
           info.st_dev == m_socketDevice && info.st_ino == m_socketInode;
}

void SingleInstance::becomeCurrent() {
    currentInstance = this;
}

// Retries only on closed, until the deadline passes. Each attempt gets the full timeout of its
// own, so a slow last attempt can run past the overall deadline.
SingleInstance::Result SingleInstance::send(const QByteArray& line,
                                            std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        QByteArray reply;
        // notServed ends at once here: send never becomes the instance.
        switch (exchange(line, timeout, &reply)) {
        case Probe::answered:
            return {Outcome::answered, reply, {}};
        case Probe::notServed:
            return {Outcome::noInstance, {}, {}};
        case Probe::noAnswer:
            return {Outcome::noAnswer, {}, QStringLiteral("the running Markora does not answer")};
        case Probe::foreign:
            return {Outcome::failed, {}, QStringLiteral("%1 is served by another user").arg(socketPath())};
        case Probe::closed:
            // An instance handing over to its successor closes what it had not answered.
            break;
        }
        if (Clock::now() >= deadline)
            return {Outcome::noAnswer, {}, QStringLiteral("the running Markora does not answer")};
        QThread::msleep(static_cast<unsigned long>(retryStep.count()));
    }
}

SingleInstance::Result SingleInstance::sendOrServe(const QByteArray& line,
                                                   std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        QByteArray reply;
        Probe probe = exchange(line, timeout, &reply);
        // A launch that finds nobody serving takes the lock before binding, so two launches cannot
        // both remove and rebind the socket.
        if (probe == Probe::notServed && tryLock()) {
            // Under the lock, look once more: a relaunched instance serves before it can
            // take the lock from the one it replaces.
            probe = exchange(line, timeout, &reply);
            // Someone answered under the lock, so it is given back below and this launch continues
            // as a client with that probe's result.
            if (probe == Probe::notServed) {
                QString error;
                if (!bindAndListen(socketPath(), &error))
                    return {Outcome::failed, {}, error};
                becomeCurrent();
                return {Outcome::serving, {}, {}};
            }
            ::flock(m_lockFd, LOCK_UN);
            m_lockHeld = false;
        }
        switch (probe) {
        case Probe::answered:
            return {Outcome::answered, reply, {}};
        case Probe::noAnswer:
            return {Outcome::noAnswer, {}, QStringLiteral("the running Markora does not answer")};
        case Probe::foreign:
            return {Outcome::failed, {}, QStringLiteral("%1 is served by another user").arg(socketPath())};
        // tryLock failed, so another process holds the lock. The loop retries until that process
        // serves or the deadline passes.
        case Probe::notServed: // another launch holds the lock and is about to serve
        case Probe::closed:
            break;
        }
        if (Clock::now() >= deadline)
            return {Outcome::noAnswer, {},
                    QStringLiteral("another Markora holds %1 but does not serve %2")
                        .arg(lockPath(), socketPath())};
        QThread::msleep(static_cast<unsigned long>(retryStep.count()));
    }
}

// A free lock means no live instance holds it, so this process binds at once. bindAndListen
// unlinks whatever socket file was left.
SingleInstance::Result SingleInstance::takeOver(const QByteArray& secret) {
    QString error;
    if (tryLock()) {
        // The old instance is gone already; whatever it left behind is stale.
        if (!bindAndListen(socketPath(), &error))
            return {Outcome::failed, {}, error};
        becomeCurrent();
        return {Outcome::serving, {}, {}};
    }
    // A live instance gives its socket up only to the process it started itself.
    QByteArray reply;
    // An empty secret is refused without contacting the running instance. Any reply other than
    // "ok" is passed back in `reply`.
    if (secret.isEmpty() ||
        exchange(handOverRequest.toByteArray() + secret, lineDeadline, &reply) != Probe::answered ||
        reply != "ok")
        return {Outcome::refused, reply,
                QStringLiteral("the running Markora did not hand its place over")};
    // Nothing is bound yet; the socket is taken later in readyToServe, so the old instance serves
    // until then.
    m_takingOver = true;
    becomeCurrent();
    return {Outcome::serving, {}, {}};
}

// The staging name carries the process id, so it cannot collide with the socket path or with
// another relaunch's staging file.
bool SingleInstance::readyToServe(QString* error) {
    if (!m_takingOver)
        return true;
    m_takingOver = false;
    // Listen beside the old socket, then rename over it: the path never stops leading to
    // a listening instance.
    const QString staging =
        QDir(m_folder).filePath(QStringLiteral("markora-%1.sock").arg(::getpid()));
    if (!bindAndListen(staging, error))
        return false;
    // rename replaces the old socket path in one step, so a connecting launch finds either the old
    // listener or the new one.
    if (::rename(QFile::encodeName(staging).constData(),
                 QFile::encodeName(socketPath()).constData()) != 0) {
        *error = QStringLiteral("cannot take over %1: %2")
                     .arg(socketPath(), QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(QFile::encodeName(staging).constData());
        ::close(m_listenFd);
        // The staged socket file is unlinked and its listener closed, so this process neither
        // serves nor keeps a descriptor to a removed file.
        m_listenFd = -1;
        return false;
    }
    // When startServing ran before the socket existed, its listenForConnections returned early, so
    // listening starts here instead.
    if (m_handler)
        listenForConnections();
    return true;
}

void SingleInstance::startServing(Handler handler) {
    m_handler = std::move(handler);
    listenForConnections();
}

// Returns early before any socket is bound, and also when already listening, so it can be called
// both from startServing and from readyToServe.
void SingleInstance::listenForConnections() {
    if (m_listenFd < 0 || m_notifier)
        return;
    m_notifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
    if (!m_lockHeld) {
        // Taken over from an instance that is still quitting: its lock comes free when it
        // ends.
        m_lockRetry = new QTimer(this);
        // Every 50 ms until the old instance closes its lock descriptor, which releases the flock.
        m_lockRetry->setInterval(50);
        connect(m_lockRetry, &QTimer::timeout, this, [this] {
            if (tryLock())
                m_lockRetry->stop();
        });
        m_lockRetry->start();
    }
}

// The listening socket is non-blocking, so the loop accepts every pending connection and stops
// when accept4 fails, usually with EAGAIN.
void SingleInstance::acceptConnections() {
    while (true) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        // Other users' peers, and peers beyond maxConnections (8), are closed without a reply.
        if (!peerIsSameUser(fd) || m_openConnections >= maxConnections) {
            ::close(fd);
            continue;
        }
        auto* socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        ++m_openConnections;
        // Parented to the socket, so the timer goes away with it; after 3 seconds without a full
        // line the socket is aborted, which emits disconnected and frees the slot.
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        deadline->start(lineDeadline);
        connect(deadline, &QTimer::timeout, socket, &QLocalSocket::abort);
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            --m_openConnections;
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Without a full line the socket waits for more data, unless 256 bytes have already
            // arrived with no newline.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= maxLineLength) {
                    socket->write("error line too long\n");
                    socket->disconnectFromServer();
                }
                return;
            }
            // readLine's limit counts the terminating zero of its buffer.
            const QByteArray raw = socket->readLine(maxLineLength + 1);
            // When the socket is destroyed while the handler runs, the QPointer turns null and
            // nothing is written.
            QPointer<QLocalSocket> guard(socket);
            QByteArray reply;
            const QByteArray line = raw.trimmed();
            if (!raw.endsWith('\n'))
                reply = "error line too long";
            else if (line.startsWith(handOverRequest))
                reply = answerHandOver(line.mid(handOverRequest.size()));
            else
                reply = m_handler ? m_handler(line) : QByteArray("error not ready");
            if (!guard)
                return;
            // The reply is cut to 255 bytes plus the newline, matching what exchange on the other
            // side accepts.
            socket->write(reply.left(maxLineLength - 1) + '\n');
            // Out before a command such as quit ends the process.
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

// Eight 32-bit words fill the 32 bytes. Assigning the new hex string replaces any earlier secret.
QByteArray SingleInstance::prepareHandOver() {
    QByteArray bytes(handOverSecretBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                          handOverSecretBytes / sizeof(quint32));
    m_handOverSecret = bytes.toHex();
    return m_handOverSecret;
}

// Example: a 63-character secret against the stored 64 starts `difference` at 1 and is refused. So
// is any secret while none is stored.
QByteArray SingleInstance::answerHandOver(const QByteArray& secret) {
    // Compared in full whatever the content, so the time taken tells nothing.
    unsigned char difference =
        m_handOverSecret.isEmpty() || secret.size() != m_handOverSecret.size();
    for (qsizetype i = 0; i < std::min(secret.size(), m_handOverSecret.size()); ++i)
        difference |= static_cast<unsigned char>(secret[i] ^ m_handOverSecret[i]);
    if (difference != 0)
        return QByteArrayLiteral("error no hand-over");
    // One secret, one hand-over.
    m_handOverSecret.clear();
    return QByteArrayLiteral("ok");
}

// m_handingOver keeps the destructor from unlinking the socket path. Every 25 ms the timer checks
// whether the path still leads to this listener; a successor's rename changes its inode.
void SingleInstance::whenHandedOver(std::chrono::milliseconds timeout,
                                    std::function<void(bool handedOver)> then,
                                    std::function<bool()> givenUp) {
    m_handingOver = true;
    auto* poll = new QTimer(this);
    poll->setInterval(retryStep);
    const auto deadline = Clock::now() + timeout;
    connect(poll, &QTimer::timeout, this,
            [this, poll, deadline, then = std::move(then), givenUp = std::move(givenUp)] {
                const bool handedOver = !servesSocketPath();
                // Waiting stops on a hand-over, at the deadline, or when `givenUp` returns true.
                // An absent `givenUp` never gives up early.
                if (!handedOver && Clock::now() < deadline && !(givenUp && givenUp()))
                    return;
                poll->stop();
                poll->deleteLater();
                // After a failed hand-over the destructor may unlink the path again, and the
                // cleared secret no longer matches in answerHandOver.
                if (!handedOver) {
                    m_handingOver = false;
                    // The secret stays readable in the environment of the process it was
                    // given to (/proc/<pid>/environ): given up, it must open nothing.
                    m_handOverSecret.clear();
                }
                if (then)
                    then(handedOver);
            });
    poll->start();
}

} // namespace markora::platform
