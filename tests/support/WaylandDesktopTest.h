#pragma once

#include "OverlayScreen.h"
#include "WaylandSession.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

namespace markora::testing {

// What the end-to-end tests of every Wayland desktop do alike: start Markora annotating,
// count its red on screen, and draw across an output. Each desktop's fixture starts
// `session` its own way.
class WaylandDesktopTest : public ::testing::Test {
protected:
    // Starts Markora annotating with `tool` and waits until its toolbar shows: its red
    // swatch is the first thing of ours on screen.
    ChildProcess& startMarkora(const QString& tool) {
        ChildProcess& app = session.launchMarkora({QStringLiteral("--annotate"), tool});
        EXPECT_TRUE(eventuallyRed(toolbarBand, 10)) << app.log().toStdString();
        return app;
    }

    int redIn(const QRect& area) { return redPixelCount(session.grabScreen(), area); }
    bool eventuallyRed(const QRect& area, int atLeast) {
        using namespace std::chrono_literals;
        return XSession::waitUntil([&] { return redIn(area) > atLeast; }, 20s, 100ms);
    }

    // A stroke through the middle of an output, clear of its edges and of the toolbar.
    bool strokeAcross(const QRect& output) {
        const QPoint c = output.center();
        return session.drag(c + QPoint(-200, -60), c + QPoint(200, 60));
    }

    // Strokes across `output` until more red shows below the toolbar than before: the
    // compositor may show the toolbar before the overlay panels take presses.
    bool strokeUntilDrawn(const QRect& output) {
        using namespace std::chrono_literals;
        const int before = redIn(belowToolbar(output));
        return XSession::waitUntil(
            [&] {
                // Each stroke a little lower than the last, so that it adds red of its own.
                const QPoint c = output.center() + QPoint(0, -180 + (m_strokes++ % 12) * 30);
                return session.drag(c + QPoint(-200, 0), c + QPoint(200, 10)) &&
                       redIn(belowToolbar(output)) > before + 200;
            },
            20s, 500ms);
    }

    // `markora --toggle` twice: overlay and toolbar gone (nothing red in the toolbar's band or
    // in `drawingArea`), then the toolbar back.
    void expectToggleSwitchesOffAndOnAgain(const ChildProcess& app, const QRect& drawingArea) {
        using namespace std::chrono_literals;
        QByteArray said;
        ASSERT_EQ(session.runMarkora({QStringLiteral("--toggle")}, &said), 0)
            << said.toStdString();
        EXPECT_TRUE(XSession::waitUntil(
            [&] {
                const QImage screen = session.grabScreen();
                return redPixelCount(screen, toolbarBand) == 0 &&
                       redPixelCount(screen, drawingArea) == 0;
            },
            20s, 100ms))
            << "overlay and toolbar hidden\n"
            << app.log().toStdString();
        ASSERT_EQ(session.runMarkora({QStringLiteral("--toggle")}, &said), 0)
            << said.toStdString();
        EXPECT_TRUE(eventuallyRed(toolbarBand, 10)) << app.log().toStdString();
    }

    // Right and middle clicks and a turn of the wheel at `target`, and what a test window
    // reports of each.
    struct OtherInput {
        const char* what;
        std::function<bool()> act;
        QString reported;
    };
    std::vector<OtherInput> otherButtonsAndTheWheel(QPoint target) {
        using Button = WaylandSession::Button;
        return {
            {"right click", [this, target] { return session.click(target, Button::right); },
             QStringLiteral("button 3 press")},
            {"middle click", [this, target] { return session.click(target, Button::middle); },
             QStringLiteral("button 2 press")},
            {"wheel", [this, target] { return session.scroll(target, 1); },
             QStringLiteral("wheel down")},
        };
    }

    // Repeats `input` until `window` (a test window reporting what it receives) reports it.
    static void expectReaches(const OtherInput& input, const ChildProcess& window) {
        using namespace std::chrono_literals;
        const qsizetype before = window.log().count(input.reported);
        EXPECT_TRUE(XSession::waitUntil(
            [&] { return input.act() && window.log().count(input.reported) > before; }, 20s,
            500ms))
            << input.what << " did not reach the window: " << window.log().toStdString();
    }

    void expectOtherButtonsAndTheWheelReach(const ChildProcess& window, QPoint target) {
        for (const OtherInput& input : otherButtonsAndTheWheel(target))
            expectReaches(input, window);
    }

    WaylandSession session;

private:
    int m_strokes = 0;
};

} // namespace markora::testing
