#include "OverlayScreen.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#ifndef MARKORA_EXECUTABLE
#error "MARKORA_EXECUTABLE must name the program under test"
#endif
#ifndef MARKORA_TEST_WINDOW
#error "MARKORA_TEST_WINDOW must name the test window program"
#endif

using namespace markora::testing;
using namespace std::chrono_literals;

// The laser pointer and the numbered steps, driven by real input on a private display.

namespace {

const QString pngType = QStringLiteral("image/png");

// Pixels where the default red shows, also somewhat faded over the grey desktop.
int reddishPixels(const QImage& image, const QRect& area) {
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) > 100 && qRed(pixel) > 2 * qGreen(pixel) &&
                qRed(pixel) > 2 * qBlue(pixel))
                ++count;
        }
    return count;
}

QStringList clipboardTypes(XSession& session) {
    QByteArray out;
    session.run(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                 QStringLiteral("TARGETS"), QStringLiteral("-o")},
                &out);
    return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QImage clipboardImage(XSession& session) {
    QByteArray data;
    session.run(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                 pngType, QStringLiteral("-o")},
                &data);
    return QImage::fromData(data).convertToFormat(QImage::Format_RGB32);
}

QString at(const char* what, QPoint p) {
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(what)).arg(p.x()).arg(p.y());
}

class PointingTools : public ::testing::Test {
protected:
    void start(const QString& tool) {
        ASSERT_TRUE(session.start({})) << session.error().toStdString();
        window = &session.launch(
            QStringLiteral(MARKORA_TEST_WINDOW),
            {QString::number(windowFrame.x()), QString::number(windowFrame.y()),
             QString::number(windowFrame.width()), QString::number(windowFrame.height())},
            QStringLiteral("window.log"));
        ASSERT_TRUE(logContains(*window, QStringLiteral("mapped"))) << window->log().toStdString();
        app = &session.launchMarkora({QStringLiteral("--on"), QStringLiteral("--tool"), tool});
        ASSERT_TRUE(waitForOverlay(session, 1, true)) << app->log().toStdString();
    }

    void key(const QString& keys) { session.xdotool({QStringLiteral("key"), keys}); }
    // Runs markora with `arguments` against the running instance, to its end.
    int command(const QStringList& arguments) {
        return runToCompletion(QStringLiteral(MARKORA_EXECUTABLE), arguments, session.environment(),
                               nullptr, 30s);
    }

    const QRect windowFrame{1100, 300, 500, 400};
    XSession session;
    ChildProcess* window = nullptr;
    ChildProcess* app = nullptr;
};

} // namespace

