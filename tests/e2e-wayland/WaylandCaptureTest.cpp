#include "OverlayScreen.h"
#include "WaylandSession.h"
#include "XSession.h"
#include "platform/wayland/screencopy/WlrScreenCopy.h"

#include <gtest/gtest.h>

#ifndef MARKORA_TEST_WINDOW
#error "MARKORA_TEST_WINDOW must name the test window program"
#endif

using namespace markora;
using namespace markora::testing;
using namespace std::chrono_literals;

namespace {

// Where the permission onboarding may open (while a permission is missing) on the first
// output: the marks and the checks stay right of it.
constexpr int rightOfOnboarding = 480;

class WaylandCapture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.start()) << session.error().toStdString(); }

    // What `wl-paste` with these arguments prints, run on the session's desktop.
    QByteArray paste(const QStringList& arguments) {
        QByteArray out;
        if (session.run(QStringLiteral("wl-paste"), arguments, &out) != 0)
            return {};
        return out;
    }

    // Names of the outputs at `first` and `second`, as sway calls them.
    QString outputAt(const QRect& rect) {
        for (const auto& [name, geometry] : session.outputs())
            if (geometry == rect)
                return name;
        return {};
    }

    WaylandSession session;
};

// Pixels of `image` in `area` that differ from `colour`.
int pixelsOtherThan(const QImage& image, const QRect& area, QRgb colour) {
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            count += (image.pixel(x, y) & 0xffffff) != (colour & 0xffffff);
    return count;
}

TEST_F(WaylandCapture, ScreencopyReadsEachOutputByItsName) {
    // A coloured X11 window on the first output only, so that the outputs differ.
    ChildProcess& window = session.launch(
        QStringLiteral(MARKORA_TEST_WINDOW),
        {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("960"), QStringLiteral("720"),
         QStringLiteral("--colour"), QStringLiteral("0x40a0e0")},
        QStringLiteral("window.log"));
    ASSERT_TRUE(XSession::waitUntil([&] { return window.log().contains(QStringLiteral("mapped")); },
                                    20s))
        << window.log().toStdString();
    QImage screen;
    ASSERT_TRUE(XSession::waitUntil(
        [&] {
            screen = session.grabScreen(); // also parks the pointer off both outputs' middle
            return screen.pixel(firstOutput.center()) == qRgb(0x40, 0xa0, 0xe0);
        },
        20s));

    auto copy = platform::WlrScreenCopy::connect(session.waylandDisplay().toLocal8Bit().constData());
    ASSERT_TRUE(copy) << "sway offers wlr-screencopy";
    for (const QRect& output : {firstOutput, secondOutput}) {
        const QString name = outputAt(output);
        SCOPED_TRACE(name.toStdString());
        ASSERT_FALSE(name.isEmpty());
        const auto frame = copy->capture(name, output.size());
        ASSERT_FALSE(frame.image.isNull()) << frame.error.toStdString();
        const QImage picture = frame.image.convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(picture.size(), output.size());
        EXPECT_EQ(picture, screen.copy(output)) << "the output as grim reads it";
    }

    // A turned output reads upright, as the user sees it.
    const QString first = outputAt(firstOutput);
    ASSERT_EQ(session.swaymsg({QStringLiteral("output"), first, QStringLiteral("transform"),
                               QStringLiteral("90")}),
              0);
    const QRect turned(0, 0, 720, 960);
    ASSERT_TRUE(XSession::waitUntil([&] { return session.outputs()[first] == turned; }, 15s));
    QImage turnedScreen;
    QImage picture;
    // The window is laid out again on the turned output: compare once both reads agree.
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            turnedScreen = session.grabScreen().copy(turned);
            const auto frame = copy->capture(first, turned.size());
            picture = frame.image.convertToFormat(QImage::Format_RGB32);
            return picture == turnedScreen;
        },
        15s, 200ms))
        << "size " << picture.width() << "x" << picture.height();

    const auto unknown = copy->capture(QStringLiteral("NO-SUCH-OUTPUT"), firstOutput.size());
    EXPECT_TRUE(unknown.image.isNull());
    EXPECT_TRUE(unknown.error.contains(QStringLiteral("NO-SUCH-OUTPUT")))
        << unknown.error.toStdString();
}

