#include "OverlayScreen.h"
#include "XSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#ifndef MARKORA_TEST_WINDOW
#error "MARKORA_TEST_WINDOW must name the test window program"
#endif

using namespace markora::testing;
using namespace std::chrono_literals;

namespace {

const QString whiteboardTitle = QStringLiteral("Whiteboard");
const QString copiedMessage = QStringLiteral("Copied to clipboard");
const QString pngType = QStringLiteral("image/png");
const QString tiffType = QStringLiteral("image/tiff");

// Offsets inside the expanded toolbar: the grip at the left end; from the right end
// (12-point inset, 32-point buttons 10 apart) clear, capture, whiteboard.
constexpr int toolbarRowY = 24;
constexpr int gripX = 18;
constexpr int captureFromRight = 12 + 32 + 10 + 16;
constexpr int whiteboardFromRight = 12 + 2 * (32 + 10) + 16;

// The toast: 36 points high, 80 above the bottom of its screen, centred, at least 160 wide.
QRect bubbleCore(const QRect& screen) {
    return {screen.center().x() - 70, screen.bottom() + 1 - 80 - 36 + 4, 140, 28};
}

std::optional<QString> waitForWindow(XSession& session, const QString& title,
                                     std::chrono::milliseconds timeout = 10s) {
    QStringList found;
    XSession::waitUntil(
        [&] {
            found = visibleWindows(session, title);
            return !found.isEmpty();
        },
        timeout);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

// Shown windows of a process, menus and tray icons included.
QStringList visibleWindowsOf(XSession& session, const ChildProcess& process) {
    QByteArray out;
    session.run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(process.pid())},
                &out);
    return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Waits until a window of `process` that was not shown before, such as a menu it opened,
// shows, and the screen has stopped changing.
bool waitForNewWindowOf(XSession& session, const ChildProcess& process,
                        const QStringList& shownBefore) {
    return XSession::waitUntil(
               [&] {
                   const QStringList shown = visibleWindowsOf(session, process);
                   return std::any_of(shown.begin(), shown.end(), [&](const QString& window) {
                       return !shownBefore.contains(window);
                   });
               },
               10s) &&
           waitForStillScreen(session);
}

// The window has the keyboard.
bool hasKeyboard(XSession& session, const QString& window) {
    QByteArray focused;
    session.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, &focused);
    return QString::fromLatin1(focused.trimmed()) == window;
}

// A window's colour fills the middle of `frame` on the screen.
bool shows(const QImage& screen, const QRect& frame, QRgb colour) {
    return (screen.pixel(frame.center()) & 0xffffff) == (colour & 0xffffff);
}

// Where a window's contents are on the screen (inside any window-manager frame).
QRect windowFrame(XSession& session, const QString& window) {
    QByteArray out;
    session.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}, &out);
    const auto value = [&](const char* key) {
        const QRegularExpression pattern(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(key)));
        return pattern.match(QString::fromLatin1(out)).captured(1).toInt();
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
            value("Height")};
}

QStringList clipboardTypes(XSession& session) {
    QByteArray out;
    session.run(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                 QStringLiteral("TARGETS"), QStringLiteral("-o")},
                &out);
    return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QImage clipboardImage(XSession& session, const QString& type) {
    QByteArray data;
    session.run(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                 type, QStringLiteral("-o")},
                &data);
    return QImage::fromData(data).convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle holding every pixel of exactly this colour.
QRect colourBounds(const QImage& image, QRgb colour) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

int darkPixels(const QImage& image, const QRect& area) {
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) < 90)
                ++count;
        }
    return count;
}

// Pixels of `capture` that differ from the screen as it was before Markora ran, where the
// capture's top-left pixel is `origin` on the screen. Pixels for which `ignore` holds
// (screen coordinates) are not compared.
int differences(const QImage& capture, const QImage& before, QPoint origin,
                const std::function<bool(QPoint)>& ignore) {
    int count = 0;
    for (int y = 0; y < capture.height(); ++y)
        for (int x = 0; x < capture.width(); ++x) {
            const QPoint onScreen = origin + QPoint(x, y);
            if (ignore(onScreen))
                continue;
            if ((capture.pixel(x, y) & 0xffffff) != (before.pixel(onScreen) & 0xffffff))
                ++count;
        }
    return count;
}

// A wavy stroke through the middle of `area`, and the box it can paint into.
std::vector<QPoint> strokeAcross(const QRect& area) {
    const QPoint c = area.center();
    return {c + QPoint(-240, -40), c + QPoint(-120, 30), c, c + QPoint(120, -30),
            c + QPoint(240, 40)};
}
QRect strokeBox(const std::vector<QPoint>& path) {
    QRect box;
    for (const QPoint& point : path)
        box |= QRect(point, QSize(1, 1));
    return box.adjusted(-16, -16, 16, 16);
}

// Milliseconds from the key press until the toast with `message` is on screen.
qint64 pressAndTimeToast(XSession& session, const QString& keys, const QString& message) {
    QElapsedTimer timer;
    timer.start();
    session.xdotool({QStringLiteral("key"), keys});
    const bool shown =
        XSession::waitUntil([&] { return !visibleWindows(session, message).isEmpty(); }, 5s, 2ms);
    return shown ? timer.elapsed() : -1;
}

class CaptureEndToEnd : public ::testing::Test {
protected:
    void start(bool windowManager, std::vector<QRect> monitors = {}, bool sharedMemory = true) {
        XSession::Options options;
        options.windowManager = windowManager;
        options.monitors = std::move(monitors);
        options.sharedMemory = sharedMemory;
        ASSERT_TRUE(session.start(options)) << session.error().toStdString();
    }

