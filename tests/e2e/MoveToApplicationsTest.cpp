/*
 * End-to-end tests of the offer to move a downloaded markora into ~/Applications, each run in its
 * own X session whose HOME is a fresh folder. A copy of the built executable is placed where a
 * download or an install would leave it, launched, and the test answers the prompt with keys, then
 * checks files, the trash, the menu entry and running processes. Each test ends by sending --quit
 * through a separate one-shot run. SetUp must run before any helper, since it sets the HOME that
 * launched processes and command() see.
 */
#include "OverlayScreen.h"
#include "XSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/wait.h>

#include <gtest/gtest.h>

using namespace markora::testing;
using namespace std::chrono_literals;

namespace {

// Windows with this exact title count as the move prompt.
const QString promptTitle = QStringLiteral("Markora");
const QString entryName = QStringLiteral("io.github.markora.Markora.desktop");

// A user with a home of their own, so that ~/Applications, the trash and the menu entry
// are the test's.
class MoveEndToEnd : public ::testing::Test {
protected:
    // Downloads is created up front because placeCopy only makes parents for the paths it is
    // given. HOME is set before any launch so ~/Applications and the menu entry land in this
    // test's folder.
    void SetUp() override {
        ASSERT_TRUE(session.start({})) << session.error().toStdString();
        home = session.folder() + QStringLiteral("/home");
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Downloads")));
        session.setEnvironment(QStringLiteral("HOME"), home);
    }

    // A copy of the built markora at `path`, as a download would leave it.
    void placeCopy(const QString& path) {
        // QFile::copy neither creates directories nor overwrites an existing file, so the parent
        // folder comes first. The owner-only read, write and execute bits make the copy runnable,
        // as a download would be once marked executable.
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(QFile::copy(QStringLiteral(MARKORA_EXECUTABLE), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Exactly one: none means not yet or never asked.
    bool promptShown() { return visibleWindows(session, promptTitle).size() == 1; }

    // --sync waits until focus has moved, so the keys go to the prompt rather than to the overlay.
    // The ASSERT_EQ returns from this helper only; callers carry on.
    void answer(const QString& keys) {
        const QStringList prompt = visibleWindows(session, promptTitle);
        ASSERT_EQ(prompt.size(), 1);
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), prompt.first()});
        session.xdotool({QStringLiteral("key"), keys});
    }

    // A second, short-lived run of the built executable with the session's environment, given 30
    // s. The tests compare its result with 0.
    int command(const QStringList& arguments) {
        return runToCompletion(QStringLiteral(MARKORA_EXECUTABLE), arguments,
                               session.environment(), nullptr, 30s);
    }

    // Any running process whose executable is `path`.
    static bool isRunning(const QString& path) {
        // Entries that are not processes have no exe link, and unreadable links give an empty
        // target, so neither can match `path`.
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& pid : pids)
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == path)
                return true;
        return false;
    }

    QString trashed(const QString& name) const {
        return session.dataHome() + QStringLiteral("/Trash/files/") + name;
    }

    XSession session;
    QString home;
};

// Gives -1 when waitForExit returned nothing or the process did not exit normally, for example
// when it was killed by a signal. A missing status therefore fails any check against 0.
int exitCodeOf(const std::optional<int>& status) {
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

} // namespace

TEST_F(MoveEndToEnd, ReturnMovesADownloadedCopyToApplicationsAndReopensFromThere) {
    const QString downloaded = home + QStringLiteral("/Downloads/markora");
    const QString moved = home + QStringLiteral("/Applications/markora");
    placeCopy(downloaded);
    // An older copy is in the way: it goes to the trash.
    QDir().mkpath(home + QStringLiteral("/Applications"));
    {
        // The older file holds only 10 bytes, which lets the size check below tell it from the
        // moved executable. The scope closes it before launch.
        QFile older(moved);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older copy");
    }

    ChildProcess& app = session.launch(downloaded, {}, QStringLiteral("downloaded.log"));
    ASSERT_TRUE(XSession::waitUntil([&] { return promptShown(); }, 30s)) << app.log().toStdString();
    answer(QStringLiteral("Return"));

    // The old copy ends once the moved one serves; the moved one runs and shows its overlay.
    EXPECT_EQ(exitCodeOf(app.waitForExit(40s)), 0) << app.log().toStdString();
    // /proc exe links hold absolute paths, and `moved` is absolute because `home` is.
    EXPECT_TRUE(XSession::waitUntil([&] { return isRunning(moved); }, 10s));
    EXPECT_TRUE(QFileInfo(moved).isExecutable());
    EXPECT_GT(QFileInfo(moved).size(), 1000) << "the new copy, not the older file";
    EXPECT_TRUE(XSession::waitUntil(
        [&] { return visibleWindows(session, overlayTitle).size() == 1; }, 20s));

    EXPECT_FALSE(QFileInfo::exists(downloaded));
    // Two trashed files: the 10-byte older copy and the downloaded executable.
    const QStringList inTrash =
        QDir(session.dataHome() + QStringLiteral("/Trash/files")).entryList(QDir::Files);
    EXPECT_EQ(inTrash.size(), 2) << "the older copy and the downloaded one: "
                                 << inTrash.join(' ').toStdString();

    QFile entry(session.dataHome() + QStringLiteral("/applications/") + entryName);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The newlines on both sides make the quoted path the whole Exec line.
    EXPECT_TRUE(entry.readAll().contains(("\nExec=\"" + moved + "\"\n").toUtf8()));

    // From its new place it never asks again, and it quits on request.
    EXPECT_FALSE(promptShown());
    // --quit from the build-tree executable ends the instance running from ~/Applications.
    EXPECT_EQ(command({QStringLiteral("--quit")}), 0);
    EXPECT_TRUE(XSession::waitUntil([&] { return !isRunning(moved); }, 20s));
}

