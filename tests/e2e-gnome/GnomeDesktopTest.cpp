// The real GNOME Shell, headless, with Markora through Xwayland (GNOME offers no layer shell)
// over a native Wayland window of ours, input through Mutter's remote desktop and pixels from
// its screen cast: the scenarios every Wayland desktop shares, and what only GNOME shows (ten
// rounds of held Space, tools picked on the toolbar, the Screenshot portal's question).
#include "DesktopScenarios.h"
#include "DesktopTest.h"
#include "OverlayScreen.h"
#include "ToolbarLayout.h"
#include "WaylandSession.h"
#include "XSession.h"

#include <gtest/gtest.h>

#ifndef MARKORA_NATIVE_TEST_WINDOW
#error "MARKORA_NATIVE_TEST_WINDOW must name the native test window program"
#endif

using namespace markora::testing;
using namespace std::chrono_literals;

namespace {

class Gnome : public Desktop {
public:
    QString name() const override { return QStringLiteral("GNOME Shell"); }
    // One virtual monitor.
    WaylandSession::Options sessionOptions() const override {
        WaylandSession::Options options;
        options.compositor = Compositor::gnome;
        options.outputs = {firstOutput};
        return options;
    }
    // A user who has been through the onboarding and told how to bind the toggle: no window
    // of ours covers the overlay at start.
    QByteArrayList rememberedSettings() const override {
        return {"MK.capture.portalScreenshotAllowed=true",
                "MK.settings.hasExplainedDesktopShortcut=true"};
    }
    // A native Wayland window fills the monitor.
    ChildProcess& launchWindowUnderneath(WaylandSession& session) const override {
        return session.launch(QStringLiteral(MARKORA_NATIVE_TEST_WINDOW), {},
                              QStringLiteral("window.log"),
                              {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland")}});
    }
    bool runsNatively() const override { return false; }
};

const Gnome gnome;

INSTANTIATE_TEST_SUITE_P(Gnome, DesktopScenarios, ::testing::Values(&gnome), howMarkoraRuns);

class GnomeDesktopOverWindow : public DesktopTest {
protected:
    GnomeDesktopOverWindow()
        : DesktopTest(gnome) {}

    void SetUp() override {
        DesktopTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            openWindowUnderneath();
    }

    // A short drag of the pen at `at` shows, retried until the overlay takes it.
    bool dashDraws(QPoint at) {
        const QRect band(firstOutput.left(), at.y() - 15, firstOutput.width(), 30);
        const int before = redIn(band);
        return XSession::waitUntil(
            [&] { return session.drag(at, at + QPoint(40, 0), 4) && redIn(band) > before; }, 10s,
            200ms);
    }
};

// Each round starts annotating, draws (which gives the overlay the keyboard, as a user's
// first drag does), passes a click through while Space is held, then draws again. The click
// gives the window underneath the keyboard, so Space's release goes to it: the overlay takes
// presses back once Qt reports the keyboard gone (a tenth of a second after Mutter moved it),
// and from then on every drag of the pen draws and none reaches the window.
TEST_F(GnomeDesktopOverWindow, HeldSpaceLetsClicksThroughAndThePenDrawsRightAfter) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    int passed = 0;
    for (int round = 0; round < 10; ++round) {
        if (round > 0) {
            QByteArray said;
            ASSERT_EQ(session.runMarkora({QStringLiteral("--toggle")}, &said), 0);
            ASSERT_TRUE(XSession::waitUntil([&] { return redIn(toolbarBand) == 0; }, 20s, 100ms));
            ASSERT_EQ(session.runMarkora({QStringLiteral("--toggle")}, &said), 0);
            ASSERT_TRUE(eventuallyRed(toolbarBand, 10)) << app.log().toStdString();
        }
        // A dash at the top of the drawing area gives the overlay the keyboard.
        ASSERT_TRUE(dashDraws(QPoint(40 + round * 80, 115))) << "round " << round;
        ASSERT_TRUE(session.holdKey(QStringLiteral("space")));
        passed += XSession::waitUntil([&] { return clickReaches(target); }, 5s, 100ms) ? 1 : 0;
        ASSERT_TRUE(session.releaseKey(QStringLiteral("space")));
        // The positive sign that the overlay takes presses again: another dash.
        ASSERT_TRUE(dashDraws(QPoint(40 + round * 80, 165))) << "round " << round << "\n"
                                                             << app.log().toStdString();
        expectPenStrokeStaysWithTheOverlay(220 + round * 45, app);
    }
    EXPECT_EQ(passed, 10) << window->log().toStdString() << app.log().toStdString();
}

// From the pen to the cursor tool and back on the toolbar: clicks pass, then the pen draws
// again and its drag never reaches the window.
TEST_F(GnomeDesktopOverWindow, ToolsPickedOnTheToolbarSwitchBetweenPassingAndDrawing) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    const auto swatch = redSwatchCentre(session.grabScreen(), toolbarBand);
    ASSERT_TRUE(swatch) << app.log().toStdString();
    const auto toolButton = [&](int index) {
        return *swatch + QPoint(toolCentreX(index) - swatchCentreX(1), 0);
    };
    const qsizetype leftPressesBefore = leftPresses();
    ASSERT_TRUE(session.click(toolButton(0)));
    EXPECT_TRUE(XSession::waitUntil([&] { return clickReaches(target); }, 20s, 200ms))
        << window->log().toStdString() << app.log().toStdString();
    EXPECT_EQ(leftPresses(), leftPressesBefore + 1)
        << "the toolbar's click stayed with the toolbar\n"
        << window->log().toStdString();