    ChildProcess& startWindow(const QRect& frame, QRgb colour, bool dock = false) {
        QStringList arguments{
            QString::number(frame.x()),
            QString::number(frame.y()),
            QString::number(frame.width()),
            QString::number(frame.height()),
            QStringLiteral("--colour"),
            QStringLiteral("0x%1").arg(colour & 0xffffff, 6, 16, QLatin1Char('0'))};
        if (dock)
            arguments << QStringLiteral("--dock");
        ChildProcess& window = session.launch(QStringLiteral(MARKORA_TEST_WINDOW), arguments,
                                              QStringLiteral("window-%1.log").arg(++windows));
        EXPECT_TRUE(logContains(window, QStringLiteral("mapped"), 10s))
            << window.log().toStdString();
        return window;
    }

    ChildProcess& startMarkora(const QStringList& arguments, int panels) {
        ChildProcess& app = session.launchMarkora(arguments);
        EXPECT_TRUE(waitForOverlay(session, panels, true)) << app.log().toStdString();
        return app;
    }

    QRect toolbarFrame() {
        const auto toolbar = waitForWindow(session, toolbarTitle);
        return toolbar ? windowFrame(session, *toolbar) : QRect();
    }

    // A button of the toolbar, found by its distance from the toolbar's right end.
    void clickToolbarFromRight(int offset) {
        const QRect toolbar = toolbarFrame();
        click(session, QPoint(toolbar.right() + 1 - offset, toolbar.y() + toolbarRowY));
    }

    // The grip carries the toolbar from `other` onto `monitor` unless it is there already.
    bool moveToolbarOnto(const QRect& monitor, const QRect& other) {
        const QRect toolbar = toolbarFrame();
        if (monitor.contains(toolbar.center()))
            return true;
        const QPoint grip(toolbar.x() + gripX, toolbar.y() + toolbarRowY);
        QStringList moves{QStringLiteral("mousemove"), QString::number(grip.x()),
                          QString::number(grip.y()), QStringLiteral("mousedown"),
                          QStringLiteral("1")};
        const int dx = monitor.center().x() - other.center().x();
        // Steps spaced as a hand's drag; the wait below is for where the toolbar ends up.
        for (int step = 1; step <= 8; ++step)
            moves << QStringLiteral("mousemove") << QString::number(grip.x() + dx * step / 8)
                  << QString::number(grip.y()) << QStringLiteral("sleep") << QStringLiteral("0.03");
        moves << QStringLiteral("mouseup") << QStringLiteral("1");
        session.xdotool(moves);
        return XSession::waitUntil([&] { return monitor.contains(toolbarFrame().center()); }, 5s);
    }

    XSession session;
    int windows = 0;
};

} // namespace

