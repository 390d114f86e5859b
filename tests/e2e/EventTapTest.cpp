#include "OverlayScreen.h"
#include "ToolbarLayout.h"
#include "XSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <gtest/gtest.h>

#ifndef MARKORA_TEST_WINDOW
#error "MARKORA_TEST_WINDOW must name the test window program"
#endif
#ifndef MARKORA_TAP_PROBE
#error "MARKORA_TAP_PROBE must name the tap probe program"
#endif

using namespace markora::testing;
using namespace std::chrono_literals;

namespace {

const QRect windowFrame(1100, 300, 500, 400);

QString at(const char* what, QPoint p) {
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(what)).arg(p.x()).arg(p.y());
}

// Whether the process is in a job-control stop, as `ps` would show it.
bool isStopped(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(") ");
    return afterName >= 0 && line.mid(afterName + 2, 1) == "T";
}

bool hasLineStarting(const QString& log, const QString& start) {
    return log.contains(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(start),
                                           QRegularExpression::MultilineOption));
}

// One screen with a compositor and a plain X window under the overlay; the parameter says
// whether openbox manages the windows.
class TapOverAWindow : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        XSession::Options options;
        options.windowManager = GetParam();
        ASSERT_TRUE(session.start(options)) << session.error().toStdString();
        window = &session.launch(QStringLiteral(MARKORA_TEST_WINDOW),
                                 {QString::number(windowFrame.x()),
                                  QString::number(windowFrame.y()),
                                  QString::number(windowFrame.width()),
                                  QString::number(windowFrame.height())},
                                 QStringLiteral("window.log"));
        ASSERT_TRUE(logContains(*window, QStringLiteral("mapped"))) << window->log().toStdString();
        app = &session.launchMarkora({QStringLiteral("--annotate"), QStringLiteral("pen")});
        ASSERT_TRUE(XSession::waitUntil(
            [&] {
                return visibleWindows(session, overlayTitle).size() == 1 &&
                       visibleWindows(session, toolbarTitle).size() == 1;
            },
            10s))
            << app->log().toStdString();
    }

    // Moves the pointer and waits until the window has seen it get there.
    ::testing::AssertionResult hover(QPoint p) {
        session.xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
        if (logContains(*window, at("motion", p)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no motion to " << p.x() << "," << p.y() << "\n"
                                             << window->log().toStdString();
    }

    ::testing::AssertionResult buttonReaches(const char* button, const QString& line) {
        session.xdotool({QStringLiteral("click"), QLatin1String(button)});
        if (logContains(*window, line))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no \"" << line.toStdString() << "\"\n"
                                             << window->log().toStdString();
    }

    // A left click the window receives; repeated while the overlay may still be taking it.
    bool leftClickReaches(QPoint p) {
        return XSession::waitUntil(
            [&] {
                click(session, p);
                return logContains(*window, at("press", p), 700ms);
            },
            10s);
    }

    void clickToolbarTool(int index) {
        const QStringList toolbars = visibleWindows(session, toolbarTitle);
        ASSERT_FALSE(toolbars.isEmpty());
        const QRect toolbar = windowGeometry(session, toolbars.front());
        click(session, toolbar.topLeft() + QPoint(toolCentreX(index), rowCentreY));
    }

    XSession session;
    ChildProcess* window = nullptr;
    ChildProcess* app = nullptr;
};

} // namespace

TEST_P(TapOverAWindow, OnlyLeftPressesMeantForDrawingAreTaken) {
    // Hover, the wheel and the other buttons reach the window under the pen.
    const QPoint p(1200, 400);
    ASSERT_TRUE(hover(p));
    EXPECT_TRUE(buttonReaches("4", at("wheel up", p)));
    EXPECT_TRUE(buttonReaches("5", at("wheel down", p)));
    EXPECT_TRUE(buttonReaches("3", at("button 3 press", p)));
    EXPECT_TRUE(buttonReaches("2", at("button 2 press", p)));

    // A left drag draws and the window sees none of it.
    drag(session, {QPoint(1200, 450), QPoint(1300, 500), QPoint(1400, 550)});
    EXPECT_TRUE(XSession::waitUntil(
        [&] { return redPixelCount(session.grabScreen(), windowFrame) > 20; }, 5s))
        << app->log().toStdString();
    // Motion after the drag reaches the window, so anything of the drag would have by now.
    ASSERT_TRUE(hover(QPoint(1450, 620)));
    EXPECT_FALSE(hasLineStarting(window->log(), QStringLiteral("press ")))
        << window->log().toStdString();
    EXPECT_FALSE(hasLineStarting(window->log(), QStringLiteral("drag ")))
        << window->log().toStdString();
}

