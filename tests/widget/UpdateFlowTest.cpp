/*
 * Runs the whole update flow end to end against a small HTTP server on the loopback interface,
 * serving a JSON feed, its detached signature made with a fresh libsodium key pair, and the
 * download. Each test builds an UpdateController whose client points at that server, claims
 * version 0.1.0 build 66, and installs into a temporary folder that holds a small shell script as
 * the current copy. Tests drive checkNow, wait with settle, call installAndRestart and settle
 * again, then check the phase, status text, installed bytes, hidden leftover files, the trash and
 * the server's request count. The default hand-over runs the new copy as a process and reports
 * success only on a clean zero exit.
 */
#include "shared/Preferences.h"
#include "update/UpdateController.h"
#include "update/UpdateDialog.h"
#include "update/UpdateInstaller.h"
#include "update/Updater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sodium.h>

using namespace markora;
using namespace markora::update;
using namespace std::chrono_literals;
using Phase = UpdateStatus::Phase;

namespace {

// A minimal HTTP/1.1 server on 127.0.0.1 serving fixed bodies. A path marked as stalling
// accepts the request and never answers.
class LoopbackServer : public QObject {
public:
    // The connection is wired before listening, and every pending socket is drained on each
    // signal, so none waits unserved.
    LoopbackServer() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
        // Listening on port 0 lets the system pick a free port; url() reads it back.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    }
    // Clears the served content but keeps the server listening; once close() has been called
    // nothing reopens it.
    void reset() {
        m_stalling.clear();
        m_bodies.clear();
        m_redirects.clear();
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    void put(const QString& path, const QByteArray& body) { m_bodies[path] = body; }
    QByteArray body(const QString& path) const { return m_bodies.value(path); }
    void remove(const QString& path) { m_bodies.remove(path); }
    void stall(const QString& path) { m_stalling.insert(path); }
    void redirect(const QString& path, const QUrl& to) { m_redirects[path] = to; }
    int requests() const { return m_requests; }
    void close() { m_server.close(); }

private:
    void serve(QTcpSocket* socket) {
        // Parenting the socket to the server deletes it with the server if it is never closed.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // peek leaves the bytes in place, so a request that has not yet arrived in full is
            // read again on the next readyRead until the blank line that ends the headers shows
            // up.
            const QByteArray request = socket->peek(8192);
            if (!request.contains("\r\n\r\n"))
                return;
            socket->readAll();
            ++m_requests;
            // The path is the second space-separated token of the request line; "GET /feed.json
            // HTTP/1.1" gives "/feed.json".
            const QString path = QString::fromLatin1(request.split(' ').value(1));
            // A stalled request is counted and then never answered, so only the client's own
            // timeout ends it.
            if (m_stalling.contains(path))
                return;
            if (m_redirects.contains(path)) {
                socket->write("HTTP/1.1 302 Found\r\nLocation: " + m_redirects[path].toEncoded() +
                              "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            const bool known = m_bodies.contains(path);
            // An unknown path gets a 404 whose body is the text "not found".
            const QByteArray body = m_bodies.value(path, "not found");
            // Content-Length and Connection: close let the client know where the body ends.
            socket->write((known ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                          QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    }
    QTcpServer m_server;
    QMap<QString, QByteArray> m_bodies;
    QMap<QString, QUrl> m_redirects;
    QSet<QString> m_stalling;
    int m_requests = 0;
};

struct KeyPair {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    KeyPair() {
        // sodium_init returns 0 on first use and 1 when already initialised, so only a negative
        // result is a failure.
        EXPECT_GE(sodium_init(), 0);
        // A fresh key pair per fixture; the public half is what the client is given to check
        // signatures.
        crypto_sign_keypair(publicKey, secretKey);
    }
    QString publicBase64() const {
        return QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey).toBase64();
    }
    // Returns the detached signature of the exact bytes, base64-encoded, as the server serves it.
    QByteArray sign(const QByteArray& data) const {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(data.data()),
                             data.size(), secretKey);
        return QByteArray(reinterpret_cast<const char*>(signature), sizeof signature).toBase64();
    }
};

// Both copies are shell scripts, so whether the new copy really runs shows in its printed output.
const QByteArray oldCopy = "#!/bin/sh\necho old-copy\n";
const QByteArray newCopy = "#!/bin/sh\necho new-copy-0.2.0\n";

class UpdateFlow : public ::testing::Test {
public: // the table of bad answers reaches into the fixture
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The target sits in an "Applications" subfolder of the temporary folder, so leftovers()
        // looks only in that subfolder.
        QDir(folder.path()).mkpath("Applications");
        target = QDir(folder.path()).filePath("Applications/markora");
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(oldCopy);
        file.close();
        // Owner-only read, write and execute, so the executable bit after replacement or rollback
        // can be checked.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        server.reset();
        server.put("/markora-0.2.0", newCopy);
        publish(release());
        relaunched.clear();
        newCopySaid.clear();
        handingOver = false;
        // Emptying the trash first keeps an earlier test's trashed copy from satisfying a later
        // check.
        QDir(trash({})).removeRecursively();
    }

    // The hash and size are taken from the download argument, so a test can announce one payload
    // and serve another.
    QJsonObject release(const QByteArray& download = newCopy) {
        return QJsonObject{
            {"version", "0.2.0"},
            {"build", 70},
            {"releaseDate", "2026-12-01"},
            {"notes", "Faster drawing."},
            {"url", server.url("/markora-0.2.0").toString()},
            {"sha256", QString::fromLatin1(
                           QCryptographicHash::hash(download, QCryptographicHash::Sha256).toHex())},
            {"size", download.size()},
        };
    }
    // The signature covers exactly the bytes served, which is why a feed change must go through
    // publish.
    void publish(const QJsonObject& feed) {
        const QByteArray body = QJsonDocument(feed).toJson();
        server.put("/feed.json", body);
        server.put("/feed.json.sig", keys.sign(body));
    }

    using HandOver = std::function<void(const QString&, std::function<void(bool)>)>;

    // `handOver`, when given, replaces the hand-over below.
    std::unique_ptr<UpdateController> controller(InstallationKind kind,
                                                 std::chrono::milliseconds stall = 10s,
                                                 HandOver handOver = {}) {
        return controller(Installation{kind, target}, stall, std::move(handOver));
    }
    std::unique_ptr<UpdateController> controller(const Installation& installation,
                                                 std::chrono::milliseconds stall = 10s,
                                                 HandOver handOver = {}) {
        // Tests pass short stall timeouts so stalling cases fail fast; the 20-second total limits
        // exceed them.
        UpdateClient::Limits limits;
        limits.stallTimeout = stall;
        limits.feedTotalTimeout = 20s;
        limits.downloadTotalTimeout = 20s;
        UpdateController::Setup setup;
        setup.currentVersion = "0.1.0";
        setup.currentBuild = 66;
        setup.installation = installation;
        // Started the moment it is in place, as the real hand-over does; a copy that runs
        // to a good end takes over.
        setup.handOverTo = [this](const QString& executable, std::function<void(bool)> tookOver) {
            relaunched = executable;
            QProcess run;
            run.start(executable, {});
            // Waits up to 10 seconds; the hand-over succeeds only on a normal exit with code 0.
            const bool ran = run.waitForFinished(10000) &&
                             run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
            newCopySaid = run.readAllStandardOutput();
            // The controller is told the outcome synchronously, before this lambda returns.
            tookOver(ran);
        };
        if (handOver)
            setup.handOverTo = std::move(handOver);
        // Read on each call, so a test can flip handingOver between calls.
        setup.isHandingOver = [this] { return handingOver; };
        auto made = std::make_unique<UpdateController>(
            std::make_unique<UpdateClient>(server.url("/feed.json"),
                                           FeedSignature(keys.publicBase64()), limits),
            std::move(setup), preferences);
        return made;
    }

    // Waits until the controller has left the busy phases.
    static Phase settle(UpdateController& updates) {
        // Polls up to 30 seconds; if still checking or downloading then, the test fails and shows
        // the title.
        const bool done = QTest::qWaitFor(
            [&] {
                const Phase phase = updates.status().phase;
                return phase != Phase::checking && phase != Phase::downloading;
            },
            30000);
        EXPECT_TRUE(done) << "still busy: " << qPrintable(updates.status().title);
        return updates.status().phase;
    }

    QByteArray installed() const {
        QFile file(target);
        // A missing target reads as empty, which no expected content matches.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString trash(const QString& entry) const {
        // Follows the freedesktop trash layout, with files under files/ and records under info/.
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/" +
               entry;
    }
    QStringList leftovers() const {
        // Only hidden files matching the update's naming pattern next to the target count as
        // leftovers.
        return QDir(QFileInfo(target).absolutePath())
            .entryList({".markora-*"}, QDir::Files | QDir::Hidden);
    }

    QTemporaryDir folder;
    QString target;
    LoopbackServer server;
    KeyPair keys;
    // Built after folder, since members are initialised in declaration order and the settings file
    // lives inside it.
    Preferences preferences{QDir(folder.path()).filePath("prefs.conf")};
    QString relaunched;
    QByteArray newCopySaid;
    // This process is handing over to a new instance for a reason of its own (a relaunch).
    bool handingOver = false;
};

} // namespace

TEST_F(UpdateFlow, ANewerSignedVersionReplacesAPortableCopyWhichThenRuns) {
    auto updates = controller(InstallationKind::portable);
    // The true argument marks the check as asked for by the user.
    updates->checkNow(true);
    ASSERT_EQ(settle(*updates), Phase::available) << qPrintable(updates->status().detail);
    EXPECT_EQ(updates->status().title, "Markora 0.2.0 is available");
    EXPECT_EQ(updates->status().notes, "Faster drawing.");
    // The last check is stored as an ISO date under lastCheckKey, so it outlasts this controller.
    EXPECT_TRUE(QDateTime::fromString(preferences.value(UpdateController::lastCheckKey).toString(),
                                      Qt::ISODate)
                    .isValid())
        << "the check is remembered across launches";

    updates->installAndRestart();
    ASSERT_EQ(settle(*updates), Phase::restarting) << qPrintable(updates->status().detail);
    EXPECT_EQ(relaunched, target);
    // The hand-over ran the new copy at the target path and read its output.
    EXPECT_EQ(newCopySaid, "new-copy-0.2.0\n") << "the new copy starts the moment it is in place";
    EXPECT_EQ(installed(), newCopy);
    EXPECT_TRUE(QFileInfo(target).isExecutable());
    // No hidden temporary or previous copy is left next to the target.
    EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(", "));

