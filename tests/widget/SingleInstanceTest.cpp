/*
 * Tests the single-instance mechanism: a launch either reaches a running instance through a Unix
 * socket in a private folder and hands it a command line, or takes a file lock and serves itself.
 * Each test gets its own temporary folder, made private in SetUp. A launch that must be answered
 * runs on a worker thread through whileServing, while the test thread pumps events for the serving
 * side. Other tests cover relaunch hand-over by secret, the bounded line protocol, refusal of
 * another user and the rules for the private and default folders.
 */
#include "platform/SingleInstance.h"

#include "platform/Relaunch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrent>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace markora::platform;
using namespace std::chrono_literals;
using Outcome = SingleInstance::Outcome;

namespace {

// Serves on this thread while `work` runs on another: a launch blocks while it waits for
// the answer.
template <typename Work>
auto whileServing(Work work) {
    // QtConcurrent::run puts the work on the global thread pool. The result is read only once the
    // work has finished, so result() never blocks the event loop here.
    auto future = QtConcurrent::run(std::move(work));
    // Pumping events, at most 20 ms at a time, lets the instance served on this thread accept and
    // answer. Without it a launch in the work would wait until its own timeout.
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return future.result();
}

// Polls condition and pumps events between checks. It returns true as soon as the condition holds,
// or false once more than timeout has passed. A condition that is already true returns at once.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Returns the inode of path, or 0 if stat fails. Comparing inodes tells whether the socket file
// was replaced, not just whether some file exists at that path.
ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Returns only the permission bits, since 07777 masks away the file type, or 0 when stat fails.
// The result compares directly with 0700.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Sends raw bytes as a misbehaving peer would and returns what comes back.
QByteArray rawExchange(const QString& path, const QByteArray& bytes) {
    // A plain blocking socket: the read loop below ends only when the server closes its side or an
    // error occurs.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // strncpy stops one byte short of sun_path, so the last byte keeps the zero from the
    // value-initialised address and the path stays terminated.
    std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
    QByteArray reply;
    // If connect fails, nothing is sent and the reply stays empty, the same result as a server
    // that closed without answering.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
        char buffer[512];
        ssize_t n;
        // Reads to end of stream, collecting every byte the server writes before it closes.
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            reply.append(buffer, n);
    }
    ::close(fd);
    return reply;
}

