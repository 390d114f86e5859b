#include "OverlayScreen.h"
#include "XSession.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <atomic>
#include <csignal>
#include <map>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sodium.h>

using namespace markora::testing;
using namespace std::chrono_literals;

namespace {

const QString dialogTitle = QStringLiteral("Software Update");
const QString notStarted =
    QStringLiteral("The new version could not start; Markora was not changed.");

// Serves fixed files over plain HTTP on 127.0.0.1 from a thread of its own, while the test
// waits for what the application does.
class FeedServer {
public:
    FeedServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~FeedServer() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    bool isListening() const { return m_port != 0; }
    void put(const QByteArray& path, const QByteArray& body) {
        const std::lock_guard lock(m_mutex);
        m_files[path] = body;
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }

private:
    void serve() {
        while (!m_stop) {
            pollfd ready{m_listener, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            answer(client);
            ::close(client);
        }
    }
    void answer(int client) {
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            pollfd ready{client, POLLIN, 0};
            if (::poll(&ready, 1, 5000) <= 0)
                return;
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0)
                return;
            request.append(buffer, n);
        }
        bool known = false;
        QByteArray body("not found");
        {
            const std::lock_guard lock(m_mutex);
            const auto found = m_files.find(request.split(' ').value(1));
            known = found != m_files.end();
            if (known)
                body = found->second;
        }
        const QByteArray response =
            QByteArray(known ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
            "\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
        for (qsizetype sent = 0; sent < response.size();) {
            const ssize_t n = ::send(client, response.constData() + sent,
                                     static_cast<size_t>(response.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += n;
        }
    }

    std::mutex m_mutex;
    std::map<QByteArray, QByteArray> m_files;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Processes whose executable is `path`, found through /proc as any user would.
QList<pid_t> processesRunning(const QString& path) {
    QList<pid_t> found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isNumber = false;
        const pid_t id = pid.toInt(&isNumber);
        if (isNumber && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == path)
            found << id;
    }
    return found;
}

// Both paths lead to one file.
bool sameFile(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// A portable copy in ~/Applications of a user of its own, an update feed signed with a key
// made for the run, and a tray to choose "Check for Updates…" from.
class UpdateEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isListening());
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(m_publicKey, m_secretKey);
        ASSERT_TRUE(session.start({})) << session.error().toStdString();
        home = session.folder() + QStringLiteral("/home");
        applications = home + QStringLiteral("/Applications");
        target = applications + QStringLiteral("/markora");
        ASSERT_TRUE(QDir().mkpath(applications));
        session.setEnvironment(QStringLiteral("HOME"), home);
        ASSERT_TRUE(QFile::copy(QStringLiteral(MARKORA_UPDATABLE), target));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        original = readAll(target);
        ASSERT_FALSE(original.isEmpty());

        // Nothing but the tray icon at start, so that the tray and the dialog are all there is.
        ASSERT_TRUE(QDir().mkpath(session.configHome() + QStringLiteral("/Markora")));
        QFile config(session.configHome() + QStringLiteral("/Markora/Markora.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[General]\nMK.settings.autoStartAnnotating=false\n");
        config.close();
        ASSERT_TRUE(session.startSystemTray(QRect(0, 1048, 64, 32)));
    }

    void TearDown() override {
        // The updated copy runs detached from the test: stop whatever still runs from the
        // test's home by its process id.
        for (const pid_t pid : processesRunning(target))
            ::kill(pid, SIGKILL);
    }

    // Publishes `download` as version 0.2.0 (build 70), signed, and tells the copy where.
    void publish(const QByteArray& download) {
        const QByteArray feed =
            QJsonDocument(
                QJsonObject{
                    {"version", "0.2.0"},
                    {"build", 70},
                    {"releaseDate", "2026-12-01"},
                    {"notes", "Faster drawing.\nFewer surprises."},
                    {"url", server.url(QStringLiteral("/markora-0.2.0"))},
                    {"sha256",
                     QString::fromLatin1(
                         QCryptographicHash::hash(download, QCryptographicHash::Sha256).toHex())},
                    {"size", download.size()},
                })
                .toJson();
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr,
                             reinterpret_cast<const unsigned char*>(feed.data()),
                             static_cast<unsigned long long>(feed.size()), m_secretKey);
        server.put("/feed.json", feed);
        server.put(
            "/feed.json.sig",
            QByteArray(reinterpret_cast<const char*>(signature), sizeof signature).toBase64());
        server.put("/markora-0.2.0", download);
        session.setEnvironment(
            QStringLiteral("MARKORA_TEST_UPDATE_KEY"),
            QString::fromLatin1(
                QByteArray(reinterpret_cast<const char*>(m_publicKey), sizeof m_publicKey)
                    .toBase64()));
        session.setEnvironment(QStringLiteral("MARKORA_TEST_UPDATE_FEED"),
                               server.url(QStringLiteral("/feed.json")));
    }

