#include "OverlayScreen.h"
#include "XSession.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>

using namespace markora::testing;
using namespace std::chrono_literals;

namespace {

// Below the toolbar, which shows a red swatch of its own.
const QRect drawingArea(0, 80, 1920, 1000);

// Two monitors with a compositor; the user's drawings are kept in the session's state folder.
class SessionEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        XSession::Options options;
        options.monitors = {leftMonitor, rightMonitor};
        ASSERT_TRUE(session.start(options)) << session.error().toStdString();
    }

    QString folder() const { return QDir(session.stateHome()).filePath(QStringLiteral("Markora")); }
    QStringList savedFiles() const {
        return QDir(folder()).entryList({QStringLiteral("display-*.json")}, QDir::Files);
    }
    bool waitForRed(const QRect& area, const std::function<bool(int)>& expected) {
        return XSession::waitUntil(
            [&] { return expected(redPixelCount(session.grabScreen(), area)); }, 10s, 100ms);
    }
    ChildProcess& launchUntilOverlayShows(const QString& log) {
        ChildProcess& app = session.launchMarkora({}, log);
        EXPECT_TRUE(XSession::waitUntil(
            [&] { return visibleWindows(session, overlayTitle).size() == 2; }, 15s))
            << app.log().toStdString();
        return app;
    }
    void drawOn(const QRect& monitor) {
        const QPoint c = monitor.center();
        drag(session, {c + QPoint(-150, -60), c + QPoint(-50, -20), c + QPoint(50, 20),
                       c + QPoint(150, 60)});
    }

    XSession session;
};

} // namespace

TEST_F(SessionEndToEnd, AStrokeSurvivesAKillAndANormalQuitForgetsIt) {
    ChildProcess& first = launchUntilOverlayShows(QStringLiteral("first.log"));
    toggleAnnotating(session); // the pen
    // Drawing works once the pen is active; retry the stroke until it shows.
    ASSERT_TRUE(XSession::waitUntil(
        [&] {
            drawOn(rightMonitor);
            return waitForRed(rightMonitor.intersected(drawingArea), [](int n) { return n > 100; });
        },
        30s, 0ms))
        << first.log().toStdString();
    // Saved within a second of the change.
    ASSERT_TRUE(XSession::waitUntil([&] { return !savedFiles().isEmpty(); }, 5s));

    first.sendSignal(SIGKILL);
    ASSERT_TRUE(first.waitForExit(10s).has_value());
    ASSERT_TRUE(
        XSession::waitUntil([&] { return visibleWindows(session, overlayTitle).isEmpty(); }, 10s));
    ASSERT_EQ(redPixelCount(session.grabScreen(), drawingArea), 0);

    // The next launch shows the stroke again, on the display it was drawn on.
    ChildProcess& second = launchUntilOverlayShows(QStringLiteral("second.log"));
    EXPECT_TRUE(waitForRed(rightMonitor.intersected(drawingArea), [](int n) { return n > 100; }))
        << second.log().toStdString();
    EXPECT_EQ(redPixelCount(session.grabScreen(), leftMonitor.intersected(drawingArea)), 0);

    // A normal quit forgets it: the following launch starts empty.
    second.stop();
    ASSERT_TRUE(second.waitForExit(10s).has_value());
    EXPECT_TRUE(savedFiles().isEmpty());
    ChildProcess& third = launchUntilOverlayShows(QStringLiteral("third.log"));
    // Barrier: a new stroke on the left shows, so the right display has been drawn too.
    toggleAnnotating(session);
    ASSERT_TRUE(XSession::waitUntil(
        [&] {
            drawOn(leftMonitor);
            return waitForRed(leftMonitor.intersected(drawingArea), [](int n) { return n > 100; });
        },
        30s, 0ms))
        << third.log().toStdString();
    EXPECT_EQ(redPixelCount(session.grabScreen(), rightMonitor.intersected(drawingArea)), 0);
}

TEST_F(SessionEndToEnd, ACorruptSessionFileIsSetAsideAndTheLaunchGoesOn) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    QFile broken(QDir(folder()).filePath(QStringLiteral("display-R-000000000000.json")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"format\":\"markora-display-marks\",\"version\":1,\"screen\":{\"na");
    broken.close();

    ChildProcess& app = launchUntilOverlayShows(QStringLiteral("markora.log"));
    EXPECT_TRUE(logContains(app, QStringLiteral("could not be read"))) << app.log().toStdString();
    EXPECT_EQ(app.log().count(QStringLiteral("could not be read")), 1);
    EXPECT_TRUE(savedFiles().isEmpty());
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files).size(), 1);
    // And drawing works as usual.
    toggleAnnotating(session);
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            drawOn(leftMonitor);
            return waitForRed(leftMonitor.intersected(drawingArea), [](int n) { return n > 100; });
        },
        30s, 0ms))
        << app.log().toStdString();
    EXPECT_TRUE(app.isRunning());
}