TEST_F(WaylandCapture, CopyPutsTheAnnotatedOutputOnTheClipboardWithoutOurWindows) {
    const QImage desktop = session.grabScreen();
    ChildProcess& app = session.launchMarkora({QStringLiteral("--annotate"), QStringLiteral("pen")});
    ASSERT_TRUE(XSession::waitUntil(
        [&] { return redPixelCount(session.grabScreen(), toolbarBand) > 10; }, 20s))
        << app.log().toStdString();

    // A mark on each output; the copy takes the output the toolbar is on.
    const QPoint c2 = secondOutput.center();
    const QRect firstMark(rightOfOnboarding + 40, 300, 380, 120);
    ASSERT_TRUE(session.drag(firstMark.topLeft(), firstMark.bottomRight()));
    ASSERT_TRUE(session.drag(c2 + QPoint(-200, 60), c2 + QPoint(200, -60)));
    ASSERT_TRUE(XSession::waitUntil(
        [&] {
            const QImage screen = session.grabScreen();
            return redPixelCount(screen, firstMark) > 200 &&
                   redPixelCount(screen, secondOutput.adjusted(0, 100, 0, 0)) > 200;
        },
        20s))
        << app.log().toStdString();

    ASSERT_TRUE(session.typeKeys({QStringLiteral("-M"), QStringLiteral("ctrl"),
                                  QStringLiteral("c"), QStringLiteral("-m"),
                                  QStringLiteral("ctrl")}));
    QByteArray types;
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            types = paste({QStringLiteral("--list-types")});
            return types.contains("image/png") && types.contains("image/tiff");
        },
        20s, 200ms))
        << types.toStdString() << app.log().toStdString();

    const QImage png = QImage::fromData(paste({QStringLiteral("-t"), QStringLiteral("image/png")}),
                                        "PNG")
                           .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(png.size(), firstOutput.size()) << app.log().toStdString();
    EXPECT_GT(redPixelCount(png, firstMark), 200) << "the mark is in the picture";
    // Nothing of ours: where the toolbar was, the desktop as it was before Markora.
    const QRgb background = desktop.pixel(firstOutput.topLeft() + QPoint(10, 10));
    EXPECT_TRUE(XSession::waitUntil(
        [&] { return redPixelCount(session.grabScreen(), toolbarBand) > 10; }, 20s))
        << "the toolbar is back";
    EXPECT_EQ(pixelsOtherThan(png, toolbarBand.adjusted(rightOfOnboarding, 0, 0, 0), background),
              0)
        << "no toolbar in the picture";
    EXPECT_EQ(pixelsOtherThan(png, QRect(rightOfOnboarding, 0, 480, 260), background), 0)
        << "nothing but the mark over the desktop";

    const QImage tiff =
        QImage::fromData(paste({QStringLiteral("-t"), QStringLiteral("image/tiff")}), "TIFF")
            .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(tiff, png) << "both types carry the same picture";
}

// Where Markora runs through Xwayland the X server cannot read native windows: the copy
// reads the screen through the desktop's Screenshot portal (here xdg-desktop-portal-wlr).
TEST(WaylandPortalCapture, CopyThroughXwaylandReadsNativeWindowsThroughTheScreenshotPortal) {
    WaylandSession session;
    WaylandSession::Options options;
    options.portals = true;
    ASSERT_TRUE(session.start(options)) << session.error().toStdString();
    const QRgb windowColour = qRgb(0x40, 0xa0, 0xe0);
    ChildProcess& window = session.launch(
        QStringLiteral(MARKORA_TEST_WINDOW),
        {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("960"), QStringLiteral("720"),
         QStringLiteral("--colour"), QStringLiteral("0x40a0e0")},
        QStringLiteral("window.log"));
    ASSERT_TRUE(XSession::waitUntil(
        [&] { return session.grabScreen().pixel(firstOutput.center()) == windowColour; }, 20s))
        << window.log().toStdString();

    const std::map<QString, QString> throughXwayland{
        {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}};
    ChildProcess& app = session.launch(QStringLiteral(MARKORA_EXECUTABLE),
                                       {QStringLiteral("--annotate"), QStringLiteral("pen")},
                                       QStringLiteral("markora.log"), throughXwayland);
    ASSERT_TRUE(XSession::waitUntil(
        [&] { return redPixelCount(session.grabScreen(), firstOutput) > 10; }, 20s))
        << "the toolbar's red swatch shows" << app.log().toStdString();
    // sway places X11 windows itself: the onboarding and the toolbar sit in the middle of the
    // output. The mark goes right of both.
    // The swatch may show before the overlay takes presses: the drag is repeated until a mark
    // shows.
    const QRect mark(720, 420, 200, 120);
    ASSERT_TRUE(XSession::waitUntil(
        [&] {
            return session.drag(mark.topLeft(), mark.bottomRight()) &&
                   XSession::waitUntil(
                       [&] { return redPixelCount(session.grabScreen(), mark) > 200; }, 2s);
        },
        30s, 200ms))
        << app.log().toStdString();

    ASSERT_EQ(session.runMarkora({QStringLiteral("--copy")}), 0);
    QByteArray png;
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            png.clear();
            return session.run(QStringLiteral("xclip"),
                               {QStringLiteral("-o"), QStringLiteral("-selection"),
                                QStringLiteral("clipboard"), QStringLiteral("-t"),
                                QStringLiteral("image/png")},
                               &png) == 0 &&
                   png.startsWith("\x89PNG");
        },
        30s, 200ms))
        << app.log().toStdString() << session.logOf(QStringLiteral("portal.log")).toStdString()
        << session.logOf(QStringLiteral("portal-wlr.log")).toStdString();
    const QImage picture = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), firstOutput.size());
    EXPECT_GT(redPixelCount(picture, mark), 200) << "the mark is in the picture";
    const QPoint awayFromMarks(850, 650);
    EXPECT_EQ(picture.pixel(awayFromMarks), windowColour)
        << "the native window as the compositor shows it, not black";
}

} // namespace