TEST_P(TapOverAWindow, SpaceTheCursorToolAndTheToolbarLetLeftClicksThrough) {
    // Space held: a left click goes to the window under the pointer.
    ASSERT_TRUE(hover(QPoint(1300, 650)));
    session.xdotool({QStringLiteral("keydown"), QStringLiteral("space")});
    ASSERT_TRUE(logContains(*window, QStringLiteral("key down 0x20")))
        << window->log().toStdString() << app->log().toStdString();
    click(session, QPoint(1300, 650));
    EXPECT_TRUE(logContains(*window, at("press", QPoint(1300, 650))))
        << window->log().toStdString();
    session.xdotool({QStringLiteral("keyup"), QStringLiteral("space")});
    ASSERT_TRUE(logContains(*window, QStringLiteral("key up 0x20")));

    // The cursor tool, picked on the toolbar: left clicks reach the window.
    clickToolbarTool(0);
    EXPECT_TRUE(leftClickReaches(QPoint(1500, 600))) << window->log().toStdString();

    // The pen, picked on the toolbar: a left drag draws again and is not passed on.
    clickToolbarTool(1);
    ASSERT_TRUE(XSession::waitUntil(
        [&] {
            drag(session, {QPoint(1150, 350), QPoint(1250, 380), QPoint(1350, 420)});
            return redPixelCount(session.grabScreen(), QRect(1140, 340, 220, 90)) > 20;
        },
        10s))
        << app->log().toStdString();
    ASSERT_TRUE(hover(QPoint(1450, 680)));
    EXPECT_FALSE(window->log().contains(at("press", QPoint(1150, 350))))
        << window->log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, TapOverAWindow, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? std::string("Openbox")
                                               : std::string("NoWindowManager");
                         });

// Stopped from its terminal, Markora holds no grab: left clicks reach the window under the
// pen until it goes on, and then the pen draws again. Once per signal a terminal stops with,
// in one session, so that each stop also follows a continue.
class StoppedFromTheTerminal : public TapOverAWindow {};

TEST_P(StoppedFromTheTerminal, LetsGoOfThePointerAndDrawsAgainWhenContinued) {
    const struct {
        int signalNumber;
        const char* name;
        QPoint click;
        int strokeY;
    } stops[] = {
        {SIGTSTP, "SIGTSTP", QPoint(1200, 330), 420},
        {SIGTTIN, "SIGTTIN", QPoint(1300, 330), 500},
        {SIGTTOU, "SIGTTOU", QPoint(1400, 330), 580},
    };
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.name);
        app->sendSignal(stop.signalNumber);
        ASSERT_TRUE(XSession::waitUntil([&] { return isStopped(app->pid()); }, 5s))
            << app->log().toStdString();

        click(session, stop.click);
        EXPECT_TRUE(logContains(*window, at("press", stop.click)) &&
                    logContains(*window, at("release", stop.click)))
            << window->log().toStdString();

        app->sendSignal(SIGCONT);
        ASSERT_TRUE(XSession::waitUntil([&] { return !isStopped(app->pid()); }, 5s));
        const QRect strokeArea(1140, stop.strokeY - 10, 320, 60);
        EXPECT_TRUE(XSession::waitUntil(
            [&] {
                drag(session, {QPoint(1150, stop.strokeY), QPoint(1300, stop.strokeY + 20),
                               QPoint(1450, stop.strokeY + 40)});
                return redPixelCount(session.grabScreen(), strokeArea) > 20;
            },
            10s))
            << app->log().toStdString();
    }
    EXPECT_TRUE(app->isRunning());
}

INSTANTIATE_TEST_SUITE_P(NoWindowManager, StoppedFromTheTerminal, ::testing::Values(false));

// The tap on its own in the probe, on a display without a compositor.
class PointerTap : public ::testing::Test {
protected:
    void SetUp() override {
        XSession::Options options;
        options.compositor = false;
        ASSERT_TRUE(session.start(options)) << session.error().toStdString();
    }

    // A plain window at (100, 100), 800 × 600, that logs what reaches it.
    ::testing::AssertionResult launchWindow() {
        window = &session.launch(QStringLiteral(MARKORA_TEST_WINDOW),
                                 {QStringLiteral("100"), QStringLiteral("100"),
                                  QStringLiteral("800"), QStringLiteral("600")},
                                 QStringLiteral("window.log"));
        if (logContains(*window, QStringLiteral("mapped")))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << window->log().toStdString();
    }

    // The probe, taking left presses from the top-left corner to x = `width`.
    ::testing::AssertionResult launchProbe(int width, const QStringList& options = {}) {
        probe = &session.launch(QStringLiteral(MARKORA_TAP_PROBE),
                                QStringList{QStringLiteral("0"), QStringLiteral("0"),
                                            QString::number(width), QStringLiteral("1080")} +
                                    options,
                                QStringLiteral("probe.log"));
        if (logContains(*probe, QStringLiteral("ready")))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << probe->log().toStdString();
    }

