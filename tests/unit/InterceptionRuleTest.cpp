/*
 * Tests the rule that decides whether a press is taken for drawing. It works from a snapshot of
 * visible areas, the application's own windows, the tool and transient flags, and the conversion
 * between logical and device pixels. Each row runs through both the free function interceptsPress
 * and a SnapshotPressRule built from the same snapshot, so the two must agree.
 */
#include "overlay/InterceptionRule.h"

#include <gtest/gtest.h>

using namespace markora;

namespace {

// Two monitors side by side; a dock strip along the bottom of the right one leaves it out
// of the visible area, and the toolbar sits at the top of the left one.
const QRect leftVisible(0, 0, 960, 1080);
// Ends at y 1039, leaving the bottom 40 rows of the right monitor out, so a press at y 1050 there
// falls outside every visible area.
const QRect rightVisible(960, 0, 960, 1040);
// Covers x 300 to 699 and y 8 to 55, since a QRect's bottom edge is top plus height minus one;
// this is why a press at y 56 counts as just below it.
const QRect toolbar(300, 8, 400, 48);

// Both visible areas, the toolbar as the only own window, and the given tool, with every transient
// flag left at its default.
InterceptionSnapshot drawingWith(Tool tool) {
    InterceptionSnapshot s;
    s.visibleAreas = {leftVisible, rightVisible};
    s.ownWindows = {toolbar};
    s.tool = tool;
    return s;
}

template <typename F> InterceptionSnapshot with(InterceptionSnapshot s, F change) {
    change(s);
    return s;
}

} // namespace

// A press is taken only when it lies inside a visible area and outside every own window, with a
// tool other than the cursor, no Space held and no caption being edited. (959, 1079) is inside
// because QRect's right and bottom edges are inclusive. A default snapshot takes nothing.
TEST(InterceptionRule, TakesOnlyPressesMeantForDrawing) {
    struct Row {
        const char* name;
        InterceptionSnapshot snapshot;
        QPoint point;
        bool taken;
    } const rows[] = {
        {"pen on the left monitor", drawingWith(Tool::pen), {500, 500}, true},
        {"eraser on the right monitor", drawingWith(Tool::eraser), {1500, 500}, true},
        {"text tool places a caption", drawingWith(Tool::text), {100, 900}, true},
        {"corner of the visible area", drawingWith(Tool::pen), {959, 1079}, true},
        {"cursor tool passes every press", drawingWith(Tool::cursor), {500, 500}, false},
        {"on the toolbar", drawingWith(Tool::pen), {310, 20}, false},
        {"just below the toolbar", drawingWith(Tool::pen), {310, 56}, true},
        {"on the dock strip", drawingWith(Tool::pen), {1500, 1050}, false},
        {"outside every screen", drawingWith(Tool::pen), {2000, 500}, false},
        {"Space held", with(drawingWith(Tool::pen), [](auto& s) { s.spaceHeld = true; }),
         {500, 500}, false},
        {"caption being edited: the panels take their own presses",
         with(drawingWith(Tool::text), [](auto& s) { s.captionEditing = true; }),
         {500, 500}, false},
        {"our whiteboard over the right monitor",
         with(drawingWith(Tool::pen), [](auto& s) { s.ownWindows.push_back({1000, 100, 800, 600}); }),
         {1500, 500}, false},
        {"nothing published yet", InterceptionSnapshot{}, {500, 500}, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(interceptsPress(row.snapshot, row.point), row.taken) << row.name;
        EXPECT_EQ(SnapshotPressRule(row.snapshot).takesPress(row.point), row.taken) << row.name;
    }
}

// Positions scale about the screen's origin, not the global origin: 2020,10 lies 100,10 from
// 1920,0, which doubles to 200,20 and lands at 2120,20. Sizes double as well, and fromDevicePixels
// reverses the step.
TEST(InterceptionRule, LogicalRectanglesScaleAboutTheirScreensOrigin) {
    // A screen at 1920,0 with twice the pixel density.
    const QPoint origin(1920, 0);
    EXPECT_EQ(toDevicePixels(QRect(1920, 0, 960, 540), origin, 2.0), QRect(1920, 0, 1920, 1080));
    EXPECT_EQ(toDevicePixels(QRect(2020, 10, 100, 20), origin, 2.0), QRect(2120, 20, 200, 40));
    EXPECT_EQ(toDevicePixels(QRect(0, 0, 960, 1080), QPoint(0, 0), 1.0), QRect(0, 0, 960, 1080));
    EXPECT_EQ(fromDevicePixels(QPoint(2120, 20), origin, 2.0), QPointF(2020, 10));
}