// A picture window over a dock strip; a stroke over the picture; Ctrl+C and Ctrl+S on the
// overlay. The image is the visible area exactly as the screen showed it before Markora ran,
// plus the stroke: no toolbar, no tint, no message bubble, no dock.
TEST_F(CaptureEndToEnd, CopyAndSaveTheVisibleAreaWithTheStrokeAndNothingOfOurs) {
    start(true);
    const QRect dock(0, 1040, 1920, 40);
    startWindow(dock, 0x2060c0, true);
    const QRgb pictureColour = 0xe0c040;
    const QRect pictureFrame(300, 250, 1300, 760);
    startWindow(pictureFrame, pictureColour);
    QImage before;
    ASSERT_TRUE(waitForStillScreen(
        session, [&](const QImage& screen) { return shows(screen, pictureFrame, pictureColour); },
        &before));
    const QRect picture = colourBounds(before, pictureColour);
    ASSERT_GT(picture.width(), 1000);
    // Window decorations change with the focus; they are not what this test is about.
    const QRect decorated = picture.adjusted(-12, -40, 12, 12);

    ChildProcess& app = startMarkora({QStringLiteral("--annotate"), QStringLiteral("pen")}, 1);
    const std::vector<QPoint> stroke = strokeAcross(picture);
    const QRect inked = strokeBox(stroke);
    drag(session, stroke);
    QImage shown;
    waitForStillScreen(
        session, [&](const QImage& screen) { return redPixelCount(screen, inked) > 200; }, &shown);
    const int redShown = redPixelCount(shown, inked);
    ASSERT_GT(redShown, 200) << app.log().toStdString();
    const QRect toolbar = toolbarFrame();
    ASSERT_TRUE(toolbar.intersects(QRect(0, 0, 1920, 1040)));

    // Three copies in a row: each one is announced, and the overlay keeps the keyboard.
    for (int round = 0; round < 3; ++round) {
        const qint64 latency = pressAndTimeToast(session, QStringLiteral("ctrl+c"), copiedMessage);
        ASSERT_GE(latency, 0) << app.log().toStdString();
        std::printf("Ctrl+C to \"Copied to clipboard\" on screen: %lld ms\n",
                    static_cast<long long>(latency));
        RecordProperty("copyToToastMs" + std::to_string(round), static_cast<int>(latency));
        if (round == 0) {
            EXPECT_TRUE(XSession::waitUntil(
                [&] {
                    return darkPixels(session.grabScreen(), bubbleCore(QRect(0, 0, 1920, 1080))) >
                           140 * 28 / 2;
                },
                1400ms))
                << "a dark bubble near the bottom centre";
        }
        if (round < 2) {
            ASSERT_TRUE(XSession::waitUntil(
                [&] { return visibleWindows(session, copiedMessage).isEmpty(); }, 4s));
        }
    }

    const QStringList types = clipboardTypes(session);
    EXPECT_TRUE(types.contains(pngType)) << types.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(types.contains(tiffType)) << types.join(QLatin1Char(' ')).toStdString();
    const QImage png = clipboardImage(session, pngType);
    const QImage tiff = clipboardImage(session, tiffType);
    ASSERT_EQ(png.size(), QSize(1920, 1040)) << "the visible area leaves the dock out";
    EXPECT_EQ(tiff, png) << "TIFF and PNG carry the same image";

    const auto ignore = [&](QPoint p) {
        return inked.contains(p) || (decorated.contains(p) && !picture.contains(p));
    };
    EXPECT_EQ(differences(png, before, QPoint(0, 0), ignore), 0)
        << "toolbar " << toolbar.x() << "," << toolbar.y() << " "
        << differences(png, before, QPoint(0, 0),
                       [&](QPoint p) { return ignore(p) || !toolbar.contains(p); })
        << ", picture " << differences(png, before, QPoint(0, 0), [&](QPoint p) {
               return ignore(p) || !picture.contains(p);
           });
    const int redCaptured = redPixelCount(png, inked);
    EXPECT_NEAR(redCaptured, redShown, redShown / 10) << "the stroke as the screen showed it";
    EXPECT_GT(redPixelCount(png, QRect(stroke[2] - QPoint(3, 3), QSize(7, 7))), 0)
        << "at its on-screen position";

    // Ctrl+S while the message is still up: the same picture lands in the file.
    const QString path = QDir(session.configHome()).filePath(QStringLiteral("capture.png"));
    session.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")});
    const auto dialog = waitForWindow(session, QStringLiteral("Save Annotation"));
    ASSERT_TRUE(dialog) << app.log().toStdString();
    EXPECT_TRUE(visibleWindows(session, overlayTitle).isEmpty()) << "out of the dialog's way";
    EXPECT_TRUE(visibleWindows(session, toolbarTitle).isEmpty());
    // Typed into once it has the keyboard and shows its contents.
    ASSERT_TRUE(XSession::waitUntil([&] { return hasKeyboard(session, *dialog); }, 5s));
    ASSERT_TRUE(waitForStillScreen(session));
    session.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    // Keys spaced as quick typing; the check waits for the file.
    session.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), path});
    session.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(XSession::waitUntil([&] { return QFile::exists(path); }, 5s))
        << app.log().toStdString();
    QImage saved;
    XSession::waitUntil(
        [&] {
            saved = QImage(path).convertToFormat(QImage::Format_RGB32);
            return !saved.isNull();
        },
        2s);
    EXPECT_EQ(saved, png);
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            return visibleWindows(session, overlayTitle).size() == 1 &&
                   visibleWindows(session, toolbarTitle).size() == 1;
        },
        5s))
        << "overlay and toolbar are back";
}

// Two monitors: the capture covers the one the toolbar is on, also after it moved.
TEST_F(CaptureEndToEnd, CaptureTakesTheMonitorTheToolbarIsOn) {
    const QRect left(0, 0, 960, 1080), right(960, 0, 960, 1080);
    start(false, {left, right});
    const QRect leftFrame(100, 150, 700, 700), rightFrame(1060, 150, 700, 700);
    const QRgb leftColour = 0x40a0e0, rightColour = 0xe0c040;
    startWindow(leftFrame, leftColour);
    startWindow(rightFrame, rightColour);
    QImage before;
    ASSERT_TRUE(waitForStillScreen(
        session,
        [&](const QImage& screen) {
            return shows(screen, leftFrame, leftColour) && shows(screen, rightFrame, rightColour);
        },
        &before));
    ChildProcess& app = startMarkora({QStringLiteral("--annotate"), QStringLiteral("pen")}, 2);

    struct Case {
        QRect monitor;
        QRect other;
    };
    for (const Case& c : {Case{left, right}, Case{right, left}}) {
        SCOPED_TRACE(c.monitor.x());
        ASSERT_TRUE(moveToolbarOnto(c.monitor, c.other));
        const std::vector<QPoint> stroke = strokeAcross(c.monitor.adjusted(0, 100, 0, 0));
        const QRect inked = strokeBox(stroke);
        drag(session, stroke);
        ASSERT_TRUE(waitForStillScreen(session, [&](const QImage& screen) {
            return redPixelCount(screen, inked) > 200;
        })) << app.log().toStdString();

        ASSERT_GE(pressAndTimeToast(session, QStringLiteral("ctrl+c"), copiedMessage), 0)
            << app.log().toStdString();
        QImage screen;
        EXPECT_TRUE(XSession::waitUntil(
            [&] {
                screen = session.grabScreen();
                return darkPixels(screen, bubbleCore(c.monitor)) > 140 * 28 / 2;
            },
            1400ms))
            << "the message shows on the captured monitor";
        // Nothing new and dark on the other monitor, whose background may be dark itself
        // (black under Debian 13's picom).
        EXPECT_LT(darkPixels(screen, bubbleCore(c.other)) - darkPixels(before, bubbleCore(c.other)),
                  140 * 28 / 2);

        const QImage png = clipboardImage(session, pngType);
        ASSERT_EQ(png.size(), c.monitor.size());
        EXPECT_EQ(differences(png, before, c.monitor.topLeft(),
                              [&](QPoint p) { return inked.contains(p); }),
                  0)
            << "that monitor as it was, without the toolbar\n"
            << app.log().toStdString();
        EXPECT_GT(redPixelCount(png, inked.translated(-c.monitor.topLeft())), 200);
        ASSERT_TRUE(XSession::waitUntil(
            [&] { return visibleWindows(session, copiedMessage).isEmpty(); }, 4s));
    }
}

