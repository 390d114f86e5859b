/*
 * End-to-end tests that run the markora executable inside an XSession and check its command line
 * from outside: exit codes, usage text, visible overlay and toolbar windows, and the socket file
 * under the session's runtime directory. The fixture starts a fresh session before each test.
 * Short-lived commands run to completion through command(), while long-lived instances are
 * launched through the session and awaited with waitForExit. The tests judge whether an instance
 * exists only by its socket file, and whether the overlay is on only by counting visible windows
 * with the overlay title.
 */
#include "OverlayScreen.h"
#include "XSession.h"

#include <QDir>
#include <QFileInfo>

#include <sys/wait.h>

#include <gtest/gtest.h>

using namespace markora::testing;
using namespace std::chrono_literals;

namespace {

// The path comes from the MARKORA_EXECUTABLE macro, which is set at build time.
const QString markora = QStringLiteral(MARKORA_EXECUTABLE);

class CommandLineEndToEnd : public ::testing::Test {
protected:
    // If the session fails to start, the test stops before any launch and reports the session's
    // error.
    void SetUp() override { ASSERT_TRUE(session.start({})) << session.error().toStdString(); }

    // Runs markora with `arguments` to its end; its exit code, or -1 when it did not end.
    int command(const QStringList& arguments, QByteArray* output = nullptr) {
        return runToCompletion(markora, arguments, session.environment(), output, 30s);
    }
    // Only exactly one visible overlay counts as shown, so two overlays fail both this check and
    // overlayGone.
    bool overlayShown() { return visibleWindows(session, overlayTitle).size() == 1; }
    bool overlayGone() { return visibleWindows(session, overlayTitle).isEmpty(); }
    QString socketPath() const { return session.runtimeDir() + QStringLiteral("/markora/markora.sock"); }
    // The instance is gone once its socket is.
    bool noInstance() { return !QFileInfo::exists(socketPath()); }

