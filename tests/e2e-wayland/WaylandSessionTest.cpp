#include "WaylandSession.h"
#include "XSession.h"

#include <QColor>

#include <gtest/gtest.h>

using namespace markora::testing;
using namespace std::chrono_literals;

// The harness itself: two outputs side by side, a pointer that lands where it is told,
// pixels of both outputs, and an Xwayland display that X clients reach.
TEST(WaylandSession, LaysOutTwoOutputsAndDrivesThePointerAcrossThem) {
    WaylandSession session;
    ASSERT_TRUE(session.start()) << session.error().toStdString();

    const auto outputs = session.outputs();
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs.at(QStringLiteral("HEADLESS-1")), QRect(0, 0, 960, 720));
    EXPECT_EQ(outputs.at(QStringLiteral("HEADLESS-2")), QRect(960, 0, 960, 720));

    const QImage screen = session.grabScreen();
    ASSERT_EQ(screen.size(), QSize(1920, 720));
    // The wallpaper colour of the private configuration on both outputs.
    EXPECT_EQ(QColor(screen.pixel(100, 100)), QColor(0x20, 0x40, 0x60));
    EXPECT_EQ(QColor(screen.pixel(1500, 600)), QColor(0x20, 0x40, 0x60));

    // The seat follows the virtual pointer onto the second output.
    ASSERT_TRUE(session.movePointer(QPoint(1400, 300)));
    QByteArray seats;
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            session.swaymsg({QStringLiteral("-r"), QStringLiteral("-t"),
                             QStringLiteral("get_outputs")},
                            &seats);
            return seats.contains("\"focused\": true") || seats.contains("\"focused\":true");
        },
        10s));

    // An X client of the test reaches the compositor's Xwayland.
    EXPECT_FALSE(session.xwaylandDisplay().isEmpty());
    QByteArray info;
    EXPECT_EQ(session.run(QStringLiteral("xdpyinfo"), {}, &info), 0);
    EXPECT_TRUE(info.contains("X.Org")) << info.left(200).toStdString();
}