    QProcess run;
    run.start(target, {});
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(run.readAllStandardOutput(), "new-copy-0.2.0\n");

    // The old copy went to the trash rather than away, under its own name, and restores to
    // where it was.
    QFile trashed(trash("files/markora"));
    ASSERT_TRUE(trashed.open(QIODevice::ReadOnly)) << qPrintable(trash("files"));
    EXPECT_EQ(trashed.readAll(), oldCopy);
    QFile info(trash("info/markora.trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QByteArray record = info.readAll();
    // The record's path is percent-encoded with '/' kept, so the trashed copy can be restored to
    // where it was.
    EXPECT_TRUE(record.startsWith("[Trash Info]\nPath=" + QUrl::toPercentEncoding(target, "/") +
                                  "\nDeletionDate="))
        << record.constData();
}

TEST_F(UpdateFlow, ANewCopyThatDoesNotStartIsTakenBackAndTheOldOneStays) {
    // A script that exits 1 makes the hand-over report failure.
    const QByteArray broken = "#!/bin/sh\nexit 1\n";
    server.put("/markora-0.2.0", broken);
    publish(release(broken));
    // Cleared so the final check proves that the rollback put nothing in the trash.
    QDir(trash("files")).removeRecursively();
    auto updates = controller(InstallationKind::portable);
    updates->checkNow(true);
    ASSERT_EQ(settle(*updates), Phase::available);
    updates->installAndRestart();
    EXPECT_EQ(settle(*updates), Phase::failed);
    EXPECT_EQ(relaunched, target) << "it was tried";
    EXPECT_EQ(updates->status().detail,
              "The new version could not start; Markora was not changed.");
    // The rollback restores the old bytes and the executable bit.
    EXPECT_EQ(installed(), oldCopy);
    EXPECT_TRUE(QFileInfo(target).isExecutable());
    EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(", "));
    EXPECT_FALSE(QFileInfo::exists(trash("files/markora")));
}

TEST_F(UpdateFlow, EveryBadAnswerLeavesTheCopyAsItWasAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(UpdateFlow&)> breakIt;
        bool failsWhileChecking;
        const char* saying;
    };
    // Each case breaks the flow in one place; failsWhileChecking picks whether the fault is set
    // before the check or only after the update has been offered.
    const Case cases[] = {
        {"feed that does not parse",
         [](UpdateFlow& t) {
             // Truncated JSON that is still correctly signed, so the failure comes from parsing
             // and not from the signature.
             const QByteArray garbage = "{\"version\": \"0.2.0\", ";
             t.server.put("/feed.json", garbage);
             t.server.put("/feed.json.sig", t.keys.sign(garbage));
         },
         true, "could not be read"},
        {"signature of other bytes",
         [](UpdateFlow& t) { t.server.put("/feed.json.sig", t.keys.sign("something else")); },
         true, "not signed"},
        {"signature by another key",
         [](UpdateFlow& t) {
             KeyPair stranger;
             QJsonObject feed = t.release();
             t.server.put("/feed.json.sig", stranger.sign(QJsonDocument(feed).toJson()));
         },
         true, "not signed"},
        {"no signature", [](UpdateFlow& t) { t.server.remove("/feed.json.sig"); }, true,
         "no signature"},
        {"download of the wrong size",
         [](UpdateFlow& t) { t.server.put("/markora-0.2.0", newCopy + "x"); }, false,
         "larger than announced"},
        {"download cut short",
         [](UpdateFlow& t) { t.server.put("/markora-0.2.0", newCopy.left(10)); }, false,
         "announced size"},
        {"download of the wrong content",
         [](UpdateFlow& t) {
             // Same size, one byte changed, so only the SHA-256 comparison can catch it.
             QByteArray other = newCopy;
             other[12] = 'X';
             t.server.put("/markora-0.2.0", other);
         },
         false, "checksum"},
        {"server that stalls on the download",
         [](UpdateFlow& t) { t.server.stall("/markora-0.2.0"); }, false, "in time"},
        {"server that stalls on the feed", [](UpdateFlow& t) { t.server.stall("/feed.json"); },
         true, "in time"},
        {"no server at all", [](UpdateFlow& t) { t.server.close(); }, true, "Could not reach"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calling SetUp again restores the copy, the server's content and the recorded hand-over
        // for each case.
        SetUp(); // a fresh copy and a good feed for every case
        // A 700 ms stall timeout keeps the stalling cases short.
        auto updates = controller(InstallationKind::portable, 700ms);
        if (c.failsWhileChecking)
            c.breakIt(*this);
        updates->checkNow(true);
        if (!c.failsWhileChecking) {
            ASSERT_EQ(settle(*updates), Phase::available);
            c.breakIt(*this);
            updates->installAndRestart();
        }
        EXPECT_EQ(settle(*updates), Phase::failed);
        EXPECT_TRUE(updates->status().detail.contains(c.saying))
            << qPrintable(updates->status().detail);
        // Every failure also says that the copy was not changed.
        EXPECT_TRUE(updates->status().detail.contains("was not changed"));
        EXPECT_EQ(installed(), oldCopy);
        EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(", "));
        EXPECT_TRUE(relaunched.isEmpty());
    }
}

TEST_F(UpdateFlow, PackageInstallsAreLeftToThePackageManager) {
    auto updates = controller(InstallationKind::package);
    updates->checkNow(true);
    ASSERT_EQ(settle(*updates), Phase::availableForPackage);
    EXPECT_EQ(updates->status().title, "Markora 0.2.0 is available");
    EXPECT_TRUE(updates->status().detail.contains("package manager"));
    // Install is not offered for a package install, and calling it anyway leaves the phase and the
    // copy as they were.
    updates->installAndRestart(); // not offered, and does nothing if called anyway
    EXPECT_EQ(updates->status().phase, Phase::availableForPackage);
    EXPECT_EQ(installed(), oldCopy);
}

TEST_F(UpdateFlow, TheSameVersionIsUpToDate) {
    QJsonObject same = release();
    // Version and build both equal the running ones, so nothing newer is offered.
    same["version"] = "0.1.0";
    same["build"] = 66;
    publish(same);
    auto updates = controller(InstallationKind::portable);
    updates->checkNow(true);
    ASSERT_EQ(settle(*updates), Phase::upToDate);
    EXPECT_EQ(updates->status().title, "Markora is up to date");
}

TEST_F(UpdateFlow, ABuildTreeSaysUpdatesAreOffAndAsksNoServer) {
    // The test executable itself lives in a build tree, so the real updater sees one.
    Updater updater(keys.publicBase64(), server.url("/feed.json").toString(), &preferences);
    ASSERT_TRUE(updater.isConfigured());
    updater.checkForUpdates();
    ASSERT_NE(updater.dialog(), nullptr);
    EXPECT_TRUE(updater.dialog()->isVisible());
    EXPECT_EQ(updater.dialog()->titleLabel()->text(), "Updates are off for development builds");
    EXPECT_EQ(updater.dialog()->primaryButton()->text(), "OK");

    auto updates = controller(InstallationKind::portable);
    // The feed and its signature are two requests, so a count of exactly 2 proves the updater sent
    // none.
    updates->checkNow(true); // a real request, as a marker that the server answers
    settle(*updates);
    EXPECT_EQ(server.requests(), 2) << "the feed and its signature, none from the build tree";
}

TEST_F(UpdateFlow, TheWindowOffersInstallAndRestartThenLater) {
    auto updates = controller(InstallationKind::portable);
    UpdateDialog dialog(*updates);
    // Each status change is shown in the dialog, so its labels follow the controller's phases.
    updates->onStatusChanged = [&](const UpdateStatus& status) { dialog.show(status); };
    updates->checkNow(true);
    // During the check the dialog offers Cancel.
    EXPECT_EQ(dialog.titleLabel()->text(), "Checking for updates…");
    EXPECT_EQ(dialog.primaryButton()->text(), "Cancel");
    ASSERT_EQ(settle(*updates), Phase::available);
    EXPECT_EQ(dialog.primaryButton()->text(), "Install and Restart");
    EXPECT_TRUE(dialog.primaryButton()->isDefault());
    EXPECT_EQ(dialog.secondaryButton()->text(), "Later");
    // Later only hides the window and installs nothing.
    dialog.secondaryButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(installed(), oldCopy);
}

TEST(UpdaterConfiguration, OnlyARealKeyCounts) {
    // A null value, an empty string, the literal placeholder text and a non-string are all
    // rejected.
    EXPECT_FALSE(Updater::isConfigured(QVariant()));
    EXPECT_FALSE(Updater::isConfigured(QVariant(QString())));
    EXPECT_FALSE(Updater::isConfigured(QVariant(QStringLiteral("REPLACE_WITH_PUBLIC_ED_KEY"))));
    EXPECT_FALSE(Updater::isConfigured(QVariant(12345)));
    EXPECT_TRUE(Updater::isConfigured(
        QVariant(QStringLiteral("pfIShU4dEXqPd5ObYNfDBiQWcXozk7estwzTnF9BamQ="))));
    // Log lines carry the "[Updater]" prefix.
    EXPECT_TRUE(Updater::logLine().startsWith("[Updater]"));
}

TEST_F(UpdateFlow, AnOlderSignedFeedThanOneSeenBeforeIsRefusedAsAReplay) {
    QJsonObject newest = release();
    newest["version"] = "0.3.0";
    newest["build"] = 80;
    publish(newest);
    {
        auto updates = controller(InstallationKind::portable);
        updates->checkNow(true);
        ASSERT_EQ(settle(*updates), Phase::available) << qPrintable(updates->status().detail);
        EXPECT_EQ(updates->status().title, "Markora 0.3.0 is available");
    }
    // Genuine, signed feeds that are older than the one seen: someone replays them to hold
    // the copy back on a release with known faults. A later launch still remembers.
    struct Case {
        const char* version;
        int build;
    };
    // One case has a lower version with a higher build, the other the same version with a lower
    // build; both are refused.
    for (const Case& c : {Case{"0.2.0", 90}, Case{"0.3.0", 79}}) {
        SCOPED_TRACE(c.version);
        QJsonObject older = release();
        older["version"] = c.version;
        older["build"] = c.build;
        publish(older);
        // A new controller over the same preferences stands for a later launch.
        auto updates = controller(InstallationKind::portable);
        updates->checkNow(true);
        EXPECT_EQ(settle(*updates), Phase::failed);
        EXPECT_TRUE(updates->status().detail.contains("older than one"))
            << qPrintable(updates->status().detail);
        EXPECT_EQ(installed(), oldCopy);
    }
    // Re-publishing the newest feed seen passes the check again.
    publish(newest);
    auto updates = controller(InstallationKind::portable);
    updates->checkNow(true);
    EXPECT_EQ(settle(*updates), Phase::available) << "the newest one seen is offered again";
}

TEST_F(UpdateFlow, RedirectsMeetTheSameAddressRulesAsTheFirstRequest) {
    // "localhost" is a name, not a loopback address: plain HTTP to it is refused like any
    // other plain HTTP, wherever in the chain it comes.
    const auto byName = [this](const QString& path) {
        QUrl url = server.url(path);
        url.setHost("localhost");
        return url;
    };
    struct Case {
        const char* name;
        const char* from;
        bool atDownload;
    };
    const Case refused[] = {
        {"feed", "/feed.json", false},
        {"signature", "/feed.json.sig", false},
        {"download", "/markora-0.2.0", true},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The moved copy serves the same bytes, so only the redirect target's address decides the
        // outcome.
        const QString moved = QStringLiteral("/moved%1").arg(c.from);
        server.put(moved, server.body(c.from));
        server.redirect(c.from, byName(moved));
        // A 2-second stall timeout keeps a hanging case from taking long.
        auto updates = controller(InstallationKind::portable, 2s);
        updates->checkNow(true);
        if (c.atDownload) {
            ASSERT_EQ(settle(*updates), Phase::available);
            updates->installAndRestart();
        }
        EXPECT_EQ(settle(*updates), Phase::failed);
        // The refusal says "not secure" whether the redirect comes at the feed, its signature or
        // the download.
        EXPECT_TRUE(updates->status().detail.contains("not secure"))
            << qPrintable(updates->status().detail);
        EXPECT_EQ(installed(), oldCopy);
        EXPECT_TRUE(relaunched.isEmpty());
    }

    // Within the rules a redirect is followed.
    SetUp();
    server.put("/moved/feed.json", server.body("/feed.json"));
    // A redirect that stays on the loopback address is followed and the check succeeds.
    server.redirect("/feed.json", server.url("/moved/feed.json"));
    auto updates = controller(InstallationKind::portable);
    updates->checkNow(true);
    EXPECT_EQ(settle(*updates), Phase::available) << qPrintable(updates->status().detail);
}

namespace {

// Counts the times a window is made the active one.
class ActivationCounter : public QObject {
public:
    explicit ActivationCounter(QWidget& window) { window.installEventFilter(this); }
    int count = 0;

protected:
    // Returning false lets every event carry on to the window; the filter only counts.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate)
            ++count;
        return false;
    }
};

// Shows the window, asks for activation and waits up to 5 seconds for it.
bool activate(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitFor([&] { return window.isActiveWindow(); }, 5000);
}

} // namespace