// A toolbar pushed against the screen's left edge reaches past it (its shadow's margin).
// The part beyond the edge is never drawn again, so the copy must not wait for it: the grab
// follows the display's redrawing of what is on screen and never falls back to giving up.
TEST_F(CaptureEndToEnd, AToolbarReachingPastTheScreenEdgeDoesNotHoldUpTheCopy) {
    const QRect left(0, 0, 960, 1080), right(960, 0, 960, 1080);
    start(false, {left, right});
    const QRect frame(100, 200, 700, 600);
    startWindow(frame, 0x40a0e0);
    session.setEnvironment(QStringLiteral("MARKORA_CAPTURE_TRACE"), QStringLiteral("1"));
    ChildProcess& app = startMarkora({QStringLiteral("--annotate"), QStringLiteral("pen")}, 2);
    ASSERT_TRUE(moveToolbarOnto(left, right));
    ASSERT_LT(toolbarFrame().x(), 0) << "the toolbar's window reaches past the left edge";

    drag(session, strokeAcross(frame));
    ASSERT_GE(pressAndTimeToast(session, QStringLiteral("ctrl+c"), copiedMessage), 0)
        << app.log().toStdString();
    ASSERT_TRUE(logContains(app, QStringLiteral("offered on the clipboard"), 5s))
        << app.log().toStdString();
    EXPECT_TRUE(app.log().contains(QStringLiteral("drawn again and quiet")))
        << app.log().toStdString();
}

// Before annotating was ever switched on there is no overlay to capture: the whiteboard
// opened from the tray brings the toolbar, whose capture menu copies the screen.
TEST_F(CaptureEndToEnd, CopyBeforeAnnotatingWasEverOnAsksToActivateFirst) {
    start(true);
    ASSERT_TRUE(QDir().mkpath(session.configHome() + QStringLiteral("/Markora")));
    QFile config(session.configHome() + QStringLiteral("/Markora/Markora.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[General]\nMK.settings.autoStartAnnotating=false\n");
    config.close();
    const QRect tray(0, 1048, 64, 32);
    ASSERT_TRUE(session.startSystemTray(tray));
    const QRect otherFrame(1200, 300, 400, 300);
    const QRgb otherColour = 0x40a0e0;
    ChildProcess& other = startWindow(otherFrame, otherColour);
    // The tray drawn once the screen is still.
    QImage withoutIcon;
    ASSERT_TRUE(waitForStillScreen(
        session, [&](const QImage& screen) { return shows(screen, otherFrame, otherColour); },
        &withoutIcon));
    ChildProcess& app = session.launchMarkora();
    // Markora's icon shows in the tray once it has finished starting: by then the overlay
    // and the toolbar would be up, were annotating switched on.
    ASSERT_TRUE(waitForStillScreen(session, [&](const QImage& screen) {
        return screen.copy(tray) != withoutIcon.copy(tray);
    })) << app.log().toStdString();
    ASSERT_TRUE(visibleWindows(session, overlayTitle).isEmpty());
    ASSERT_TRUE(visibleWindows(session, toolbarTitle).isEmpty());

    // The tray menu's second item, "New Whiteboard".
    QStringList shownBefore = visibleWindowsOf(session, app);
    click(session, QPoint(16, 1064));
    ASSERT_TRUE(waitForNewWindowOf(session, app, shownBefore)) << "the tray menu";
    session.xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"),
                     QStringLiteral("Return")});
    ASSERT_TRUE(waitForWindow(session, whiteboardTitle)) << app.log().toStdString();
    ASSERT_TRUE(waitForWindow(session, toolbarTitle));

    // Another window takes the keyboard; the capture menu's "Copy to Clipboard".
    const QString otherId =
        QRegularExpression(QStringLiteral("mapped (\\d+)")).match(other.log()).captured(1);
    const qsizetype focusedBefore = other.log().count(QStringLiteral("focus in"));
    session.xdotool({QStringLiteral("windowactivate"), otherId});
    ASSERT_TRUE(XSession::waitUntil(
        [&] { return other.log().count(QStringLiteral("focus in")) > focusedBefore; }, 5s));
    ASSERT_TRUE(waitForStillScreen(session));
    shownBefore = visibleWindowsOf(session, app);
    clickToolbarFromRight(captureFromRight);
    ASSERT_TRUE(waitForNewWindowOf(session, app, shownBefore)) << "the capture menu";
    session.xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
    EXPECT_TRUE(waitForWindow(session, QStringLiteral("Activate annotating first"), 5s))
        << app.log().toStdString();
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            return darkPixels(session.grabScreen(), bubbleCore(QRect(0, 0, 1920, 1080))) >
                   140 * 28 / 2;
        },
        1400ms));
    EXPECT_FALSE(clipboardTypes(session).contains(pngType)) << "nothing was captured";
    EXPECT_TRUE(visibleWindows(session, overlayTitle).isEmpty());
}