    XSession session;
};

// waitForExit gives a raw wait status, or nothing on timeout. Both a timeout and a death by signal
// map to -1, so a crash never passes as exit code 0.
int exitCodeOf(const std::optional<int>& status) {
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

} // namespace

TEST_F(CommandLineEndToEnd, HelpListsTheCommandsAndAnUnknownOptionGetsTheUsage) {
    QByteArray help;
    // Help must exit 0 and print its text to standard output, where it is captured.
    ASSERT_EQ(command({QStringLiteral("--help")}, &help), 0);
    for (const char* option : {"--toggle", "--on", "--tool", "--off", "--clear", "--undo",
                               "--redo", "--copy", "--save", "--whiteboard", "--settings",
                               "--quit", "--version"})
        EXPECT_TRUE(help.contains(option)) << option;

    // The second case pairs a known option with a tool value that is not accepted, which must be
    // refused the same way as an unknown option.
    for (const QStringList& wrong : {QStringList{QStringLiteral("--frobnicate")},
                                     QStringList{QStringLiteral("--on"), QStringLiteral("--tool"),
                                                 QStringLiteral("crayon")}}) {
        QByteArray standardOutput;
        EXPECT_EQ(command(wrong, &standardOutput), 2) << wrong.join(' ').toStdString();
        EXPECT_TRUE(standardOutput.isEmpty()) << "the usage goes to standard error";
        // The same arguments are launched again as a session child, because its log captures
        // standard error, where the usage text is expected.
        ChildProcess& refused = session.launchMarkora(wrong, QStringLiteral("refused.log"));
        EXPECT_EQ(exitCodeOf(refused.waitForExit(20s)), 2);
        EXPECT_TRUE(refused.log().contains(QStringLiteral("Usage: markora"))) << refused.log().toStdString();
    }
    // A refused invocation must not leave a socket behind, so it never became an instance.
    EXPECT_TRUE(noInstance()) << "nothing was started";
    EXPECT_EQ(command({QStringLiteral("--quit")}), 0) << "nothing to quit is fine";
    EXPECT_TRUE(noInstance());
}

TEST_F(CommandLineEndToEnd, CommandsSwitchTheRunningInstanceAndQuitEndsIt) {
    ChildProcess& app = session.launchMarkora();
    // Starts in cursor mode.
    ASSERT_TRUE(XSession::waitUntil([&] { return overlayShown(); }, 20s)) << app.log().toStdString();

    // Every window carries the application icon, and the class the desktop entry names.
    // The toolbar is mapped after the overlay.
    QStringList toolbars;
    // The assignment inside the lambda keeps the last window list, both for the failure message
    // and for the window id passed to xprop.
    ASSERT_TRUE(XSession::waitUntil(
        [&] { return (toolbars = visibleWindows(session, toolbarTitle)).size() == 1; }, 10s))
        << toolbars.size();
    QByteArray properties;
    session.run(QStringLiteral("xprop"), {QStringLiteral("-id"), toolbars.first(),
                                          QStringLiteral("WM_CLASS"), QStringLiteral("_NET_WM_ICON")},
                &properties);
    EXPECT_TRUE(properties.contains("\"Markora\"")) << properties.constData();
    // The icon property dumps a long list of numbers, so only the first 300 bytes are printed on
    // failure.
    EXPECT_TRUE(properties.contains("_NET_WM_ICON(CARDINAL) =")) << properties.left(300).constData();

    EXPECT_EQ(command({QStringLiteral("--off")}), 0);
    EXPECT_TRUE(XSession::waitUntil([&] { return overlayGone(); }, 10s));
    EXPECT_EQ(command({QStringLiteral("--toggle")}), 0);
    EXPECT_TRUE(XSession::waitUntil([&] { return overlayShown(); }, 10s));
    // On with the pen now, so the next toggle switches off.
    EXPECT_EQ(command({QStringLiteral("--toggle")}), 0);
    EXPECT_TRUE(XSession::waitUntil([&] { return overlayGone(); }, 10s));
    // The overlay is off here, so --on with a tool must show it again.
    EXPECT_EQ(command({QStringLiteral("--on"), QStringLiteral("--tool"), QStringLiteral("line")}), 0);
    EXPECT_TRUE(XSession::waitUntil([&] { return overlayShown(); }, 10s));
    EXPECT_TRUE(app.isRunning()) << "commands never start a second instance";

    EXPECT_EQ(command({QStringLiteral("--quit")}), 0);
    EXPECT_EQ(exitCodeOf(app.waitForExit(20s)), 0) << app.log().toStdString();
    EXPECT_TRUE(noInstance()) << "the instance removed its own socket";
}

TEST_F(CommandLineEndToEnd, ACommandStartsMarkoraWhenNoneRuns) {
    ChildProcess& app = session.launchMarkora({QStringLiteral("--on"), QStringLiteral("--tool"),
                                               QStringLiteral("pen")});
    ASSERT_TRUE(XSession::waitUntil([&] { return overlayShown(); }, 20s)) << app.log().toStdString();
    EXPECT_TRUE(app.isRunning()) << "it became the instance";
    EXPECT_EQ(command({QStringLiteral("--quit")}), 0);
    EXPECT_EQ(exitCodeOf(app.waitForExit(20s)), 0) << app.log().toStdString();
}

TEST_F(CommandLineEndToEnd, TwoLaunchesAtOnceLeaveOneInstance) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Both launches race for the socket, and three rounds repeat the race to catch
        // ordering-dependent outcomes.
        ChildProcess& first = session.launchMarkora({QStringLiteral("--on")},
                                                    QStringLiteral("first%1.log").arg(round));
        ChildProcess& second = session.launchMarkora({QStringLiteral("--on")},
                                                     QStringLiteral("second%1.log").arg(round));
        // One of them hands over and leaves ...
        ASSERT_TRUE(XSession::waitUntil([&] { return !first.isRunning() || !second.isRunning(); }, 30s))
            << first.log().toStdString() << second.log().toStdString();
        // The process that has already ended is the one that handed its command over, so waiting
        // one second for its status is enough.
        ChildProcess& left = first.isRunning() ? second : first;
        ChildProcess& instance = first.isRunning() ? first : second;
        EXPECT_EQ(exitCodeOf(left.waitForExit(1s)), 0) << left.log().toStdString();
        // ... and the other draws, with one overlay.
        ASSERT_TRUE(XSession::waitUntil([&] { return overlayShown(); }, 20s)) << instance.log().toStdString();
        EXPECT_TRUE(instance.isRunning());
        // The windows are counted directly so that a second overlay shows up as a wrong count in
        // the failure message.
        EXPECT_EQ(visibleWindows(session, overlayTitle).size(), 1);

        EXPECT_EQ(command({QStringLiteral("--quit")}), 0);
        EXPECT_EQ(exitCodeOf(instance.waitForExit(20s)), 0) << instance.log().toStdString();
    }
}

TEST_F(CommandLineEndToEnd, ARelaunchLeavesAWorkingSocket) {
    ChildProcess& old = session.launchMarkora();
    ASSERT_TRUE(XSession::waitUntil([&] { return overlayShown(); }, 20s)) << old.log().toStdString();

    // The command runs to completion while the old instance is still serving.
    EXPECT_EQ(command({QStringLiteral("--relaunch")}), 0);
    // The old instance ends once the new one serves ...
    EXPECT_EQ(exitCodeOf(old.waitForExit(30s)), 0) << old.log().toStdString();
    // ... which starts in cursor mode on its own.
    ASSERT_TRUE(XSession::waitUntil([&] { return overlayShown(); }, 20s));
    // This check runs only after the new overlay appears, so a socket deleted by the old instance
    // on its way out would be caught here.
    ASSERT_TRUE(QFileInfo::exists(socketPath())) << "the old instance left the new one's socket alone";

    // A third launch reaches the new instance rather than becoming one.
    EXPECT_EQ(command({QStringLiteral("--off")}), 0);
    EXPECT_TRUE(XSession::waitUntil([&] { return overlayGone(); }, 10s));
    EXPECT_EQ(command({QStringLiteral("--quit")}), 0);
    // The relaunched instance is not a child the test holds, so its end is detected only by its
    // socket disappearing.
    EXPECT_TRUE(XSession::waitUntil([&] { return noInstance(); }, 20s));
}
