// The real KWin, headless, with Markora native through layer shell and an X11 window of
// ours underneath through KWin's Xwayland: the scenarios every Wayland desktop shares, and
// what only KWin shows (the toolbar's place on wide outputs, the toggle bound through the
// shortcut portal, the clipboard).
#include "DesktopScenarios.h"
#include "DesktopTest.h"
#include "OverlayScreen.h"
#include "ToolbarLayout.h"
#include "WaylandSession.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#ifndef MARKORA_TEST_WINDOW
#error "MARKORA_TEST_WINDOW must name the test window program"
#endif

using namespace markora::testing;
using namespace std::chrono_literals;

namespace {

class KWin : public Desktop {
public:
    QString name() const override { return QStringLiteral("KWin"); }
    WaylandSession::Options sessionOptions() const override {
        WaylandSession::Options options;
        options.compositor = Compositor::kwin;
        return options;
    }
    // A user whose desktop has allowed Markora's screenshots once (no onboarding opens under
    // the overlay, in the pen's way) and who has been told how the toggle is bound (the
    // message no longer covers the toolbar at start).
    QByteArrayList rememberedSettings() const override {
        return {"MK.capture.portalScreenshotAllowed=true",
                "MK.settings.hasExplainedDesktopShortcut=true"};
    }
    ChildProcess& launchWindowUnderneath(WaylandSession& session) const override {
        return launchXwaylandTestWindow(session, QStringLiteral(MARKORA_TEST_WINDOW));
    }
    bool runsNatively() const override { return true; }
};

// Outputs wide enough for the whole toolbar.
class KWinOnWideOutputs : public KWin {
public:
    WaylandSession::Options sessionOptions() const override {
        WaylandSession::Options options = KWin::sessionOptions();
        options.outputs = wideOutputs;
        return options;
    }
};

const KWin kwin;
const KWinOnWideOutputs kwinOnWideOutputs;

INSTANTIATE_TEST_SUITE_P(KWin, DesktopScenarios, ::testing::Values(&kwin), howMarkoraRuns);

class KdeDesktop : public DesktopTest {
protected:
    KdeDesktop()
        : DesktopTest(kwin) {}
};

class KdeDesktopOnWideOutputs : public DesktopTest {
protected:
    KdeDesktopOnWideOutputs()
        : DesktopTest(kwinOnWideOutputs) {}
};

TEST_F(KdeDesktopOnWideOutputs, TheToolbarSitsAtTheTopCentreOfItsOutput) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    const QImage screen = session.grabScreen();
    // The desktop's own colour where nothing of ours ever is: the top of the second output.
    const QRgb background = screen.pixel(wideOutputs[1].right() - 10, 10);
    const auto offCentre = toolbarOffCentre(screen, toolbarBand, wideOutputs[0], background);
    ASSERT_TRUE(offCentre) << app.log().toStdString();
    EXPECT_LE(std::abs(*offCentre), 4) << app.log().toStdString();
}

// The toggle shortcut is registered with the desktop through its shortcut portal: the
// desktop's own key handling reaches Markora.
TEST_F(KdeDesktop, CtrlShiftABoundThroughThePortalSwitchesAnnotatingOff) {
    // No press on the overlay first: nothing of ours has the keyboard, so only the desktop
    // can pass the key on.
    ChildProcess& app = startMarkora(QStringLiteral("pen"));

    ASSERT_TRUE(
        session.typeKeys({QStringLiteral("-M"), QStringLiteral("ctrl"), QStringLiteral("-M"),
                          QStringLiteral("shift"), QStringLiteral("a"), QStringLiteral("-m"),
                          QStringLiteral("shift"), QStringLiteral("-m"), QStringLiteral("ctrl")}));
    EXPECT_TRUE(XSession::waitUntil([&] { return redIn(toolbarBand) == 0; }, 20s, 100ms))
        << "toolbar hidden\n"
        << app.log().toStdString();
}

// KWin takes a selection only from the client that has the keyboard: a copy must be offered
// by a surface of ours that holds it, whichever tool is in use.
class KdeClipboard : public KdeDesktop {
protected:
    void SetUp() override {
        KdeDesktop::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Markora's capture goes through the desktop portal to KWin's screenshots.
        const QString compositing = session.kwinCompositingType();
        if (compositing == QStringLiteral("qpainter"))
            GTEST_SKIP() << "KWin composites without OpenGL on this machine (no GPU render "
                            "node), and then takes no screenshots for the portal";
    }

    QByteArray paste(const QStringList& arguments) {
        QByteArray out;
        if (session.run(QStringLiteral("wl-paste"), arguments, &out) != 0)
            return {};
        return out;
    }

    // Waits until the clipboard offers the picture in both types; its PNG, or a null image.
    QImage offeredPicture(ChildProcess& app) {
        QByteArray types;
        EXPECT_TRUE(XSession::waitUntil(
            [&] {
                types = paste({QStringLiteral("--list-types")});
                return types.contains("image/png") && types.contains("image/tiff");
            },
            20s, 200ms))
            << types.toStdString() << app.log().toStdString()
            << session.logOf(QStringLiteral("portal-kde.log")).toStdString()
            << session.logOf(QStringLiteral("portal.log")).toStdString();
        return QImage::fromData(paste({QStringLiteral("-t"), QStringLiteral("image/png")}), "PNG")
            .convertToFormat(QImage::Format_RGB32);
    }

    const QRect mark = QRect(280, 300, 400, 120);
};

TEST_F(KdeClipboard, CtrlCWithThePenOffersTheAnnotatedOutput) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    ASSERT_TRUE(session.drag(mark.topLeft(), mark.bottomRight()));
    ASSERT_TRUE(eventuallyRed(mark, 200)) << app.log().toStdString();
    ASSERT_TRUE(session.typeKeys({QStringLiteral("-M"), QStringLiteral("ctrl"), QStringLiteral("c"),
                                  QStringLiteral("-m"), QStringLiteral("ctrl")}));
    const QImage png = offeredPicture(app);
    ASSERT_EQ(png.size(), firstOutput.size()) << app.log().toStdString();
    EXPECT_GT(redPixelCount(png, mark), 200) << "the mark is in the picture";
    EXPECT_EQ(redPixelCount(png, toolbarBand), 0) << "no toolbar in the picture";
    const QImage tiff =
        QImage::fromData(paste({QStringLiteral("-t"), QStringLiteral("image/tiff")}), "TIFF")
            .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(tiff, png) << "both types carry the same picture";
}

TEST_F(KdeClipboard, CopyCommandWithTheCursorToolOffersTheAnnotatedOutput) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    ASSERT_TRUE(session.drag(mark.topLeft(), mark.bottomRight()));
    ASSERT_TRUE(eventuallyRed(mark, 200)) << app.log().toStdString();
    QByteArray said;
    ASSERT_EQ(
        session.runMarkora(
            {QStringLiteral("--on"), QStringLiteral("--tool"), QStringLiteral("cursor")}, &said),
        0)
        << said.toStdString();
    ASSERT_EQ(session.runMarkora({QStringLiteral("--copy")}, &said), 0) << said.toStdString();
    const QImage png = offeredPicture(app);
    ASSERT_EQ(png.size(), firstOutput.size()) << app.log().toStdString();
    EXPECT_GT(redPixelCount(png, mark), 200) << "the mark is in the picture";
}

} // namespace