// A stroke on screen; the capture menu's "Copy Ink Only", chosen with the keyboard once the
// menu is open. The clipboard holds a PNG of the whole display: transparent away from the
// stroke, opaque in the pen's colour on it.
TEST_F(CaptureEndToEnd, CopyInkOnlyPutsTheStrokeAloneOnATransparentPicture) {
    start(true);
    const QRgb pictureColour = 0xe0c040;
    const QRect pictureFrame(300, 250, 1300, 760);
    startWindow(pictureFrame, pictureColour);
    ASSERT_TRUE(waitForStillScreen(
        session, [&](const QImage& screen) { return shows(screen, pictureFrame, pictureColour); }));

    ChildProcess& app = startMarkora({QStringLiteral("--annotate"), QStringLiteral("pen")}, 1);
    const std::vector<QPoint> stroke = strokeAcross(pictureFrame);
    const QRect inked = strokeBox(stroke);
    drag(session, stroke);
    ASSERT_TRUE(waitForStillScreen(session, [&](const QImage& screen) {
        return redPixelCount(screen, inked) > 200;
    })) << app.log().toStdString();

    const QStringList shownBefore = visibleWindowsOf(session, app);
    clickToolbarFromRight(captureFromRight);
    ASSERT_TRUE(waitForNewWindowOf(session, app, shownBefore)) << "the capture menu";
    // Copy to Clipboard, Save As…, Copy Full Screen, Save Full Screen As…, Copy Ink Only.
    QStringList keys{QStringLiteral("key")};
    for (int i = 0; i < 5; ++i)
        keys << QStringLiteral("Down");
    keys << QStringLiteral("Return");
    session.xdotool(keys);
    ASSERT_TRUE(waitForWindow(session, copiedMessage, 5s)) << app.log().toStdString();
    ASSERT_TRUE(clipboardTypes(session).contains(pngType));

    QByteArray data;
    session.run(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                 pngType, QStringLiteral("-o")},
                &data);
    const QImage png = QImage::fromData(data, "PNG").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(png.size(), QSize(1920, 1080));
    ASSERT_TRUE(png.hasAlphaChannel());
    const QRgb penColour = qRgb(255, 59, 48);
    for (const QPoint& point : stroke) {
        const QRgb pixel = png.pixel(point);
        EXPECT_EQ(qAlpha(pixel), 255) << point.x() << "," << point.y();
        EXPECT_EQ(pixel & 0xffffff, penColour & 0xffffff) << point.x() << "," << point.y();
    }
    int opaqueOutside = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x)
            if (!inked.contains(x, y) && qAlpha(png.pixel(x, y)) != 0)
                ++opaqueOutside;
    EXPECT_EQ(opaqueOutside, 0) << "the picture window, the toolbar and the toast are left out";
}