TEST_F(UpdateFlow, ProgressLeavesTheKeyboardWhereTheUserPutIt) {
    auto updates = controller(InstallationKind::portable);
    UpdateDialog dialog(*updates);
    // A total of 1000 with nothing received yet; the loop below fills it in steps of 100.
    UpdateStatus status{Phase::downloading, "Downloading Markora 0.2.0…", {}, {}, 0, 1000, true};
    dialog.show(status);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isActiveWindow(); }, 5000))
        << "a window shown for the first time comes forward";

    QWidget elsewhere;
    // Another window takes the keyboard before the progress steps arrive.
    ASSERT_TRUE(activate(elsewhere));
    ActivationCounter activations(dialog);
    // Ten updates from 100 to 1000, each shown on the open window.
    for (status.received = 100; status.received <= 1000; status.received += 100)
        dialog.show(status);
    // Activations are handled in order: once this one is, any the steps asked for were.
    QWidget marker;
    ASSERT_TRUE(activate(marker));
    // No progress step may bring the dialog forward again.
    EXPECT_EQ(activations.count, 0);
    EXPECT_EQ(dialog.progressBar()->value(), 1000);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(UpdateFlow, CheckingAgainBringsTheOpenWindowForward) {
    // Built from the same test executable as the build-tree test, so its dialog appears.
    Updater updater(keys.publicBase64(), server.url("/feed.json").toString(), &preferences);
    updater.checkForUpdates();
    ASSERT_NE(updater.dialog(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return updater.dialog()->isActiveWindow(); }, 5000));
    QWidget elsewhere;
    ASSERT_TRUE(activate(elsewhere));
    updater.checkForUpdates(); // the user asks again: the open window answers
    // A repeated request brings the already-open window forward.
    EXPECT_TRUE(QTest::qWaitFor([&] { return updater.dialog()->isActiveWindow(); }, 5000));
}

