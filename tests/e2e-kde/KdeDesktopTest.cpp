// The sway suite's scenarios on KDE Plasma's compositor: the real KWin, headless, with
// Markora native through layer shell and an X11 window of ours underneath through KWin's
// Xwayland.
#include "OverlayScreen.h"
#include "ToolbarLayout.h"
#include "WaylandDesktopTest.h"
#include "WaylandSession.h"
#include "XSession.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#ifndef MARKORA_TEST_WINDOW
#error "MARKORA_TEST_WINDOW must name the test window program"
#endif

using namespace markora::testing;
using namespace std::chrono_literals;

namespace {

class KdeDesktop : public WaylandDesktopTest {
protected:
    void SetUp() override {
        WaylandSession::Options options = sessionOptions();
        options.compositor = Compositor::kwin;
        if (!session.start(options) && session.compositorUnavailable())
            GTEST_SKIP() << "KWin cannot run on this machine: " << session.error().toStdString();
        ASSERT_TRUE(session.error().isEmpty()) << session.error().toStdString();
        // A user whose desktop has allowed Markora's screenshots once: no onboarding opens
        // (it would lie under the overlay, out of the pen's way).
        remember("MK.capture.portalScreenshotAllowed=true");
    }

    virtual WaylandSession::Options sessionOptions() const { return {}; }

    void remember(const QByteArray& setting) {
        const QString folder = session.environment().at(QStringLiteral("XDG_CONFIG_HOME")) +
                               QStringLiteral("/Markora");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/Markora.conf"));
        const bool first = !file.exists();
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write((first ? QByteArray("[General]\n") : QByteArray()) + setting + '\n');
    }

    // A user who has been told once how the toggle is bound: the message no longer covers
    // the toolbar at start.
    void haveBeenToldHowToBindTheToggle() {
        remember("MK.settings.hasExplainedDesktopShortcut=true");
    }
};

TEST_F(KdeDesktop, PenDrawsOnBothOutputs) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    EXPECT_EQ(redIn(belowToolbar(firstOutput)), 0);
    ASSERT_TRUE(strokeAcross(firstOutput));
    EXPECT_TRUE(eventuallyRed(belowToolbar(firstOutput), 200)) << app.log().toStdString();
    ASSERT_TRUE(strokeAcross(secondOutput));
    EXPECT_TRUE(eventuallyRed(belowToolbar(secondOutput), 200)) << app.log().toStdString();
    EXPECT_FALSE(app.log().contains(QStringLiteral("Xwayland"))) << "native, through layer shell\n"
                                                                 << app.log().toStdString();
}

class KdeDesktopOnWideOutputs : public KdeDesktop {
protected:
    WaylandSession::Options sessionOptions() const override {
        WaylandSession::Options wide;
        wide.outputs = wideOutputs;
        return wide;
    }
};

TEST_F(KdeDesktopOnWideOutputs, TheToolbarSitsAtTheTopCentreOfItsOutput) {
    haveBeenToldHowToBindTheToggle();
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    const QImage screen = session.grabScreen();
    // The desktop's own colour where nothing of ours ever is: the top of the second output.
    const QRgb desktop = screen.pixel(wideOutputs[1].right() - 10, 10);
    const auto offCentre = toolbarOffCentre(screen, toolbarBand, wideOutputs[0], desktop);
    ASSERT_TRUE(offCentre) << app.log().toStdString();
    EXPECT_LE(std::abs(*offCentre), 4) << app.log().toStdString();
}

// KWin has no binding for the command unless the user makes one: a second invocation
// switches annotating off and on again.
TEST_F(KdeDesktop, TheToggleCommandSwitchesAnnotatingOffAndOnAgain) {
    haveBeenToldHowToBindTheToggle();
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    const QRect drawingArea = belowToolbar(secondOutput);
    ASSERT_TRUE(strokeAcross(secondOutput));
    ASSERT_TRUE(eventuallyRed(drawingArea, 200)) << app.log().toStdString();

    ASSERT_NO_FATAL_FAILURE(expectToggleSwitchesOffAndOnAgain(app, drawingArea));
    ASSERT_TRUE(strokeAcross(secondOutput));
    EXPECT_TRUE(eventuallyRed(drawingArea, 200)) << app.log().toStdString();
}