// The whiteboard takes over from the overlay, copies its own drawing, gives annotating
// back in cursor mode when closed, and still has its drawing when reopened.
TEST_F(CaptureEndToEnd, WhiteboardTakesOverFromTheOverlayAndKeepsItsDrawing) {
    start(true);
    ChildProcess& app = startMarkora({QStringLiteral("--annotate"), QStringLiteral("pen")}, 1);
    const QRect onOverlay(200, 300, 700, 300);
    drag(session, strokeAcross(onOverlay));
    const auto overlayDrawingShown = [&](const QImage& screen) {
        return redPixelCount(screen, onOverlay) > 200;
    };
    QImage drawn;
    waitForStillScreen(session, overlayDrawingShown, &drawn);
    ASSERT_GT(redPixelCount(drawn, onOverlay), 200);

    const auto whiteboardGaveWayToTheOverlay = [&] {
        return XSession::waitUntil(
            [&] {
                return visibleWindows(session, whiteboardTitle).isEmpty() &&
                       visibleWindows(session, overlayTitle).size() == 1;
            },
            5s);
    };

    clickToolbarFromRight(whiteboardFromRight);
    const auto board = waitForWindow(session, whiteboardTitle);
    ASSERT_TRUE(board) << app.log().toStdString();
    EXPECT_TRUE(
        XSession::waitUntil([&] { return visibleWindows(session, overlayTitle).isEmpty(); }, 5s))
        << "opening the whiteboard switches the overlay off";
    EXPECT_EQ(visibleWindows(session, toolbarTitle).size(), 1) << "the toolbar stays";
    QRect frame;
    XSession::waitUntil(
        [&] {
            frame = windowFrame(session, *board);
            return frame.width() > 800;
        },
        5s);
    const QRect page = frame;
    ASSERT_GT(page.width(), 800);
    QImage blank;
    waitForStillScreen(
        session,
        [&](const QImage& screen) { return (screen.pixel(page.center()) & 0xffffff) == 0xffffff; },
        &blank);
    EXPECT_EQ(redPixelCount(blank, page.adjusted(0, 100, 0, 0)), 0) << "a blank page";
    EXPECT_EQ(blank.pixel(page.center()) & 0xffffff, 0xffffffu) << "on white";

    const QRect area(page.x() + 900, page.y() + 400, 600, 300);
    const std::vector<QPoint> stroke = strokeAcross(area);
    const QRect inked = strokeBox(stroke);
    drag(session, stroke);
    const auto boardDrawingShown = [&](const QImage& screen) {
        return redPixelCount(screen, inked) > 200;
    };
    waitForStillScreen(session, boardDrawingShown, &drawn);
    ASSERT_GT(redPixelCount(drawn, inked), 200) << app.log().toStdString();

    ASSERT_GE(pressAndTimeToast(session, QStringLiteral("ctrl+c"), copiedMessage), 0)
        << app.log().toStdString();
    const QImage png = clipboardImage(session, pngType);
    ASSERT_EQ(png.size(), page.size());
    const QRect inImage = inked.translated(-page.topLeft());
    EXPECT_GT(redPixelCount(png, inImage), 200);
    int strayInk = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x)
            if ((png.pixel(x, y) & 0xffffff) != 0xffffff && !inImage.contains(x, y))
                ++strayInk;
    EXPECT_EQ(strayInk, 0) << "white except the stroke: no toolbar, no screen";

    // The window manager's close: annotating comes back in cursor mode.
    session.xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
    EXPECT_TRUE(whiteboardGaveWayToTheOverlay()) << app.log().toStdString();
    const QRect belowToolbar(0, 100, 1920, 980);
    QImage back;
    waitForStillScreen(session, overlayDrawingShown, &back);
    const int overlayRed = redPixelCount(back, belowToolbar);
    EXPECT_GT(redPixelCount(back, onOverlay), 200) << "the overlay's drawing";
    // In cursor mode a drag goes to the window underneath; once that window has had all of
    // it, a drawing of it would be on screen too.
    const QRect underneath(1000, 700, 600, 200);
    ChildProcess& window = startWindow(underneath, 0x40a0e0);
    drag(session, strokeAcross(underneath));
    EXPECT_TRUE(logContains(window, QStringLiteral("release"))) << window.log().toStdString();
    QImage dragged;
    EXPECT_TRUE(waitForStillScreen(session, {}, &dragged));
    EXPECT_EQ(redPixelCount(dragged, belowToolbar), overlayRed)
        << "cursor mode: a drag draws nothing";
    window.stop();
    ASSERT_TRUE(XSession::waitUntil(
        [&] { return visibleWindows(session, QStringLiteral("Markora Test Window")).isEmpty(); },
        5s));

    clickToolbarFromRight(whiteboardFromRight);
    ASSERT_TRUE(waitForWindow(session, whiteboardTitle));
    QImage reopened;
    waitForStillScreen(session, boardDrawingShown, &reopened);
    EXPECT_GT(redPixelCount(reopened, inked), 200) << "the earlier drawing";

    // Opened from cursor mode, the whiteboard draws with the last drawing tool.
    const QRect below(page.x() + 200, page.y() + 750, 600, 200);
    ASSERT_EQ(redPixelCount(reopened, below), 0);
    drag(session, strokeAcross(below));
    waitForStillScreen(
        session, [&](const QImage& screen) { return redPixelCount(screen, below) > 200; }, &drawn);
    EXPECT_GT(redPixelCount(drawn, below), 200);

    // Switching annotating on puts the whiteboard away.
    toggleAnnotating(session);
    EXPECT_TRUE(whiteboardGaveWayToTheOverlay()) << app.log().toStdString();
}

// Two monitors, a dock along the bottom of the second one: the visible-area copy of that
// monitor stops above the dock, as the overlay's drawing area does.
TEST_F(CaptureEndToEnd, VisibleAreaOfTheSecondMonitorLeavesItsDockOut) {
    const QRect left(0, 0, 960, 1080), right(960, 0, 960, 1080);
    start(false, {left, right});
    const QRgb dockColour = 0x2060c0, pictureColour = 0xe0c040;
    startWindow(QRect(960, 1040, 960, 40), dockColour, true);
    startWindow(QRect(1000, 100, 880, 900), pictureColour);
    ChildProcess& app = startMarkora({QStringLiteral("--annotate"), QStringLiteral("pen")}, 2);
    ASSERT_TRUE(moveToolbarOnto(right, left)) << app.log().toStdString();
    const std::vector<QPoint> stroke = strokeAcross(QRect(1060, 300, 700, 500));
    drag(session, stroke);
    ASSERT_TRUE(XSession::waitUntil(
        [&] { return redPixelCount(session.grabScreen(), strokeBox(stroke)) > 200; }, 10s));

    ASSERT_GE(pressAndTimeToast(session, QStringLiteral("ctrl+c"), copiedMessage), 0)
        << app.log().toStdString();
    const QImage png = clipboardImage(session, pngType);
    ASSERT_EQ(png.size(), QSize(960, 1040)) << "the dock's 40 rows are left out";
    EXPECT_TRUE(colourBounds(png, dockColour).isEmpty()) << "no pixel of the dock";
    EXPECT_FALSE(colourBounds(png, pictureColour).isEmpty());
    EXPECT_GT(redPixelCount(png, strokeBox(stroke).translated(-right.topLeft())), 200);
}

