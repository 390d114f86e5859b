/*
 * Checks fadeIn, fadeOut and NonKeyToolbarPanel through Google Test, using QTest::qWaitFor to run
 * the event loop until a timed condition holds or the limit passes. The fade tests check
 * visibility and opacity at the start and end, and that a fade-in cancels a pending fade-out
 * completion.
 */
#include "panels/WindowFade.h"
#include "panels/NonKeyToolbarPanel.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace markora;

TEST(WindowFade, FadeInShowsTransparentThenReachesFullOpacity) {
    NonKeyToolbarPanel window;
    window.resize(100, 40);
    fadeIn(&window, 0.15);
    EXPECT_TRUE(window.isVisible());
    // This is checked right after the call, before the event loop has run, so the window is
    // already shown but still mostly transparent.
    EXPECT_LT(window.windowOpacity(), 0.5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.windowOpacity() == 1.0; }, 1000));
}

TEST(WindowFade, FadeOutHidesAtTheEndAndThenRunsTheCompletion) {
    NonKeyToolbarPanel window;
    window.show();
    bool completed = false;
    fadeOut(&window, 0.1, [&] {
        EXPECT_FALSE(window.isVisible());
        completed = true;
    });
    EXPECT_TRUE(window.isVisible()) << "hidden only once faded";
    EXPECT_TRUE(QTest::qWaitFor([&] { return completed; }, 1000));
    EXPECT_EQ(window.windowOpacity(), 0.0);
}

TEST(WindowFade, FadeInDuringAFadeOutKeepsTheWindowUp) {
    NonKeyToolbarPanel window;
    window.show();
    bool completed = false;
    fadeOut(&window, 0.1, [&] { completed = true; });
    // Waiting for the opacity to drop ensures the fade-in interrupts a running fade-out, not one
    // that has not started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.windowOpacity() < 1.0; }, 1000))
        << "the fade-out is under way";
    ASSERT_FALSE(completed) << "and not over yet";
    fadeIn(&window, 0.1);
    // The fade-in ends after the fade-out would have: once it is done, a completion that
    // was going to come has come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.windowOpacity() == 1.0; }, 2000));
    // Runs any still-queued events, so a late completion would have set completed before the
    // check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(completed);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowOpacity(), 1.0);
}

TEST(NonKeyToolbarPanelTest, NeverTakesFocusAndReportsMoves) {
    NonKeyToolbarPanel panel;
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel.testAttribute(Qt::WA_TranslucentBackground));
    int moves = 0;
    panel.onMoved = [&] { ++moves; };
    panel.resize(50, 20);
    panel.orderFrontRegardless();
    // Counted after showing, so only moves caused by the next line are counted.
    const int before = moves;
    panel.move(panel.pos() + QPoint(30, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return moves > before; }, 1000));
    panel.orderOut();
    EXPECT_FALSE(panel.isVisible());
}