// Fixture: each test gets a fresh QTemporaryDir, removed with the fixture. SetUp makes its
// instance subfolder private before any SingleInstance uses it.
class SingleInstanceTest : public ::testing::Test {
protected:
    QString folder() const { return dir.filePath("instance"); }
    void SetUp() override {
        QString error;
        // The assertion in SetUp stops the test, printing the reason, when the folder cannot be
        // made private.
        ASSERT_TRUE(SingleInstance::ensurePrivateFolder(folder(), &error)) << error.toStdString();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(SingleInstanceTest, TheFirstLaunchServesAndALaterOneHandsItsCommandOver) {
    SingleInstance first(folder());
    // send only asks. With no instance to reach, it reports noInstance.
    ASSERT_EQ(first.send("reopen", 200ms).outcome, Outcome::noInstance);
    ASSERT_EQ(first.sendOrServe("reopen", 2s).outcome, Outcome::serving);
    // Serving means this instance now holds the lock.
    EXPECT_TRUE(first.holdsLock());
    // Masks the group and other read/write bits; none of them may be set.
    EXPECT_EQ(QFileInfo(first.socketPath()).permissions() &
                  (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions{})
        << "only the owner may connect";

    QList<QByteArray> received;
    // The handler gets each line the server reads, and its return value is the reply. Here it
    // records the line and answers ok.
    first.startServing([&](const QByteArray& line) {
        received << line;
        return QByteArrayLiteral("ok");
    });
    const QString path = folder();
    // The later instance is built and used on the worker thread and captures only the path,
    // because its sendOrServe blocks until the first one, served on this thread, answers.
    const auto result = whileServing([path] {
        SingleInstance later(path);
        return later.sendOrServe("toggle", 5s);
    });
    // answered: the later launch gave its command to the first instead of serving itself, and
    // reply carries the handler's answer.
    EXPECT_EQ(result.outcome, Outcome::answered);
    EXPECT_EQ(result.reply, "ok");
    EXPECT_EQ(received, QList<QByteArray>{"toggle"});
}

TEST_F(SingleInstanceTest, ASocketLeftBehindByAnInstanceThatIsGoneIsReplaced) {
    const QString path = folder();
    {
        // A crashed instance leaves its socket file with nobody listening.
        SingleInstance crashed(path);
        ASSERT_EQ(crashed.sendOrServe("reopen", 2s).outcome, Outcome::serving);
        ::link(QFile::encodeName(crashed.socketPath()).constData(),
               QFile::encodeName(dir.filePath("kept")).constData());
    }
    // Moving the kept file back onto the socket path recreates the leftover: a socket file with
    // nobody listening. The temporary SingleInstance only gives the path.
    ASSERT_TRUE(QFile::rename(dir.filePath("kept"), SingleInstance(path).socketPath()));
    SingleInstance next(path);
    // The next launch must still come to serve.
    EXPECT_EQ(next.sendOrServe("reopen", 2s).outcome, Outcome::serving);
}

TEST_F(SingleInstanceTest, ALiveInstanceKeepsItsSocketEvenWhenItIsSlowToAnswer) {
    SingleInstance first(folder());
    ASSERT_EQ(first.sendOrServe("reopen", 2s).outcome, Outcome::serving);
    // If the later launch replaced the socket file, this inode would differ.
    const ino_t served = inodeOf(first.socketPath());

    // Not answering yet (still starting up): the later launch gives up and says so, but
    // never takes the socket away.
    SingleInstance later(folder());
    // The first never calls startServing, and this thread does not pump events, so no answer comes
    // within 300 ms.
    const auto result = later.sendOrServe("reopen", 300ms);
    EXPECT_EQ(result.outcome, Outcome::noAnswer);
    // noAnswer comes with an error text.
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(inodeOf(first.socketPath()), served);
    EXPECT_FALSE(later.holdsLock());
}

TEST_F(SingleInstanceTest, ALaunchWaitsForTheOneThatHoldsTheLockToServe) {
    // The first launch has the lock but has not bound its socket yet: the second waits
    // for it rather than serving as well.
    SingleInstance first(folder());
    // The test takes the instance's lock file with flock itself, as a first launch would between
    // taking the lock and binding its socket.
    const int lock = ::open(QFile::encodeName(first.lockPath()).constData(), O_RDWR | O_CREAT, 0600);
    // LOCK_NB fails at once instead of waiting; 0 means this descriptor now holds the exclusive
    // lock.
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    SingleInstance second(folder());
    // With the lock held elsewhere and no socket to reach, the second waits its 300 ms and reports
    // noAnswer rather than serving too.
    EXPECT_EQ(second.sendOrServe("reopen", 300ms).outcome, Outcome::noAnswer);
    EXPECT_FALSE(QFileInfo::exists(second.socketPath()));
    ::close(lock);
    // Closing the descriptor releases the flock, so the second now takes the lock and serves.
    EXPECT_EQ(second.sendOrServe("reopen", 2s).outcome, Outcome::serving);
}

TEST_F(SingleInstanceTest, ARelaunchTakesTheSocketOverWithoutAGapAndKeepsIt) {
    auto old = std::make_unique<SingleInstance>(folder());
    ASSERT_EQ(old->sendOrServe("reopen", 2s).outcome, Outcome::serving);
    old->startServing([](const QByteArray&) { return QByteArrayLiteral("old"); });

    SingleInstance fresh(folder());
    // prepareHandOver gives the secret a relaunched instance presents. takeOver with it needs the
    // old instance to answer, hence whileServing.
    const QByteArray secret = old->prepareHandOver();
    ASSERT_EQ(whileServing([&] { return fresh.takeOver(secret); }).outcome, Outcome::serving);
    fresh.startServing([](const QByteArray&) { return QByteArrayLiteral("new"); });
    QString error;
    // Only after readyToServe does the old instance give its place up, as the test of a failed
    // start below shows.
    ASSERT_TRUE(fresh.readyToServe(&error)) << error.toStdString();
    EXPECT_FALSE(fresh.holdsLock()) << "the old instance still runs";

    bool handedOver = false;
    // The callback tells whether the place was handed over within 5 s.
    old->whenHandedOver(5s, [&](bool done) { handedOver = done; });
    ASSERT_TRUE(waitFor([&] { return handedOver; }, 5s));
    const QString path = folder();
    // Each call makes a third launch on the worker thread that asks whoever serves now.
    const auto reply = [path] {
        SingleInstance third(path);
        return third.sendOrServe("reopen", 5s);
    };
    EXPECT_EQ(whileServing(reply).reply, "new");

    // The old instance ends: the new one's socket stays and the lock passes to it.
    old.reset();
    EXPECT_TRUE(waitFor([&] { return fresh.holdsLock(); }, 5s));
    // The old instance did not remove the socket it handed over, so the fresh one still answers.
    const auto afterwards = whileServing(reply);
    EXPECT_EQ(afterwards.outcome, Outcome::answered);
    EXPECT_EQ(afterwards.reply, "new");
}

TEST_F(SingleInstanceTest, ARelaunchWithoutTheRunningInstancesSecretIsAnOrdinaryLaunch) {
    SingleInstance running(folder());
    ASSERT_EQ(running.sendOrServe("reopen", 2s).outcome, Outcome::serving);
    running.startServing([](const QByteArray&) { return QByteArrayLiteral("running"); });
    const ino_t served = inodeOf(running.socketPath());
    const QByteArray secret = running.prepareHandOver();
    // Replaces the first byte with one the secret does not start with: same length, different
    // value.
    const QByteArray forged = QByteArray(secret).replace(0, 1, secret.startsWith('0') ? "1" : "0");

    // Secrets the running instance never made: none takes its socket.
    for (const QByteArray& claimed : {QByteArray("1"), QByteArray(), forged}) {
        SingleInstance stranger(folder());
        const auto result = whileServing([&] { return stranger.takeOver(claimed); });
        EXPECT_EQ(result.outcome, Outcome::refused) << claimed.constData();
        EXPECT_EQ(inodeOf(running.socketPath()), served) << claimed.constData();
    }
    // The real one works once.
    SingleInstance relaunched(folder());
    EXPECT_EQ(whileServing([&] { return relaunched.takeOver(secret); }).outcome, Outcome::serving);
    relaunched.startServing([](const QByteArray&) { return QByteArrayLiteral("relaunched"); });
    QString error;
    ASSERT_TRUE(relaunched.readyToServe(&error)) << error.toStdString();
    SingleInstance again(folder());
    // The same secret a second time is refused: it works only once.
    EXPECT_EQ(whileServing([&] { return again.takeOver(secret); }).outcome, Outcome::refused);
}

TEST_F(SingleInstanceTest, AHandOverGivenUpLeavesTheInstanceServingAndOwningItsSocket) {
    auto old = std::make_unique<SingleInstance>(folder());
    ASSERT_EQ(old->sendOrServe("reopen", 2s).outcome, Outcome::serving);
    old->startServing([](const QByteArray&) { return QByteArrayLiteral("old"); });
    const QString socket = old->socketPath();

    std::optional<bool> handedOver;
    bool newInstanceEnded = false;
    old->whenHandedOver(
        30s, [&](bool done) { handedOver = done; }, [&] { return newInstanceEnded; });
    newInstanceEnded = true; // long before the time is up
    // waitFor pumps events so that the old instance can see newInstanceEnded.
    ASSERT_TRUE(waitFor([&] { return handedOver.has_value(); }, 5s));
    EXPECT_FALSE(*handedOver);
    const QString path = folder();
    EXPECT_EQ(whileServing([path] { return SingleInstance(path).sendOrServe("reopen", 5s); }).reply,
              "old");

    // It ends as any instance does: its socket goes with it.
    old.reset();
    // With no hand-over done, its destructor removes the socket file.
    EXPECT_FALSE(QFileInfo::exists(socket));
}

TEST_F(SingleInstanceTest, ARelaunchedInstanceTakesThePlaceOnlyOnceItIsReady) {
    SingleInstance old(folder());
    ASSERT_EQ(old.sendOrServe("reopen", 2s).outcome, Outcome::serving);
    old.startServing([](const QByteArray&) { return QByteArrayLiteral("old"); });
    const QString path = folder();
    const auto ask = [path] { return SingleInstance(path).sendOrServe("reopen", 5s); };

    // The new one fails while it starts (after it was let in): the old one is still there.
    for (const bool becomesReady : {false, true}) {
        SCOPED_TRACE(becomesReady ? "ready" : "failed on the way");
        std::optional<bool> handedOver;
        auto fresh = std::make_unique<SingleInstance>(folder());
        bool freshEnded = false;
        const QByteArray secret = old.prepareHandOver();
        old.whenHandedOver(
            30s, [&](bool done) { handedOver = done; }, [&] { return freshEnded; });
        ASSERT_EQ(whileServing([&] { return fresh->takeOver(secret); }).outcome, Outcome::serving);
        fresh->startServing([](const QByteArray&) { return QByteArrayLiteral("new"); });
        // Launching: whoever asks meanwhile is still answered by the old one, which stays.
        EXPECT_EQ(whileServing(ask).reply, "old");
        // The hand-over callback has not fired yet.
        EXPECT_FALSE(handedOver.has_value());
        if (!becomesReady) {
            // The fresh instance ends without readyToServe. freshEnded tells the old one, which
            // then reports false.
            fresh.reset();
            freshEnded = true;
            ASSERT_TRUE(waitFor([&] { return handedOver.has_value(); }, 5s));
            EXPECT_FALSE(*handedOver);
            EXPECT_EQ(whileServing(ask).reply, "old");
            continue;
        }
        QString error;
        // readyToServe is what ends the wait with true. After it, new launches reach the fresh
        // instance.
        ASSERT_TRUE(fresh->readyToServe(&error)) << error.toStdString();
        ASSERT_TRUE(waitFor([&] { return handedOver.has_value(); }, 5s));
        EXPECT_TRUE(*handedOver);
        EXPECT_EQ(whileServing(ask).reply, "new");
    }
}

TEST_F(SingleInstanceTest, AHandOverGivenUpLeavesNoSecretThatStillWorks) {
    SingleInstance running(folder());
    ASSERT_EQ(running.sendOrServe("reopen", 2s).outcome, Outcome::serving);
    running.startServing([](const QByteArray&) { return QByteArrayLiteral("running"); });
    const ino_t served = inodeOf(running.socketPath());

    // The new instance never came, so the secret it was given was never used.
    const QByteArray secret = running.prepareHandOver();
    std::optional<bool> handedOver;
    running.whenHandedOver(
        30s, [&](bool done) { handedOver = done; }, [] { return true; });
    ASSERT_TRUE(waitFor([&] { return handedOver.has_value(); }, 5s));
    ASSERT_FALSE(*handedOver);

    // Anyone who read it from that process's environment is an ordinary launch.
    SingleInstance reader(folder());
    // Once a hand-over is given up, its unused secret is refused like any other.
    EXPECT_EQ(whileServing([&] { return reader.takeOver(secret); }).outcome, Outcome::refused);
    EXPECT_EQ(inodeOf(running.socketPath()), served);
}

TEST_F(SingleInstanceTest, AHandOverIsPreparedBeforeTheNewInstanceStartsAndUndoneWhenItFails) {
    SingleInstance running(folder());
    ASSERT_EQ(running.sendOrServe("reopen", 2s).outcome, Outcome::serving);
    running.startServing([](const QByteArray&) { return QByteArrayLiteral("running"); });
    // A new instance that ends at once, noting whether what it reads at start was ready.
    const QString prepared = dir.filePath("prepared");
    const QString found = dir.filePath("found");
    const QString newInstance = dir.filePath("new-instance");
    {
        QFile script(newInstance);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n[ -e '" + QFile::encodeName(prepared) + "' ] && : > '" +
                     QFile::encodeName(found) + "'\n");
        script.close();
        // The owner execute bit lets handOverTo run the script; no one else gets any access.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList steps;
    // The first step writes the prepared file, the second records resume.
    setHandOverSteps({[&] {
                          steps << "prepare";
                          EXPECT_TRUE(QFile(prepared).open(QIODevice::WriteOnly));
                      },
                      [&] { steps << "resume"; }});
    std::optional<bool> tookOver;
    // handOverTo starts the script as the new instance and reports whether it took over.
    handOverTo(newInstance, [&](bool done) {
        steps << (done ? "took over" : "did not take over");
        tookOver = done;
    });
    // The relaunch is under way as soon as handOverTo returns, and no longer once the outcome has
    // come.
    EXPECT_TRUE(isRelaunching());
    // 20 s leaves room for starting a process.
    ASSERT_TRUE(waitFor([&] { return tookOver.has_value(); }, 20s));
    // Clearing the steps keeps these callbacks, which capture locals by reference, from running
    // after this test.
    setHandOverSteps({});
    // resume runs before the failure is reported: the hand-over is undone when the new instance
    // fails.
    EXPECT_EQ(steps, QStringList({"prepare", "resume", "did not take over"}));
    EXPECT_TRUE(QFileInfo::exists(found)) << "prepared before the new instance started";
    EXPECT_FALSE(isRelaunching());
}

TEST_F(SingleInstanceTest, LinesAreBoundedAndPeersThatNeverFinishAreDropped) {
    SingleInstance instance(folder());
    ASSERT_EQ(instance.sendOrServe("reopen", 2s).outcome, Outcome::serving);
    QList<QByteArray> received;
    instance.startServing([&](const QByteArray& line) {
        received << line;
        return QByteArrayLiteral("ok");
    });
    const QString path = instance.socketPath();

    // 4096 bytes with no newline exceed the limit. The server answers with an error line and
    // closes, which ends rawExchange.
    EXPECT_EQ(whileServing([path] { return rawExchange(path, QByteArray(4096, 'x')); }),
              "error line too long\n");
    // maxLineLength bytes plus the newline is one too many, because the limit counts the newline.
    EXPECT_EQ(whileServing([path] {
                  return rawExchange(path, QByteArray(SingleInstance::maxLineLength, 'y') + '\n');
              }),
              "error line too long\n");
    // maxLineLength - 1 bytes plus the newline is exactly maxLineLength, the longest line taken.
    const QByteArray longest(SingleInstance::maxLineLength - 1, 'z');
    EXPECT_EQ(whileServing([&] { return rawExchange(path, longest + '\n'); }), "ok\n")
        << "a line of the allowed length, newline included, is taken";
    QElapsedTimer slow;
    slow.start();
    // Five bytes with no newline: the peer is dropped without an answer, and the 10 s check bounds
    // how long that may take.
    EXPECT_EQ(whileServing([path] { return rawExchange(path, "toggl"); }), "")
        << "a line that never ends gets no answer";
    EXPECT_LT(slow.elapsed(), 10000);
    // Bytes other than a newline, including zero and 0xff, all form part of a line.
    EXPECT_EQ(whileServing([path] { return rawExchange(path, QByteArray("\x00\xff\n", 3)); }),
              "ok\n");
    EXPECT_EQ(received, (QList<QByteArray>{longest, QByteArray("\x00\xff", 2)}))
        << "only the complete lines reached the handler";
}

TEST_F(SingleInstanceTest, AnotherUserCannotReachTheInstance) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    SingleInstance instance(folder());
    ASSERT_EQ(instance.sendOrServe("reopen", 2s).outcome, Outcome::serving);
    int served = 0;
    instance.startServing([&](const QByteArray&) {
        ++served;
        return QByteArrayLiteral("ok");
    });
    const QByteArray path = QFile::encodeName(instance.socketPath());
    // Open the way to the socket, so that the instance's own check of its peer is what
    // refuses.
    ::chmod(QFile::encodeName(dir.path()).constData(), 0711);
    ::chmod(QFile::encodeName(folder()).constData(), 0711);
    ::chmod(path.constData(), 0666);
    // The forked child switches to uid and gid 65534, connects and sends quit. It exits 1 if
    // anything comes back, 0 if the server closed without answering, and 3 or 4 if switching user
    // or connecting failed.
    const auto status = whileServing([path] {
        const pid_t child = ::fork();
        if (child == 0) {
            // Group first: once setuid has dropped root, setgid would no longer be allowed.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                ::_exit(4);
            ::send(fd, "quit\n", 5, MSG_NOSIGNAL);
            char buffer[16];
            ::_exit(::read(fd, buffer, sizeof buffer) > 0 ? 1 : 0);
        }
        int wstatus = 0;
        ::waitpid(child, &wstatus, 0);
        // waitpid blocks on the worker thread, so the instance on this thread keeps pumping events
        // and sees the connection.
        return wstatus;
    });
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the other user got an answer; 4: no connection";
    // The handler never ran.
    EXPECT_EQ(served, 0);
}

TEST_F(SingleInstanceTest, ThePrivateFolderIsOursAloneOrRefused) {
    QString error;
    const QString fresh = dir.filePath("fresh");
    ASSERT_TRUE(SingleInstance::ensurePrivateFolder(fresh, &error));
    // A folder it creates is 0700.
    EXPECT_EQ(modeOf(fresh), 0700);

    const QString open = dir.filePath("open");
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0777), 0);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    EXPECT_TRUE(SingleInstance::ensurePrivateFolder(open, &error)) << "ours: closed again";
    // An existing folder of ours that is open to others is closed to 0700 rather than refused.
    EXPECT_EQ(modeOf(open), 0700);