// Ctrl+C twice in a row: the second grab runs while the first one ends, and still neither
// the toolbar nor the overlay's own picture of the marks gets into the image; afterwards
// both are back.
TEST_F(CaptureEndToEnd, TwoQuickCopiesKeepOurWindowsOutOfTheImage) {
    start(false);
    const QRgb pictureColour = 0xe0c040;
    startWindow(QRect(0, 0, 1920, 1080), pictureColour);
    ChildProcess& app =
        startMarkora({QStringLiteral("--annotate"), QStringLiteral("highlighter")}, 1);
    const std::vector<QPoint> stroke = strokeAcross(QRect(300, 300, 1300, 600));
    drag(session, stroke);
    QImage shown;
    ASSERT_TRUE(XSession::waitUntil(
        [&] {
            shown = session.grabScreen();
            return (shown.pixel(stroke[2]) & 0xffffff) != pictureColour;
        },
        10s))
        << app.log().toStdString();
    const QRect toolbar = toolbarFrame();
    ASSERT_FALSE(toolbar.isEmpty());

    // Two presses close together, as a quick double press; the checks wait for the toast and
    // our windows, not for this.
    session.xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20"),
                     QStringLiteral("ctrl+c"), QStringLiteral("ctrl+c")});
    ASSERT_TRUE(XSession::waitUntil(
        [&] { return !visibleWindows(session, copiedMessage).isEmpty(); }, 10s))
        << app.log().toStdString();
    ASSERT_TRUE(XSession::waitUntil(
        [&] {
            return visibleWindows(session, overlayTitle).size() == 1 &&
                   visibleWindows(session, toolbarTitle).size() == 1;
        },
        10s))
        << "overlay and toolbar are back";
    const QImage png = clipboardImage(session, pngType);
    ASSERT_EQ(png.size(), QSize(1920, 1080));
    const QRect inToolbar = toolbar.adjusted(4, 4, -4, -4);
    int notPicture = 0;
    for (int y = inToolbar.top(); y <= inToolbar.bottom(); ++y)
        for (int x = inToolbar.left(); x <= inToolbar.right(); ++x)
            notPicture += (png.pixel(x, y) & 0xffffff) != pictureColour;
    EXPECT_EQ(notPicture, 0)
        << "the picture, not the toolbar, where the toolbar was";
    EXPECT_EQ(png.pixel(stroke[2]) & 0xffffff, shown.pixel(stroke[2]) & 0xffffff)
        << "the highlighter's colour as the screen showed it, not laid on twice";
}

// A display that offers no shared memory (a remote one) is read over the socket: the copy
// holds the picture and the stroke all the same.
TEST_F(CaptureEndToEnd, ADisplayWithoutSharedMemoryIsCopiedAllTheSame) {
    start(false, {}, false);
    const QRgb pictureColour = 0x40a0e0;
    startWindow(QRect(0, 0, 1920, 1080), pictureColour);
    QImage before;
    ASSERT_TRUE(waitForStillScreen(
        session,
        [&](const QImage& screen) { return shows(screen, QRect(0, 0, 1920, 1080), pictureColour); },
        &before));
    ChildProcess& app = startMarkora({QStringLiteral("--annotate"), QStringLiteral("pen")}, 1);
    const std::vector<QPoint> stroke = strokeAcross(QRect(300, 300, 1300, 600));
    const QRect inked = strokeBox(stroke);
    drag(session, stroke);
    QImage shown;
    waitForStillScreen(
        session, [&](const QImage& screen) { return redPixelCount(screen, inked) > 200; }, &shown);
    const int redShown = redPixelCount(shown, inked);
    ASSERT_GT(redShown, 200) << app.log().toStdString();

    session.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")});
    ASSERT_TRUE(XSession::waitUntil(
        [&] { return !visibleWindows(session, copiedMessage).isEmpty(); }, 10s))
        << app.log().toStdString();
    const QImage png = clipboardImage(session, pngType);
    ASSERT_EQ(png.size(), QSize(1920, 1080));
    EXPECT_EQ(differences(png, before, QPoint(0, 0), [&](QPoint p) { return inked.contains(p); }),
              0)
        << "the screen as it was before Markora, nothing of ours";
    EXPECT_NEAR(redPixelCount(png, inked), redShown, redShown / 10)
        << "the stroke as the screen showed it";
}

// A compositor that fades windows out keeps drawing where ours were for a while after they
// went. Each of several copies waits for the fade to end: the toolbar's area shows the
// picture beneath, and a translucent mark is laid on once, not over a fading copy of itself.
TEST_F(CaptureEndToEnd, CopiesUnderAFadingCompositorHoldNothingOfOurs) {
    XSession::Options options;
    options.fading = true;
    ASSERT_TRUE(session.start(options)) << session.error().toStdString();
    const QRgb pictureColour = 0x40a0e0;
    startWindow(QRect(0, 0, 1920, 1080), pictureColour);
    ChildProcess& app =
        startMarkora({QStringLiteral("--annotate"), QStringLiteral("highlighter")}, 1);
    const std::vector<QPoint> stroke = strokeAcross(QRect(300, 300, 1300, 600));
    QImage shown;
    const auto drawn = [&] {
        return XSession::waitUntil(
            [&] {
                shown = session.grabScreen();
                return (shown.pixel(stroke[2]) & 0xffffff) != pictureColour;
            },
            4s);
    };
    // While the overlay still fades in, a drag may come too early to draw; a second one
    // only lays the same mark over itself.
    bool marked = false;
    for (int attempt = 0; attempt < 3 && !marked; ++attempt) {
        drag(session, stroke);
        marked = drawn();
    }
    ASSERT_TRUE(marked) << app.log().toStdString();
    const QRect inToolbar = toolbarFrame().adjusted(4, 4, -4, -4);
    ASSERT_FALSE(inToolbar.isEmpty());

    for (int round = 0; round < 3; ++round) {
        session.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")});
        ASSERT_TRUE(XSession::waitUntil(
            [&] { return !visibleWindows(session, copiedMessage).isEmpty(); }, 10s))
            << app.log().toStdString();
        const QImage png = clipboardImage(session, pngType);
        ASSERT_EQ(png.size(), QSize(1920, 1080));
        int notPicture = 0;
        for (int y = inToolbar.top(); y <= inToolbar.bottom(); ++y)
            for (int x = inToolbar.left(); x <= inToolbar.right(); ++x)
                notPicture += (png.pixel(x, y) & 0xffffff) != pictureColour;
        EXPECT_EQ(notPicture, 0) << "round " << round << ": the picture where the toolbar was";
        EXPECT_EQ(png.pixel(stroke[2]) & 0xffffff, shown.pixel(stroke[2]) & 0xffffff)
            << "round " << round << ": the highlighter as the screen showed it";
        ASSERT_TRUE(XSession::waitUntil(
            [&] { return visibleWindows(session, copiedMessage).isEmpty(); }, 10s));
    }
}