// The toggle shortcut is registered with the desktop through its shortcut portal: the
// desktop's own key handling reaches Markora.
TEST_F(KdeDesktop, CtrlShiftABoundThroughThePortalSwitchesAnnotatingOff) {
    haveBeenToldHowToBindTheToggle();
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

// The client underneath is an X11 window through KWin's Xwayland: it reports the presses
// it receives.
class KdeDesktopOverWindow : public KdeDesktop {
protected:
    void SetUp() override {
        KdeDesktop::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window = &session.launch(QStringLiteral(MARKORA_TEST_WINDOW),
                                 {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("960"),
                                  QStringLiteral("720")},
                                 QStringLiteral("window.log"));
        ASSERT_TRUE(XSession::waitUntil(
            [&] { return window->log().contains(QStringLiteral("mapped")); }, 20s))
            << window->log().toStdString();
        ASSERT_TRUE(XSession::waitUntil(
            [&] {
                session.click(target);
                return presses() > 0;
            },
            20s, 500ms))
            << window->log().toStdString();
    }

    qsizetype presses() const { return window->log().count(QStringLiteral("press")); }

    const QPoint target = firstOutput.center() + QPoint(0, 150);
    ChildProcess* window = nullptr;
};

TEST_F(KdeDesktopOverWindow, PenDragNeverReachesTheWindowUnderneath) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    // KWin may show the toolbar before the overlay panels: a stroke drawn on the second
    // output, where no window lies, is the sign they take presses.
    ASSERT_TRUE(XSession::waitUntil(
        [&] { return strokeAcross(secondOutput) && redIn(belowToolbar(secondOutput)) > 200; }, 20s,
        500ms))
        << app.log().toStdString();
    const qsizetype pressesBefore = presses();
    ASSERT_TRUE(strokeAcross(firstOutput));
    EXPECT_TRUE(eventuallyRed(belowToolbar(firstOutput), 200)) << app.log().toStdString();
    // The stroke showing is the sign its presses are over: none reached the window.
    EXPECT_EQ(presses(), pressesBefore) << window->log().toStdString();
}

TEST_F(KdeDesktopOverWindow, CursorToolClickReachesTheWindowUnderneath) {
    const qsizetype pressesBefore = presses();
    ChildProcess& app = startMarkora(QStringLiteral("cursor"));
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            session.click(target);
            return presses() > pressesBefore;
        },
        20s, 500ms))
        << window->log().toStdString() << app.log().toStdString();
}

TEST_F(KdeDesktopOverWindow, CursorToolPassesRightAndMiddleClicksAndTheWheel) {
    ChildProcess& app = startMarkora(QStringLiteral("cursor"));
    expectOtherButtonsAndTheWheelReach(*window, target);
    EXPECT_TRUE(app.isRunning()) << app.log().toStdString();
}

// KWin gives the keyboard to the window a passed press reaches, so Markora no longer sees
// Space and its pass-through ends: one press per hold. Each button gets a hold of its own.
TEST_F(KdeDesktopOverWindow, HeldSpacePassesRightAndMiddleClicksAndTheWheel) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    for (const OtherInput& input : otherButtonsAndTheWheel(target)) {
        // A stroke gives the overlay the keyboard, as a user's drag does.
        ASSERT_TRUE(strokeUntilDrawn(firstOutput)) << input.what << app.log().toStdString();
        ASSERT_TRUE(session.holdKey(QStringLiteral("space")));
        expectReaches(input, *window);
        ASSERT_TRUE(session.releaseKey(QStringLiteral("space")));
    }
    EXPECT_TRUE(app.isRunning()) << app.log().toStdString();
}

TEST_F(KdeDesktopOverWindow, HeldSpaceLetsAClickThroughUntilReleased) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    // A stroke gives the overlay the keyboard, as a user's first drag does.
    ASSERT_TRUE(strokeUntilDrawn(firstOutput)) << app.log().toStdString();
    const qsizetype pressesBefore = presses();
    ASSERT_TRUE(session.holdKey(QStringLiteral("space")));
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            session.click(target);
            return presses() > pressesBefore;
        },
        20s, 500ms))
        << window->log().toStdString() << app.log().toStdString();

    ASSERT_TRUE(session.releaseKey(QStringLiteral("space")));
    // Once the pen draws again, its presses stay with the overlay.
    const int before = redIn(belowToolbar(firstOutput));
    const QPoint c = firstOutput.center() + QPoint(0, -150);
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            session.drag(c + QPoint(-200, 0), c + QPoint(200, 20));
            return redIn(belowToolbar(firstOutput)) > before + 100;
        },
        20s, 500ms))
        << app.log().toStdString();
    const qsizetype pressesAfterRelease = presses();
    const int drawn = redIn(belowToolbar(firstOutput));
    ASSERT_TRUE(session.drag(c + QPoint(-200, 60), c + QPoint(200, 80)));
    EXPECT_TRUE(eventuallyRed(belowToolbar(firstOutput), drawn + 100));
    EXPECT_EQ(presses(), pressesAfterRelease) << window->log().toStdString();
}

} // namespace

namespace {

// KWin takes a selection only from the client that has the keyboard: a copy must be offered
// by a surface of ours that holds it, whichever tool is in use.
class KdeClipboard : public KdeDesktop {
protected:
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
    haveBeenToldHowToBindTheToggle();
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
    haveBeenToldHowToBindTheToggle();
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
