/*
 * Tests the shared toast bubble: its width and its place on a screen, that it shows without taking
 * input or focus, that a second message replaces the first and cancels the first's timed
 * dismissal, and that removeAtOnce takes it off without a fade. Every test uses the one shared
 * instance, and each test that shows a bubble ends with no panel.
 */
#include "panels/ToastHUD.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace markora;

TEST(ToastHUD, BubbleSizeAndPlace) {
    // 160 is the least width.
    EXPECT_EQ(ToastHUD::bubbleWidth(QStringLiteral("Copied")), 160) << "narrow text: minimum";
    const QString longText(80, QLatin1Char('W'));
    const int natural =
        static_cast<int>(std::ceil(QFontMetricsF(ToastHUD::font()).horizontalAdvance(longText)));
    ASSERT_GT(natural, 128);
    // Wider text gets its advance, rounded up, plus 32.
    EXPECT_EQ(ToastHUD::bubbleWidth(longText), natural + 32);

    // Expected bubbleGeometry for a bubble 160 wide, one row per screen. On 0,0 1920x1080, x is
    // (1920 - 160) / 2 = 880 and y is 1080 - 36 - 80 = 964. With no screen, the bubble sits at the
    // origin.
    struct Row {
        std::optional<QRect> screen;
        QRect expected;
    } const rows[] = {
        {QRect(0, 0, 1920, 1080), QRect(880, 964, 160, 36)},
        {QRect(960, 0, 960, 1080), QRect(1360, 964, 160, 36)},
        {QRect(-1280, 200, 1280, 800), QRect(-720, 884, 160, 36)},
        {std::nullopt, QRect(0, 0, 160, 36)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ToastHUD::bubbleGeometry(160, row.screen), row.expected);
}

TEST(ToastHUD, ShowsOnTheMainScreenWithoutTakingInput) {
    ToastHUD& toast = ToastHUD::shared();
    toast.show(QStringLiteral("Copied to clipboard"));
    QWidget* bubble = toast.panel();
    ASSERT_NE(bubble, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(bubble->geometry(), ToastHUD::bubbleGeometry(160, screen));
    EXPECT_TRUE(bubble->isVisible());
    // Transparent for input and refusing focus, so a toast never takes clicks or the keyboard.
    EXPECT_TRUE(bubble->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(bubble->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_NE(QGuiApplication::focusWindow(), bubble->windowHandle());
    toast.dismiss();
    EXPECT_EQ(toast.panel(), nullptr);
}

TEST(ToastHUD, ASecondMessageReplacesTheFirstWhoseDismissalNeverFires) {
    ToastHUD& toast = ToastHUD::shared();
    // The third argument is the time shown, in seconds.
    toast.show(QStringLiteral("first"), nullptr, 0.15);
    QPointer<QWidget> first = toast.panel();
    ASSERT_TRUE(first);
    // A timer due after the first message's time: Qt fires timers in the order they are
    // due, so once it has fired, so would have the first message's dismissal.
    bool firstWasDue = false;
    QTimer::singleShot(250, [&] { firstWasDue = true; });
    toast.show(QStringLiteral("second"), nullptr, 1.5);
    QPointer<QWidget> second = toast.panel();
    ASSERT_TRUE(second);
    // Each message gets its own panel.
    EXPECT_NE(first, second);
    QElapsedTimer sinceSecond;
    sinceSecond.start();

    ASSERT_TRUE(QTest::qWaitFor([&] { return firstWasDue; }, 5000));
    // The second is only due at 1.5 s; a loop stalled past that proves nothing here.
    if (sinceSecond.elapsed() < 1350) {
        EXPECT_EQ(toast.panel(), second.data());
        ASSERT_TRUE(second);
        EXPECT_TRUE(second->isVisible());
    }
    // The first panel ends up hidden or deleted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull() || !first->isVisible(); }, 3000));

    // The second goes after its own time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return toast.panel() == nullptr; }, 5000));
    // Coarse timers may fire up to 5 % early.
    EXPECT_GE(sinceSecond.elapsed(), 1400) << "not before its own time";
    // The panel is deleted after it goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }, 2000));
}

TEST(ToastHUD, ACaptureTakesTheBubbleOffAtOnce) {
    ToastHUD& toast = ToastHUD::shared();
    toast.show(QStringLiteral("Copied to clipboard"));
    QPointer<QWidget> bubble = toast.panel();
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->windowTitle(), QStringLiteral("Copied to clipboard"));
    // removeAtOnce clears the panel straight away; the widget itself may be deleted only later.
    toast.removeAtOnce();
    EXPECT_EQ(toast.panel(), nullptr);
    EXPECT_TRUE(bubble.isNull() || !bubble->isVisible()) << "no fade frame left to capture";
    EXPECT_TRUE(QTest::qWaitFor([&] { return bubble.isNull(); }, 1000));
}