namespace {

// Counts the windows that are configured (moved, resized, restacked) on a display, as a
// window manager or a restacking loop would show them.
class ConfigureCounter {
public:
    explicit ConfigureCounter(const QString& display)
        : m_connection(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~ConfigureCounter() { xcb_disconnect(m_connection); }

    int count() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY)
                ++m_count;
            std::free(event);
        }
        return m_count;
    }

    // True once a whole `quiet` passes without a configure event.
    bool settles(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
        QElapsedTimer since;
        since.start();
        int seen = count();
        return XSession::waitUntil(
            [&] {
                if (const int now = count(); now != seen) {
                    seen = now;
                    since.restart();
                }
                return since.elapsed() >= quiet.count();
            },
            timeout);
    }

private:
    xcb_connection_t* m_connection;
    int m_count = 0;
};

int pixelsOf(const QImage& image, const QRect& area, QRgb colour) {
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            count += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return count;
}

// With no window manager (false) and under openbox (true).
class WhiteboardStacking : public CaptureEndToEnd, public ::testing::WithParamInterface<bool> {};

} // namespace

// The whiteboard is an ordinary window: another application raised over it stays over it,
// our toolbar stays above both, and restacking comes to rest.
TEST_P(WhiteboardStacking, OtherWindowsMayCoverItAndTheToolbarStaysAbove) {
    start(GetParam());
    ChildProcess& app = startMarkora({QStringLiteral("--annotate"), QStringLiteral("pen")}, 1);
    ConfigureCounter configures(session.display());
    clickToolbarFromRight(whiteboardFromRight);
    const auto board = waitForWindow(session, whiteboardTitle);
    ASSERT_TRUE(board) << app.log().toStdString();
    QRect page;
    ASSERT_TRUE(XSession::waitUntil(
        [&] {
            page = windowFrame(session, *board);
            return page.width() > 800 &&
                   (session.grabScreen().pixel(page.center()) & 0xffffff) == 0xffffffu;
        },
        10s));
    const QRect toolbar = toolbarFrame();
    ASSERT_FALSE(toolbar.isEmpty());

    // Another application's window over the toolbar's left half and the page below it.
    const QRgb otherColour = 0x30b050;
    const QRect other(toolbar.center().x() - 300, toolbar.y(), 400, 500);
    ChildProcess& otherWindow = startWindow(other, otherColour);
    const QString otherId =
        QRegularExpression(QStringLiteral("mapped (\\d+)")).match(otherWindow.log()).captured(1);
    const QRect otherBody(other.x() + 20, toolbar.bottom() + 60, other.width() - 40, 200);
    const QRect toolbarOverOther =
        toolbar.intersected(QRect(other.x(), 0, other.width(), 1080)).adjusted(2, 2, -2, -2);
    const auto otherAboveBoardToolbarAboveOther = [&] {
        const QImage screen = session.grabScreen();
        return pixelsOf(screen, otherBody, otherColour) == otherBody.width() * otherBody.height() &&
               pixelsOf(screen, toolbarOverOther, otherColour) == 0 &&
               pixelsOf(screen, toolbarOverOther, 0xffffff) < toolbarOverOther.width() * 4;
    };
    // The toolbar over the new window shows that our restacking has answered its arrival.
    EXPECT_TRUE(XSession::waitUntil(otherAboveBoardToolbarAboveOther, 10s))
        << "the new window covers the page, the toolbar covers the window";

    // Raised once more, after the whiteboard had the keyboard: it still covers the page.
    click(session, QPoint(page.right() - 200, page.bottom() - 200));
    session.xdotool({QStringLiteral("windowraise"), otherId});
    EXPECT_TRUE(XSession::waitUntil(otherAboveBoardToolbarAboveOther, 10s));

    // The page raised over the other window: the toolbar still shows above the page.
    session.xdotool({QStringLiteral("windowraise"), *board});
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            const QImage screen = session.grabScreen();
            return pixelsOf(screen, otherBody, otherColour) == 0 &&
                   pixelsOf(screen, toolbarOverOther, 0xffffff) < toolbarOverOther.width() * 4;
        },
        10s))
        << "the page over the window, the toolbar over the page";
    EXPECT_TRUE(configures.settles(1s, 10s)) << "restacking comes to rest";

    if (GetParam()) {
        // Minimised, the whiteboard counts as closed: its button brings it back.
        session.xdotool({QStringLiteral("windowminimize"), *board});
        ASSERT_TRUE(XSession::waitUntil(
            [&] { return visibleWindows(session, whiteboardTitle).isEmpty(); }, 10s));
        clickToolbarFromRight(whiteboardFromRight);
        EXPECT_TRUE(XSession::waitUntil(
            [&] { return !visibleWindows(session, whiteboardTitle).isEmpty(); }, 10s))
            << app.log().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, WhiteboardStacking, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Openbox")
                                               : std::string("NoWindowManager");
                         });