TEST_F(UpdateFlow, TheWindowShowsWhatItSaysAsPlainText) {
    // A failure's detail may carry text from elsewhere, such as a server's error string.
    const QString detail = "Could not reach the update server (<b>bold</b> <i>and</i> "
                           "<a href=\"https://example.org\">a link</a>).";
    auto updates = controller(InstallationKind::portable);
    UpdateDialog dialog(*updates);
    dialog.show({Phase::failed, "Could not check for updates", detail, {}, 0, 0, true});
    QLabel* shown = dialog.detailLabel();

    // A reference label set to plain text, with the same font, wrapping and size as the dialog's.
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setWordWrap(true);
    plain.setFont(shown->font());
    plain.setText(detail);
    plain.resize(shown->size());
    const auto pixels = [](QWidget& label) {
        // Renders a label into a transparent image, so equal images mean equal drawing.
        QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        label.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    // Equal pixels mean the tags were drawn as literal characters, not as formatting or a link.
    EXPECT_EQ(pixels(*shown), pixels(plain)) << "the markup shows as the characters it is";
}

TEST_F(UpdateFlow, NothingElseIsCheckedOrInstalledWhileRestarting) {
    // The new copy has started but not yet taken over.
    std::function<void(bool)> handOver;
    // This hand-over keeps the callback and does not call it, so the controller stays in the
    // restarting phase.
    auto updates = controller(InstallationKind::portable, 10s,
                              [&](const QString&, std::function<void(bool)> tookOver) {
                                  handOver = std::move(tookOver);
                              });
    updates->checkNow(true);
    ASSERT_EQ(settle(*updates), Phase::available);
    updates->installAndRestart();
    ASSERT_EQ(settle(*updates), Phase::restarting);
    ASSERT_TRUE(handOver);
    // While restarting, the old copy is kept next to the target so a failed hand-over can still be
    // undone.
    ASSERT_EQ(leftovers().size(), 1) << "the old copy, kept for the way back";
    const QString kept = QFileInfo(target).absolutePath() + "/" + leftovers().first();
    const int requests = server.requests();

    // The user asks again, and the schedule comes due: neither starts anything.
    for (const bool user : {true, false}) {
        updates->checkNow(user);
        EXPECT_EQ(updates->status().phase, Phase::restarting);
        updates->installAndRestart();
        EXPECT_EQ(settle(*updates), Phase::restarting);
    }
    // No request was sent during the restarting phase.
    EXPECT_EQ(server.requests(), requests);
    QFile keptCopy(kept);
    ASSERT_TRUE(keptCopy.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptCopy.readAll(), oldCopy);

    // And the way back still leads to the old copy.
    handOver(false);
    EXPECT_EQ(updates->status().detail, UpdateController::notStartedMessage);
    EXPECT_EQ(installed(), oldCopy);
}

TEST_F(UpdateFlow, WhileARelaunchHandsOverNothingIsCheckedOrInstalled) {
    auto updates = controller(InstallationKind::portable);
    updates->checkNow(true);
    ASSERT_EQ(settle(*updates), Phase::available);
    const int requests = server.requests();

    // A relaunch from the command line has started the new instance, which has not taken
    // over yet: a second hand-over now would cut across it.
    handingOver = true;
    for (const bool user : {true, false}) {
        updates->checkNow(user);
        updates->installAndRestart();
        // The offer stays available while the other hand-over is pending.
        EXPECT_EQ(settle(*updates), Phase::available);
    }
    EXPECT_EQ(server.requests(), requests) << "nothing fetched";
    EXPECT_TRUE(relaunched.isEmpty());
    EXPECT_EQ(installed(), oldCopy);
    EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(' '));

    // The new instance never took over, and this one goes on: so does the offer.
    handingOver = false;
    // Once the flag clears, install goes ahead: the download, replacement and hand-over all happen
    // in this call.
    updates->installAndRestart();
    EXPECT_EQ(settle(*updates), Phase::restarting) << qPrintable(updates->status().detail);
    EXPECT_EQ(relaunched, target);
    EXPECT_EQ(installed(), newCopy);
}