    const QString link = dir.filePath("link");
    ASSERT_EQ(::symlink(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()), 0);
    // A symlink is refused even when it points at a private folder of ours.
    EXPECT_FALSE(SingleInstance::ensurePrivateFolder(link, &error));

    // Only root can give a folder another owner. Such a folder is refused with an error naming
    // another user.
    if (::geteuid() == 0) {
        const QString foreign = dir.filePath("foreign");
        ASSERT_EQ(::mkdir(QFile::encodeName(foreign).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        EXPECT_FALSE(SingleInstance::ensurePrivateFolder(foreign, &error));
        EXPECT_TRUE(error.contains("another user")) << error.toStdString();
    }

    // The runtime folder is used only when it is private itself.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    // With a private XDG_RUNTIME_DIR, the default folder is markora inside it.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(fresh));
    EXPECT_EQ(SingleInstance::defaultFolder(&error), QDir(fresh).filePath("markora"));
    // The path through .. resolves to the open folder, now 0755 and so readable by others. The
    // runtime folder is then not used, and the fallback is /tmp/markora- followed by the effective
    // uid.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open + "/../open"));
    ::chmod(QFile::encodeName(open).constData(), 0755);
    const auto fallback = SingleInstance::defaultFolder(&error);
    // The environment is restored before the assertions, which could end the test early.
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", runtime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(fallback.has_value()) << error.toStdString();
    EXPECT_EQ(*fallback, QStringLiteral("/tmp/markora-%1").arg(::geteuid()));
}