TEST_F(PointingTools, TheLaserShowsAlongItsPathFadesAndIsNeverAMark) {
    start(QStringLiteral("laser"));
    // A pen stroke first, so that an undo has something of its own to take.
    const QRect penArea(300, 880, 400, 60);
    key(QStringLiteral("p"));
    drag(session, {QPoint(320, 910), QPoint(500, 910), QPoint(680, 910)});
    ASSERT_TRUE(XSession::waitUntil(
        [&] { return reddishPixels(session.grabScreen(), penArea) > 100; }, 10s))
        << app->log().toStdString();
    key(QStringLiteral("k"));

    // The wheel still reaches the window under the laser.
    const QPoint overWindow(1300, 500);
    session.xdotool({QStringLiteral("mousemove"), QString::number(overWindow.x()),
                     QString::number(overWindow.y())});
    ASSERT_TRUE(logContains(*window, at("motion", overWindow))) << window->log().toStdString();
    session.xdotool({QStringLiteral("click"), QStringLiteral("4")});
    EXPECT_TRUE(logContains(*window, at("wheel up", overWindow))) << window->log().toStdString();

    // A waggle along a line, the button held for about three seconds.
    const int y = 600;
    QStringList waggle{QStringLiteral("mousemove"), QStringLiteral("200"),
                       QString::number(y),          QStringLiteral("sleep"),
                       QStringLiteral("0.1"),       QStringLiteral("mousedown"),
                       QStringLiteral("1")};
    for (int sweep = 0; sweep < 10; ++sweep)
        for (int i = 1; i <= 15; ++i) {
            const int x = sweep % 2 == 0 ? 200 + 40 * i : 800 - 40 * i;
            waggle << QStringLiteral("mousemove") << QString::number(x) << QString::number(y)
                   << QStringLiteral("sleep") << QStringLiteral("0.02");
        }
    waggle << QStringLiteral("mouseup") << QStringLiteral("1");
    ChildProcess& hand =
        session.launch(QStringLiteral("xdotool"), waggle, QStringLiteral("hand.log"));

    // While it lasts, the colour shows along the path: a trail, not a dot. A part of it lives
    // for less than a second, so the places looked at are no further apart than a sweep covers
    // in that time even on a busy machine; they are looked for for as long as the hand moves.
    const QRect path(180, y - 20, 640, 40);
    const auto alongThePath = [&](const QImage& screen) {
        for (int x = 355; x <= 645; x += 145)
            if (reddishPixels(screen, QRect(x, y - 10, 20, 20)) < 10)
                return false;
        return true;
    };
    // The wait also ends when the hand does; `seen` says which it was.
    bool seen = false;
    XSession::waitUntil(
        [&] {
            seen = alongThePath(session.grabScreen());
            return seen || !hand.isRunning();
        },
        20s);
    EXPECT_TRUE(seen) << app->log().toStdString();

    ASSERT_TRUE(hand.waitForExit(20s).has_value()) << hand.log().toStdString();
    const auto released = std::chrono::steady_clock::now();
    const auto left = std::max(std::chrono::milliseconds::zero(),
                               std::chrono::duration_cast<std::chrono::milliseconds>(
                                   released + 1500ms - std::chrono::steady_clock::now()));
    EXPECT_TRUE(
        XSession::waitUntil([&] { return reddishPixels(session.grabScreen(), path) == 0; }, left))
        << "the trail is gone 1.5 s after the release";

    // The undo takes the pen stroke; nothing of the laser comes back.
    key(QStringLiteral("ctrl+z"));
    QImage screen;
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            screen = session.grabScreen();
            return reddishPixels(screen, penArea) == 0;
        },
        10s));
    EXPECT_EQ(reddishPixels(screen, path), 0);

    // A capture holds none of it either.
    key(QStringLiteral("ctrl+c"));
    ASSERT_TRUE(XSession::waitUntil([&] { return clipboardTypes(session).contains(pngType); }, 20s))
        << app->log().toStdString();
    const QImage captured = clipboardImage(session);
    ASSERT_FALSE(captured.isNull());
    EXPECT_EQ(reddishPixels(captured, path), 0);
    EXPECT_EQ(reddishPixels(captured, penArea), 0);
}

// Annotating switched off while the laser is held (here from the command line) takes the tap
// away before the release it had coming: the press ends with the switch, so that no dot stays
// and the next pen stroke is a whole stroke rather than a dot and a laser trail.
TEST_F(PointingTools, SwitchingOffWhileTheLaserIsHeldLeavesNoDotAndTheNextStrokeWhole) {
    start(QStringLiteral("laser"));
    const QRect dotArea(370, 570, 80, 60);
    session.xdotool({QStringLiteral("mousemove"), QStringLiteral("380"), QStringLiteral("600"),
                     QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                     QStringLiteral("400"), QStringLiteral("600"), QStringLiteral("mousemove"),
                     QStringLiteral("420"), QStringLiteral("600")});
    ASSERT_TRUE(
        XSession::waitUntil([&] { return reddishPixels(session.grabScreen(), dotArea) > 20; }, 10s))
        << "the laser shows while held\n"
        << app->log().toStdString();

    ASSERT_EQ(command({QStringLiteral("--off")}), 0);
    ASSERT_TRUE(
        XSession::waitUntil([&] { return visibleWindows(session, overlayTitle).isEmpty(); }, 10s));
    session.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_EQ(command({QStringLiteral("--on"), QStringLiteral("--tool"), QStringLiteral("pen")}),
              0);
    ASSERT_TRUE(waitForOverlay(session, 1, true)) << app->log().toStdString();

    const int y = 800;
    drag(session, {QPoint(300, y), QPoint(420, y), QPoint(540, y), QPoint(660, y)});
    // Once the picture has settled, the stroke shows along its whole path (a laser trail
    // would have faded) and nothing is left where the laser was.
    const auto settled = [&](const QImage& screen) {
        for (int x = 320; x <= 640; x += 80)
            if (reddishPixels(screen, QRect(x - 5, y - 5, 10, 10)) < 10)
                return false;
        return reddishPixels(screen, dotArea) == 0;
    };
    QImage screen;
    EXPECT_TRUE(waitForStillScreen(session, settled, &screen))
        << "along the stroke " << reddishPixels(screen, QRect(300, y - 10, 360, 20))
        << ", where the laser was " << reddishPixels(screen, dotArea) << "\n"
        << app->log().toStdString();
}