TEST_F(MoveEndToEnd, DoNotMoveIsRemembered) {
    const QString downloaded = home + QStringLiteral("/Downloads/markora");
    placeCopy(downloaded);
    ChildProcess& first = session.launch(downloaded, {}, QStringLiteral("first.log"));
    ASSERT_TRUE(XSession::waitUntil([&] { return promptShown(); }, 30s)) << first.log().toStdString();
    // alt+n answers Do Not Move; the launch goes on from Downloads.
    answer(QStringLiteral("alt+n"));
    // Launch goes on where it is.
    ASSERT_TRUE(XSession::waitUntil(
        [&] { return visibleWindows(session, overlayTitle).size() == 1; }, 20s))
        << first.log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Applications/markora")));
    EXPECT_EQ(command({QStringLiteral("--quit")}), 0);
    EXPECT_EQ(exitCodeOf(first.waitForExit(20s)), 0);

    // The same path again: the overlay shows with no prompt, because the answer was stored under
    // this HOME.
    ChildProcess& second = session.launch(downloaded, {}, QStringLiteral("second.log"));
    ASSERT_TRUE(XSession::waitUntil(
        [&] { return visibleWindows(session, overlayTitle).size() == 1; }, 20s))
        << second.log().toStdString();
    EXPECT_FALSE(promptShown()) << "asked again after Do Not Move";
    EXPECT_TRUE(QFileInfo::exists(downloaded));
}

TEST_F(MoveEndToEnd, BuildTreeAndInstalledCopiesNeverPrompt) {
    const QString installed = home + QStringLiteral("/.local/bin/markora");
    placeCopy(installed);
    // The build-tree executable and a copy in ~/.local/bin each get their own launch and quit.
    for (const QString& executable : {QStringLiteral(MARKORA_EXECUTABLE), installed}) {
        SCOPED_TRACE(executable.toStdString());
        ChildProcess& app = session.launch(executable, {}, QStringLiteral("app.log"));
        // Start-up has passed the point of asking once the overlay shows.
        ASSERT_TRUE(XSession::waitUntil(
            [&] { return visibleWindows(session, overlayTitle).size() == 1; }, 30s))
            << app.log().toStdString();
        EXPECT_FALSE(promptShown());
        EXPECT_EQ(command({QStringLiteral("--quit")}), 0);
        EXPECT_EQ(exitCodeOf(app.waitForExit(20s)), 0);
    }
    // Neither launch created ~/Applications.
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Applications")));
}

TEST_F(MoveEndToEnd, AnAppImageNamedByTheCallersEnvironmentIsNeverOfferedNorTouched) {
    // Started from a terminal that itself runs inside another AppImage: the runtime's
    // variables name that program's file and mount, not ours.
    const QString installed = home + QStringLiteral("/.local/bin/markora");
    placeCopy(installed);
    const QString other = home + QStringLiteral("/Downloads/Terminal.AppImage");
    const QByteArray otherContents = "another program";
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(otherContents);
        file.close();
        // The file is closed before its permissions change, with its 15 bytes already written.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString otherMount = session.folder() + QStringLiteral("/.mount_Terminal");
    ASSERT_TRUE(QDir().mkpath(otherMount + QStringLiteral("/usr/bin")));
    session.setEnvironment(QStringLiteral("APPIMAGE"), other);
    session.setEnvironment(QStringLiteral("APPDIR"), otherMount);

    ChildProcess& app = session.launch(installed, {}, QStringLiteral("app.log"));
    // Either the offer or, once start-up has passed the point of asking, the overlay.
    ASSERT_TRUE(XSession::waitUntil(
        [&] { return promptShown() || visibleWindows(session, overlayTitle).size() == 1; }, 30s))
        << app.log().toStdString();
    // If the prompt showed first, the wait above ended on it and this check fails.
    EXPECT_FALSE(promptShown()) << "offered to move another program's file";

    EXPECT_EQ(command({QStringLiteral("--quit")}), 0);
    EXPECT_EQ(exitCodeOf(app.waitForExit(20s)), 0) << app.log().toStdString();
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the other file left its place";
    EXPECT_EQ(file.readAll(), otherContents);
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Applications")));
    // Nothing was trashed, so no Trash folder exists under the data home.
    EXPECT_FALSE(QFileInfo::exists(session.dataHome() + QStringLiteral("/Trash")));
}