    // Presses the left button at `p` and holds it; succeeds once the probe took the press.
    ::testing::AssertionResult holdLeftButtonAt(QPoint p) {
        session.xdotool({QStringLiteral("mousemove"), QString::number(p.x()),
                         QString::number(p.y()), QStringLiteral("mousedown"), QStringLiteral("1")});
        if (logContains(*probe, at("tapped press", p)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << probe->log().toStdString();
    }

    XSession session;
    ChildProcess* window = nullptr;
    ChildProcess* probe = nullptr;
};

// With a main thread that stops taking its events in the middle of a press: the pointer is
// given back within the bound, and later presses pass through.
TEST_F(PointerTap, LetsGoWhenTheMainThreadStopsTakingEvents) {
    ASSERT_TRUE(launchWindow());
    // The probe takes presses left of x = 500 and stops its event loop at the first one.
    ASSERT_TRUE(launchProbe(500, {QStringLiteral("--stall")}));

    // Right of the line: passed through while the main thread is well.
    click(session, QPoint(700, 300));
    ASSERT_TRUE(logContains(*window, QStringLiteral("press 700 300")))
        << window->log().toStdString();

    // Left of it: taken, and the main thread stops.
    ASSERT_TRUE(holdLeftButtonAt(QPoint(300, 300)));
    EXPECT_TRUE(logContains(*probe, QStringLiteral("the mouse was let go"), 5s))
        << probe->log().toStdString();
    // The pointer is free again: motion with the button still down reaches the window.
    session.xdotool({QStringLiteral("mousemove"), QStringLiteral("320"), QStringLiteral("310")});
    EXPECT_TRUE(logContains(*window, QStringLiteral("drag 320 310")))
        << window->log().toStdString();
    session.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});

    // A press the rule would take now reaches the window, since nobody would take it.
    click(session, QPoint(250, 400));
    EXPECT_TRUE(logContains(*window, QStringLiteral("press 250 400")))
        << window->log().toStdString();
    EXPECT_FALSE(window->log().contains(QStringLiteral("press 300 300")));
    EXPECT_TRUE(probe->isRunning()) << "only the main thread stopped";
}

// Stopped from its terminal in the middle of a taken press, the tap lets go of the pointer
// first: the rest of the drag reaches the window, and the main thread hears that the press
// ended once the process goes on.
TEST_F(PointerTap, LetsGoWhenStoppedInTheMiddleOfAPress) {
    ASSERT_TRUE(launchWindow());
    ASSERT_TRUE(launchProbe(500));

    ASSERT_TRUE(holdLeftButtonAt(QPoint(300, 300)));
    probe->sendSignal(SIGTSTP);
    ASSERT_TRUE(XSession::waitUntil([&] { return isStopped(probe->pid()); }, 5s));

    session.xdotool({QStringLiteral("mousemove"), QStringLiteral("320"), QStringLiteral("310")});
    EXPECT_TRUE(logContains(*window, QStringLiteral("drag 320 310")))
        << window->log().toStdString();
    session.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_TRUE(logContains(*window, QStringLiteral("release 320 310")))
        << window->log().toStdString();

    probe->sendSignal(SIGCONT);
    EXPECT_TRUE(logContains(*probe, QStringLiteral("tapped let go"))) << probe->log().toStdString();
    // Taking presses again once the grab is back.
    ASSERT_TRUE(XSession::waitUntil(
        [&] {
            click(session, QPoint(250, 400));
            return logContains(*probe, QStringLiteral("tapped press 250 400"), 700ms);
        },
        5s))
        << probe->log().toStdString();
}

// Under a quick drag: every position reaches the main thread in order, but in one hand-over
// per display frame rather than one per motion.
TEST_F(PointerTap, HandsADragOverOncePerFrameWithEveryPosition) {
    ASSERT_TRUE(launchProbe(1000));
    ASSERT_TRUE(holdLeftButtonAt(QPoint(100, 100)));

    // A 1 kHz mouse's worth of motions, each to a new place.
    constexpr int motions = 150;
    QStringList moves;
    for (int i = 1; i <= motions; ++i)
        moves << QStringLiteral("mousemove") << QString::number(100 + i)
              << QString::number(100 + i % 2) << QStringLiteral("sleep") << QStringLiteral("0.001");
    QElapsedTimer sent;
    sent.start();
    session.xdotool(moves);
    ASSERT_TRUE(logContains(*probe, at("tapped drag", QPoint(100 + motions, 100 + motions % 2)) +
                                        QLatin1Char(' ')))
        << probe->log().toStdString();
    const qint64 elapsedMs = sent.elapsed();
    session.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_TRUE(logContains(*probe, QStringLiteral("tapped release")))
        << probe->log().toStdString();

    static const QRegularExpression dragLine(
        QStringLiteral("^tapped drag \\d+ \\d+ through (\\d+)$"),
        QRegularExpression::MultilineOption);
    int handOvers = 0;
    int positions = 0;
    for (auto it = dragLine.globalMatch(probe->log()); it.hasNext();) {
        ++handOvers;
        positions += it.next().captured(1).toInt();
    }
    EXPECT_EQ(positions, motions) << probe->log().toStdString();
    // The display runs at 60 Hz at most, and the drag took `elapsedMs` to come through.
    EXPECT_LE(handOvers, elapsedMs / 15 + 2)
        << handOvers << " hand-overs in " << elapsedMs << " ms\n"
        << probe->log().toStdString();
}