    // Starts the copy, chooses "Check for Updates…" in its tray menu and, once the release
    // is offered, presses the dialog's default button, "Install and Restart".
    ChildProcess& installFromTheDialog() {
        ChildProcess& app = session.launch(target, {}, QStringLiteral("old.log"));
        QString icon;
        // The tray icon is a small window of the application's inside the tray.
        XSession::waitUntil(
            [&] {
                for (const QString& window :
                     windowsOf({QStringLiteral("--pid"), QString::number(app.pid())})) {
                    const QRect frame = windowGeometry(session, window);
                    if (frame.top() >= 1040 && frame.width() <= 64) {
                        icon = window;
                        return true;
                    }
                }
                return false;
            },
            30s);
        if (icon.isEmpty()) {
            ADD_FAILURE() << "no tray icon " << app.log().toStdString();
            return app;
        }
        const QStringList before = windowsOf({QStringLiteral("--pid"), QString::number(app.pid())});
        click(session, windowGeometry(session, icon).center());
        if (!XSession::waitUntil(
                [&] {
                    return windowsOf({QStringLiteral("--pid"), QString::number(app.pid())}).size() >
                           before.size();
                },
                10s) ||
            !waitForStillScreen(session)) {
            ADD_FAILURE() << "no tray menu";
            return app;
        }
        // Start Annotating, New Whiteboard, Settings…, Check for Updates….
        session.xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"),
                         QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
        // While checking the dialog is small; the release's notes make it grow.
        QString dialog;
        if (!XSession::waitUntil(
                [&] {
                    const QStringList shown = visibleWindows(session, dialogTitle);
                    dialog = shown.value(0);
                    return !dialog.isEmpty() && windowGeometry(session, dialog).height() >= 180;
                },
                30s)) {
            ADD_FAILURE() << "no release offered " << app.log().toStdString();
            return app;
        }
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
        session.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        return app;
    }

    // The update was tried and undone: the old copy is back in place, running and serving.
    void expectTheOldCopyToStay(ChildProcess& old) {
        ASSERT_TRUE(logContains(old, notStarted, 60s)) << old.log().toStdString();
        EXPECT_TRUE(old.isRunning());
        // The very file that runs is back in place (under a name that the process, which
        // started from the name the update took away, no longer shows).
        EXPECT_TRUE(sameFile(QStringLiteral("/proc/%1/exe").arg(old.pid()), target));
        EXPECT_EQ(readAll(target), original);
        EXPECT_TRUE(QFileInfo(target).isExecutable());
        EXPECT_EQ(visibleWindows(session, dialogTitle).size(), 1) << "the dialog says so";
        EXPECT_TRUE(trash(QStringLiteral("files")).isEmpty());
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

        // It still serves as the one instance.
        EXPECT_EQ(runToCompletion(target, {QStringLiteral("--quit")}, session.environment(),
                                  nullptr, 30s),
                  0);
        const std::optional<int> ended = old.waitForExit(20s);
        ASSERT_TRUE(ended);
        EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << old.log().toStdString();
    }

    QStringList trash(const QString& folder) const {
        return QDir(session.dataHome() + QStringLiteral("/Trash/") + folder)
            .entryList(QDir::Files | QDir::Hidden);
    }
    QStringList leftovers() const {
        return QDir(applications)
            .entryList({QStringLiteral(".markora-*")}, QDir::Files | QDir::Hidden);
    }

    QStringList windowsOf(const QStringList& search) {
        QByteArray out;
        session.run(QStringLiteral("xdotool"),
                    QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible")} + search,
                    &out);
        return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    XSession session;
    FeedServer server;
    QString home;
    QString applications;
    QString target;
    QByteArray original;

private:
    unsigned char m_publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char m_secretKey[crypto_sign_SECRETKEYBYTES];
};

} // namespace

TEST_F(UpdateEndToEnd, InstallAndRestartLeavesTheNewCopyRunningFromTheSamePlace) {
    // The same program with something of its own at the end, to tell the copies apart.
    const QByteArray newCopy = original + QByteArray("\nnew copy 0.2.0\n");
    publish(newCopy);
    ChildProcess& old = installFromTheDialog();
    const pid_t oldPid = old.pid();

    const std::optional<int> ended = old.waitForExit(60s);
    ASSERT_TRUE(ended) << old.log().toStdString();
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << old.log().toStdString();
    EXPECT_EQ(readAll(target), newCopy);
    QList<pid_t> running;
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            running = processesRunning(target);
            return running.size() == 1 && running.first() != oldPid;
        },
        20s))
        << old.log().toStdString();

    // The old copy is in the trash under its own name, and restores to where it was.
    EXPECT_EQ(trash(QStringLiteral("files")), QStringList{QStringLiteral("markora")});
    EXPECT_EQ(readAll(session.dataHome() + QStringLiteral("/Trash/files/markora")), original);
    const QByteArray info =
        readAll(session.dataHome() + QStringLiteral("/Trash/info/markora.trashinfo"));
    EXPECT_TRUE(info.startsWith("[Trash Info]\n")) << info.constData();
    EXPECT_TRUE(info.contains("\nPath=" + QUrl::toPercentEncoding(target, "/") + "\n"))
        << info.constData();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

    // The new copy serves: it quits when asked.
    EXPECT_EQ(
        runToCompletion(target, {QStringLiteral("--quit")}, session.environment(), nullptr, 30s),
        0);
    EXPECT_TRUE(XSession::waitUntil([&] { return processesRunning(target).isEmpty(); }, 20s));
}

