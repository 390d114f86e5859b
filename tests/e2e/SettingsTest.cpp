#include "OverlayScreen.h"
#include "XSession.h"

#include <QDir>
#include <QDataStream>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using namespace markora::testing;
using namespace std::chrono_literals;

namespace {

const QString settingsTitle = QStringLiteral("Markora Settings");
const QString onboardingTitle = QStringLiteral("Markora");

class SettingsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.start({})) << session.error().toStdString();
    }

    void key(const QString& keys) { session.xdotool({QStringLiteral("key"), keys}); }

    bool waitForWindow(const QString& title, bool shown, std::chrono::milliseconds timeout = 10s) {
        return XSession::waitUntil(
            [&] { return visibleWindows(session, title).isEmpty() != shown; }, timeout);
    }

    QString focusedWindowName() {
        QByteArray out;
        session.run(QStringLiteral("xdotool"),
                    {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")}, &out);
        return QString::fromUtf8(out.trimmed());
    }

    // Ctrl+, reaches Markora once one of its windows has the keyboard.
    bool openSettingsFromTheOverlay() {
        if (!XSession::waitUntil([&] { return focusedWindowName() == overlayTitle; }, 5s))
            return false;
        key(QStringLiteral("ctrl+comma"));
        return waitForWindow(settingsTitle, true) &&
               XSession::waitUntil([&] { return focusedWindowName() == settingsTitle; }, 5s);
    }

    QString storedShortcut() {
        QSettings stored(session.configHome() + QStringLiteral("/Markora/Markora.conf"),
                         QSettings::IniFormat);
        return stored.value(QStringLiteral("KeyboardShortcuts_toggleAnnotating")).toString();
    }

    XSession session;
};

} // namespace

TEST_F(SettingsEndToEnd, ARecordedShortcutTogglesAnnotatingAtOnceAndAfterARestart) {
    ChildProcess* app = &session.launchMarkora();
    ASSERT_TRUE(waitForWindow(overlayTitle, true)) << app->log().toStdString();

    // With the pen, the overlay has the keyboard; Ctrl+, opens the settings there.
    toggleAnnotating(session);
    ASSERT_TRUE(openSettingsFromTheOverlay()) << app->log().toStdString();
    const QString settingsWindow = visibleWindows(session, settingsTitle).first();

    // Keyboard only: down to "Shortcuts", over to the recorder, record Ctrl+Alt+M.
    key(QStringLiteral("Down"));
    key(QStringLiteral("Tab"));
    key(QStringLiteral("Return"));
    key(QStringLiteral("ctrl+alt+m"));
    ASSERT_TRUE(XSession::waitUntil(
        [&] { return storedShortcut().contains(QStringLiteral("\"carbonKeyCode\":46")); }, 5s))
        << storedShortcut().toStdString() << app->log().toStdString();
    EXPECT_TRUE(storedShortcut().contains(QStringLiteral("\"carbonModifiers\":2304")));

    // The new combination works at once: annotating (with the pen) goes off.
    key(QStringLiteral("ctrl+alt+m"));
    ASSERT_TRUE(waitForWindow(overlayTitle, false, 5s)) << app->log().toStdString();
    // The old one no longer does: after it, Ctrl+Alt+M switches annotating on, and it stays.
    key(QStringLiteral("ctrl+shift+a"));
    key(QStringLiteral("ctrl+alt+m"));
    // Keys are handled in order: once Ctrl+Alt+M has shown the overlay, Ctrl+Shift+A has been
    // handled too, and had it toggled, Ctrl+Alt+M would have switched annotating off.
    ASSERT_TRUE(waitForWindow(overlayTitle, true, 5s))
        << "Ctrl+Shift+A must not have toggled annotating";

    // Move the settings window; it comes back there after a restart.
    const QRect before = windowGeometry(session, settingsWindow);
    session.xdotool({QStringLiteral("windowmove"), settingsWindow, QStringLiteral("140"),
                     QStringLiteral("90")});
    ASSERT_TRUE(XSession::waitUntil(
        [&] { return windowGeometry(session, settingsWindow).topLeft() != before.topLeft(); }, 5s));
    const QRect moved = windowGeometry(session, settingsWindow);
    // The frame is saved shortly after a move; wait until the saved one is where it went.
    ASSERT_TRUE(XSession::waitUntil(
        [&] {
            QSettings stored(session.configHome() + QStringLiteral("/Markora/Markora.conf"),
                             QSettings::IniFormat);
            QDataStream geometry(stored.value(QStringLiteral("MarkoraSettingsWindow")).toByteArray());
            quint32 magic = 0;
            quint16 major = 0, minor = 0;
            QRect frame, normal;
            geometry >> magic >> major >> minor >> frame >> normal;
            return geometry.status() == QDataStream::Ok &&
                   (frame.topLeft() == moved.topLeft() || normal.topLeft() == moved.topLeft());
        },
        5s));

    app->stop();
    ASSERT_FALSE(app->isRunning());
    app = &session.launchMarkora({}, QStringLiteral("second.log"));
    // Launched in cursor mode; Ctrl+Alt+M resumes drawing, then switches off.
    ASSERT_TRUE(waitForWindow(overlayTitle, true)) << app->log().toStdString();
    key(QStringLiteral("ctrl+alt+m"));
    ASSERT_TRUE(openSettingsFromTheOverlay()) << app->log().toStdString();
    const QString reopened = visibleWindows(session, settingsTitle).first();
    EXPECT_EQ(windowGeometry(session, reopened), moved);
    key(QStringLiteral("ctrl+alt+m"));
    EXPECT_TRUE(waitForWindow(overlayTitle, false, 5s)) << app->log().toStdString();
}

TEST_F(SettingsEndToEnd, TheForceOnboardingMarkerShowsOnboardingOnceAndReturnStartsAnnotating) {
    const QString folder = session.dataHome() + QStringLiteral("/Markora");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString marker = folder + QStringLiteral("/force_onboarding");
    {
        QFile file(marker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ChildProcess& app = session.launchMarkora();
    ASSERT_TRUE(waitForWindow(onboardingTitle, true)) << app.log().toStdString();
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(visibleWindows(session, overlayTitle).isEmpty())
        << "annotating waits for the onboarding";

    // Both permissions hold here, so "Start Annotating" answers Return.
    ASSERT_TRUE(XSession::waitUntil([&] { return focusedWindowName() == onboardingTitle; }, 5s));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForWindow(overlayTitle, true)) << app.log().toStdString();
    EXPECT_TRUE(waitForWindow(onboardingTitle, false, 5s));

    // Once only: the next launch goes straight to annotating.
    app.stop();
    ChildProcess& second = session.launchMarkora({}, QStringLiteral("second.log"));
    ASSERT_TRUE(waitForWindow(overlayTitle, true)) << second.log().toStdString();
    EXPECT_TRUE(visibleWindows(session, onboardingTitle).isEmpty());
}
