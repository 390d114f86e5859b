#pragma once

#include "OverlayScreen.h"
#include "WaylandSession.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <chrono>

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

    WaylandSession session;
};

} // namespace markora::testing