TEST_F(UpdateEndToEnd, ANewCopyThatCannotStartLeavesTheOldOneInPlaceAndRunning) {
    publish("#!/bin/sh\nexit 1\n");
    expectTheOldCopyToStay(installFromTheDialog());
}

TEST_F(UpdateEndToEnd, ANewCopyThatFailsWhileItLaunchesLeavesTheOldOneInPlaceAndRunning) {
    // A real Markora that is let in by the old one, then cannot create its application: a
    // plugin it needs is missing.
    publish("#!/bin/sh\nQT_QPA_PLATFORM=missing-plugin exec '" MARKORA_UPDATABLE "' \"$@\"\n");
    expectTheOldCopyToStay(installFromTheDialog());
}

TEST_F(UpdateEndToEnd, WhileTheNewCopyStartsTheOldOneTakesNoDrawingAndComesBackIfItNeverDoes) {
    // Annotating is on (in cursor mode, so that the tray still takes the clicks) when the
    // update starts a new copy that never becomes ready.
    QFile config(session.configHome() + QStringLiteral("/Markora/Markora.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[General]\nMK.settings.autoStartAnnotating=true\n");
    config.close();
    publish("#!/bin/sh\nexec sleep 60\n");
    ChildProcess& old = installFromTheDialog();
    const auto overlayShown = [&] { return !visibleWindows(session, overlayTitle).isEmpty(); };

    // Its drawings are kept for the new copy as they are: the overlay goes at once, long
    // before the hand-over is given up.
    ASSERT_TRUE(XSession::waitUntil([&] { return !overlayShown(); }, 10s))
        << old.log().toStdString();
    EXPECT_FALSE(old.log().contains(notStarted));
    EXPECT_TRUE(old.isRunning());

    // Given up, it goes on as it was.
    ASSERT_TRUE(logContains(old, notStarted, 60s)) << old.log().toStdString();
    EXPECT_TRUE(XSession::waitUntil(overlayShown, 10s)) << old.log().toStdString();
    EXPECT_EQ(readAll(target), original);
}

TEST_F(UpdateEndToEnd, ACopyThatStartsClearsWhatCutShortUpdatesOfEndedProcessesLeftBesideIt) {
    // A process that has ended, and one that still runs (this test).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const QString gone = QString::number(child);
    const QString running = QString::number(::getpid());
    struct Leftover {
        QString name;
        bool cleared;
    };
    const Leftover leftovers[] = {
        {".markora-previous-" + gone, true},           // a hand-over that was killed
        {".markora-update-" + gone + "-a1B2c3", true}, // a download cut short by a crash
        {".markora-previous-" + running, false},
        {".markora-update-" + running + "-d4E5f6", false},
    };
    for (const Leftover& leftover : leftovers) {
        QFile file(applications + "/" + leftover.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("previous copy");
    }

    ChildProcess& app = session.launch(target, {}, QStringLiteral("app.log"));
    const auto present = [&](const Leftover& leftover) {
        return QFileInfo::exists(applications + "/" + leftover.name);
    };
    ASSERT_TRUE(
        XSession::waitUntil([&] { return !present(leftovers[0]) && !present(leftovers[1]); }, 30s))
        << app.log().toStdString();
    for (const Leftover& leftover : leftovers)
        EXPECT_EQ(present(leftover), !leftover.cleared) << leftover.name.toStdString();
    EXPECT_EQ(readAll(target), original);
    // The previous copy is the user's older version: in the trash, restoring to the copy's
    // own path and name.
    EXPECT_EQ(trash(QStringLiteral("files")), QStringList{QStringLiteral("markora")});
    EXPECT_EQ(readAll(session.dataHome() + QStringLiteral("/Trash/files/markora")),
              "previous copy");
    EXPECT_TRUE(readAll(session.dataHome() + QStringLiteral("/Trash/info/markora.trashinfo"))
                    .contains("\nPath=" + QUrl::toPercentEncoding(target, "/") + "\n"));
    EXPECT_TRUE(app.isRunning()) << app.log().toStdString();
}