TEST_F(PointingTools, NumberedStepsCountOnAndAnUndoneNumberIsUsedAgain) {
    start(QStringLiteral("counter"));
    const QPoint places[] = {{300, 500}, {450, 500}, {600, 500}, {750, 500}};
    // The picture of the step at `p`: where the disc's white number is.
    const auto numberAt = [](const QImage& screen, QPoint p) {
        QImage mask(41, 41, QImage::Format_Mono);
        mask.fill(0);
        for (int dy = -20; dy <= 20; ++dy)
            for (int dx = -20; dx <= 20; ++dx) {
                const QRgb pixel = screen.pixel(p + QPoint(dx, dy));
                if (qRed(pixel) > 230 && qGreen(pixel) > 230 && qBlue(pixel) > 230)
                    mask.setPixel(dx + 20, dy + 20, 1);
            }
        return mask;
    };
    const auto discAt = [](const QImage& screen, QPoint p) {
        // The medium width's disc: 14 points across the radius.
        return redPixelCount(screen, QRect(p.x() - 12, p.y() - 2, 3, 3)) == 9 &&
               redPixelCount(screen, QRect(p.x() + 10, p.y() - 2, 3, 3)) == 9;
    };

    QImage screen;
    for (int i = 0; i < 3; ++i) {
        click(session, places[i]);
        ASSERT_TRUE(XSession::waitUntil(
            [&] {
                screen = session.grabScreen();
                return discAt(screen, places[i]);
            },
            10s))
            << "step " << i + 1 << "\n"
            << app->log().toStdString();
    }
    ASSERT_TRUE(waitForStillScreen(session, {}, &screen));
    const QImage one = numberAt(screen, places[0]);
    const QImage two = numberAt(screen, places[1]);
    const QImage three = numberAt(screen, places[2]);
    for (const QImage* number : {&one, &two, &three}) {
        int white = 0;
        for (int y = 0; y < number->height(); ++y)
            for (int x = 0; x < number->width(); ++x)
                white += number->pixelIndex(x, y);
        // A digit's worth, in whatever font the system gives by default: a "1" in Nimbus
        // Sans (unstable's default) is 13 pixels here.
        EXPECT_GT(white, 8) << "a white number on each disc";
    }
    EXPECT_NE(one, two);
    EXPECT_NE(two, three);
    EXPECT_NE(one, three);

    key(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(XSession::waitUntil([&] { return !discAt(session.grabScreen(), places[2]); }, 10s));
    click(session, places[3]);
    ASSERT_TRUE(XSession::waitUntil([&] { return discAt(session.grabScreen(), places[3]); }, 10s));
    ASSERT_TRUE(waitForStillScreen(session, {}, &screen));
    EXPECT_EQ(numberAt(screen, places[3]), three) << "the same number 3 again";
    EXPECT_EQ(numberAt(screen, places[0]), one);
    EXPECT_EQ(numberAt(screen, places[1]), two);
}
