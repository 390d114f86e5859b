#pragma once

#include "OverlayScreen.h"
#include "WaylandSession.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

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

    // Right and middle clicks and a turn of the wheel at `target`, each repeated until
    // `window` (a test window reporting what it receives) reports it.
    void expectOtherButtonsAndTheWheelReach(const ChildProcess& window, QPoint target) {
        using namespace std::chrono_literals;
        using Button = WaylandSession::Button;
        const struct {
            const char* what;
            std::function<bool()> act;
            QString reported;
        } cases[] = {
            {"right click", [&] { return session.click(target, Button::right); },
             QStringLiteral("button 3 press")},
            {"middle click", [&] { return session.click(target, Button::middle); },
             QStringLiteral("button 2 press")},
            {"wheel", [&] { return session.scroll(target, 1); }, QStringLiteral("wheel down")},
        };
        for (const auto& c : cases) {
            const qsizetype before = window.log().count(c.reported);
            EXPECT_TRUE(XSession::waitUntil(
                [&] { return c.act() && window.log().count(c.reported) > before; }, 20s, 500ms))
                << c.what << " did not reach the window: " << window.log().toStdString();
        }
    }

    WaylandSession session;

private:
    int m_strokes = 0;
};

} // namespace markora::testing