TEST_F(UpdateFlow, ACopyThatCannotBeReplacedIsToldOfANewVersionButOfferedNoInstall) {
    struct Case {
        const char* name;
        Installation installation;
        const char* saying;
    };
    // One case is a package install with a named packaging system as its third field; the other is
    // a folder that cannot be written.
    const Case cases[] = {
        {"Flatpak", {InstallationKind::package, target, "Flatpak"}, "installed by Flatpak"},
        {"read-only folder", {InstallationKind::readOnly, target}, "cannot write to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        auto updates = controller(c.installation);
        UpdateDialog dialog(*updates);
        updates->onStatusChanged = [&](const UpdateStatus& status) { dialog.show(status); };
        updates->checkNow(true);
        ASSERT_EQ(settle(*updates), Phase::availableForPackage);
        EXPECT_EQ(updates->status().title, "Markora 0.2.0 is available");
        EXPECT_TRUE(updates->status().detail.contains(c.saying))
            << qPrintable(updates->status().detail);
        // The dialog offers only OK, with no install button.
        EXPECT_EQ(dialog.primaryButton()->text(), "OK") << "no Install and Restart";
        const int requests = server.requests();
        updates->installAndRestart();
        EXPECT_EQ(settle(*updates), Phase::availableForPackage);
        // Calling install anyway downloads nothing and runs nothing.
        EXPECT_EQ(server.requests(), requests) << "nothing downloaded";
        EXPECT_TRUE(relaunched.isEmpty());
    }
}

TEST_F(UpdateFlow, WhatAnInterruptedUpdateLeftBehindGoesOnceItsProcessIsGone) {
    // Two process ids for the clear-up predicate, one treated as gone and one as still running.
    const qint64 gone = 4000001;
    const qint64 running = 4000002;
    // This local shadows the fixture's folder member and names the target's own directory.
    const QString folder = QFileInfo(target).absolutePath();
    const auto put = [&](const QString& name, const QByteArray& content) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    struct Leftover {
        QString name;
        bool cleared;
    };
    // Files named after the running process must stay, while those of the gone one go; names that
    // merely share the prefix must never be touched.
    const Leftover leftovers[] = {
        {previousCopyName(gone), true},
        {previousCopyName(running), false},
        {QString(downloadPattern(gone)).replace("XXXXXX", "a1B2c3"), true},
        {QString(downloadPattern(running)).replace("XXXXXX", "d4E5f6"), false},
        // Not of the update's making.
        {".markora-previous-notes", false},
        {".markora-settings", false},
    };
    for (const Leftover& leftover : leftovers)
        put(leftover.name, oldCopy);

    // The predicate reports only the running id as alive, and the function returns the names it
    // removed.
    const QStringList cleared = clearLeftovers(target, [&](qint64 pid) { return pid == running; });
    for (const Leftover& leftover : leftovers) {
        // Each file is checked both in the returned list and on disk.
        EXPECT_EQ(cleared.contains(leftover.name), leftover.cleared) << qPrintable(leftover.name);
        EXPECT_EQ(QFileInfo::exists(QDir(folder).filePath(leftover.name)), !leftover.cleared)
            << qPrintable(leftover.name);
    }
    EXPECT_EQ(installed(), oldCopy) << "the copy itself stays";
    // The previous copy is the user's older version: it goes to the trash, not away.
    QFile trashed(trash("files/markora"));
    // The previous copy is moved to the trash rather than deleted, under the target's own name.
    ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
    EXPECT_EQ(trashed.readAll(), oldCopy);
    EXPECT_TRUE(QFileInfo::exists(trash("info/markora.trashinfo")));
}