    ASSERT_TRUE(session.click(toolButton(1)));
    expectPenStrokeStaysWithTheOverlay(300, app);
}

// Markora reads the screen through GNOME's Screenshot portal: the picture holds the native
// window, which Xwayland alone would read as black.
TEST_F(GnomeDesktopOverWindow, CtrlCOffersTheAnnotatedScreenInPngAndTiff) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    const QRect mark(280, 300, 400, 120);
    ASSERT_TRUE(session.drag(mark.topLeft(), mark.bottomRight()));
    ASSERT_TRUE(eventuallyRed(mark, 200)) << app.log().toStdString();
    ASSERT_TRUE(session.typeKeys({QStringLiteral("-M"), QStringLiteral("ctrl"), QStringLiteral("c"),
                                  QStringLiteral("-m"), QStringLiteral("ctrl")}));
    const auto paste = [&](const QStringList& arguments) {
        QByteArray out;
        return session.run(QStringLiteral("xclip"),
                           QStringList{QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                       QStringLiteral("-o")} +
                               arguments,
                           &out) == 0
                   ? out
                   : QByteArray();
    };
    QByteArray types;
    const auto offered = [&] {
        types = paste({QStringLiteral("-t"), QStringLiteral("TARGETS")});
        return types.contains("image/png") && types.contains("image/tiff");
    };
    // GNOME asks the user once whether Markora may take screenshots: the shell dims the
    // screen around its dialog, whose right-hand button allows it.
    bool answered = false;
    ASSERT_TRUE(XSession::waitUntil(
        [&] {
            if (offered())
                return true;
            if (!answered && qBlue(session.grabScreen().pixel(20, firstOutput.bottom() - 20)) < 120)
                answered = session.click(firstOutput.center() + QPoint(122, 96));
            return false;
        },
        30s, 200ms))
        << types.toStdString() << app.log().toStdString()
        << session.logOf(QStringLiteral("portal-gnome.log")).toStdString()
        << session.logOf(QStringLiteral("portal.log")).toStdString();
    const QImage png =
        QImage::fromData(paste({QStringLiteral("-t"), QStringLiteral("image/png")}), "PNG")
            .convertToFormat(QImage::Format_RGB32);
    // The visible area: the monitor less the strip GNOME's top bar reserves at its top.
    ASSERT_EQ(png.width(), firstOutput.width()) << app.log().toStdString();
    ASSERT_GE(png.height(), firstOutput.height() - 48) << app.log().toStdString();
    const int topStrip = firstOutput.height() - png.height();
    EXPECT_GT(redPixelCount(png, mark.translated(0, -topStrip)), 200)
        << "the mark is in the picture";
    EXPECT_EQ(redPixelCount(png, toolbarBand), 0) << "no toolbar in the picture";
    const QRgb windowColour = qRgb(0x20, 0x60, 0xc0);
    const QRgb clear = png.pixel(mark.bottomLeft() + QPoint(0, 100 - topStrip));
    EXPECT_LE(std::abs(qBlue(clear) - qBlue(windowColour)), 8)
        << "the native window is in the picture";
    EXPECT_LE(std::abs(qGreen(clear) - qGreen(windowColour)), 8);
    const QImage tiff =
        QImage::fromData(paste({QStringLiteral("-t"), QStringLiteral("image/tiff")}), "TIFF")
            .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(tiff, png) << "both types carry the same picture";
}

} // namespace
