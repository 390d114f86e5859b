/*
 * Drives CaptureRequests through fake targets, grabbers and a fake clipboard, and checks what
 * happened through the string log that FakeTargets keeps of each suspend, restore and toast. The
 * grabbers fill the display with one steady colour, so any other colour in a result comes from the
 * composited marks or from a window that should have been away. Grabs finish asynchronously, so
 * tests pump the Qt event loop with waitFor until an expected log entry appears. The fixture swaps
 * the save dialog for a hook that keeps the image and can report a failed write. A closing test
 * covers the whiteboard window's hiding and rendering.
 */
#include "capture/CaptureRequests.h"
#include "FakePlatform.h"
#include "canvas/CanvasView.h"
#include "model/DrawingAction.h"
#include "model/ToolController.h"
#include "platform/ScreenGrabber.h"
#include "whiteboard/WhiteboardWindowController.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>

#include <gtest/gtest.h>

using namespace markora;

namespace {

// Each hook that hides, shows or reports appends to log, so tests compare the exact order of these
// effects; withdrawn lets OurWindowsGrabber paint a different display while our windows are
// suspended.
struct FakeTargets : CaptureTargets {
    QStringList log;
    CanvasView* canvas = nullptr;
    bool whiteboardKey = false;
    std::optional<QImage> whiteboardImage;
    bool withdrawn = false;
    // When unset, visibleArea falls back to the screen's availableGeometry, which is why a save of
    // the visible area comes out at that size unless a test sets this.
    std::optional<QRect> visible;

    QScreen* toolbarScreen() override { return QGuiApplication::primaryScreen(); }
    // A null canvas stands for no overlay yet: copy and ink-only requests then only toast
    // "Activate annotating first".
    CanvasView* canvasForScreen(QScreen*) override { return canvas; }
    QRect visibleArea(QScreen& screen) override {
        return visible.value_or(screen.availableGeometry());
    }
    bool whiteboardIsKey() override { return whiteboardKey; }
    // An empty optional makes a whiteboard copy fail with the "Could not render whiteboard" toast.
    std::optional<QImage> renderWhiteboard() override { return whiteboardImage; }
    void suspendForCapture() override {
        log << "suspend";
        withdrawn = true;
    }
    void restoreAfterCapture() override {
        log << "restore";
        withdrawn = false;
    }
    void suspendToolbar() override { log << "suspendToolbar"; }
    void resumeToolbar() override { log << "resumeToolbar"; }
    // Logged as "toast:message:seconds", so a 1.4-second copy notice reads "toast:Copied to
    // clipboard:1.4".
    void showToast(const QString& message, QScreen*, double seconds) override {
        log << QStringLiteral("toast:%1:%2").arg(message).arg(seconds);
    }
};

// The display shows our marks-free desktop: one steady colour.
struct SteadyGrabber : platform::ScreenGrabber {
    // Colour (10, 20, 30) everywhere, so a test can tell untouched display pixels from mark pixels
    // by value.
    QImage grab(QScreen& screen) override {
        QImage image(screen.geometry().size(), QImage::Format_RGB32);
        image.fill(QColor(10, 20, 30));
        return image;
    }
};

// The display as the targets leave it: while our windows are up, the toolbar shows in the
// top-left corner and the overlay's own picture of a translucent mark near the top.
struct OurWindowsGrabber : platform::ScreenGrabber {
    explicit OurWindowsGrabber(const FakeTargets& targets)
        : targets(targets) {}
    // Held by reference, so the targets must outlive this grabber.
    const FakeTargets& targets;
    QImage grab(QScreen& screen) override {
        QImage image(screen.geometry().size(), QImage::Format_RGB32);
        image.fill(QColor(10, 20, 30));
        // Only while our windows are up do two pixels differ: (5, 5) black for the toolbar and
        // (400, 50) dark red for the overlay's own copy of a mark; either one in a result proves a
        // grab was taken before the withdrawal.
        if (!targets.withdrawn) {
            image.setPixel(5, 5, qRgb(0, 0, 0));
            image.setPixel(400, 50, qRgb(128, 0, 0));
        }
        return image;
    }
};

class CaptureRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Replaces the real dialog: logs "panel", keeps the image, reports a failure before
        // completion when failWrite is set, then completes, so the log shows when the dialog
        // closed relative to restore.
        requests.presentSavePanel = [this](const QImage& image, std::function<void()> completion,
                                           std::function<void(const QString&)> onWriteFailed) {
            targets.log << "panel";
            saved = image;
            if (failWrite)
                onWriteFailed(QStringLiteral("/nowhere.png"));
            completion();
        };
    }

    // Polls in 10 ms slices for at most 5 seconds and returns quietly on timeout, leaving the
    // following expectations to report what was missing.
    void waitFor(const QString& entry) {
        QElapsedTimer timer;
        timer.start();
        while (!targets.log.contains(entry) && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Declaration order is initialization order: center comes before tools, and targets, grabber
    // and clipboard come before requests, which is built from references to them.
    NotificationCenter center;
    ToolController tools{center};
    FakeTargets targets;
    SteadyGrabber grabber;
    markora::testing::FakeClipboardOwner clipboard;
    CaptureRequests requests{targets, grabber, clipboard};
    QImage saved;
    bool failWrite = false;
};

} // namespace

TEST_F(CaptureRequestsTest, CopyBeforeAnyOverlayAsksToActivateFirst) {
    // No canvas is set, so nothing is suspended or grabbed: the log holds just the toast.
    requests.copyImage(CaptureArea::visible);
    EXPECT_EQ(targets.log, QStringList{"toast:Activate annotating first:1.4"});
}

TEST_F(CaptureRequestsTest, CopyGrabsWithoutOurWindowsAndPutsTheMarksOnTheClipboard) {
    CanvasView canvas(tools, center, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    canvas.resize(screen.size());
    // An 8-wide red line from x 100 to 300 at y 100 in the canvas's coordinates.
    DrawingAction::add(
        Annotation::make(Tool::line, QColor(255, 0, 0), 8, {QPointF(100, 100), QPointF(300, 100)}))
        .apply(canvas.store(), canvas.undoManager());
    targets.canvas = &canvas;

    requests.copyImage(CaptureArea::fullScreen);
    waitFor("toast:Copied to clipboard:1.4");
    // The toast comes only after restore, once our windows are back.
    EXPECT_EQ(targets.log, (QStringList{"suspend", "restore", "toast:Copied to clipboard:1.4"}));
    ASSERT_TRUE(clipboard.offered);
    const QImage pasted = QImage::fromData(clipboard.offered->data("image/png"));
    ASSERT_EQ(pasted.size(), screen.size());
    // A mark at y 100 appears at row height - 100 of the picture: on a 1080-high screen, row 980,
    // so the mark's y counts up from the bottom.
    EXPECT_EQ(pasted.pixel(200, screen.height() - 100), qRgb(255, 0, 0));
    // Row 20 is far from the line and keeps the grab's steady colour.
    EXPECT_EQ(pasted.pixel(200, 20), qRgb(10, 20, 30));
}

TEST_F(CaptureRequestsTest, InkOnlyIsTheMarksAloneOnATransparentPictureOfTheDisplay) {
    requests.captureInkOnly(CaptureDestination::clipboard);
    EXPECT_EQ(targets.log, QStringList{"toast:Activate annotating first:1.4"});
    targets.log.clear();

    CanvasView canvas(tools, center, nullptr);
    QScreen* display = QGuiApplication::primaryScreen();
    const QRect screen = display->geometry();
    canvas.resize(screen.size());
    DrawingAction::add(Annotation::make(Tool::line, QColor(0, 128, 255), 8,
                                        {QPointF(100, 100), QPointF(300, 100)}))
        .apply(canvas.store(), canvas.undoManager());
    targets.canvas = &canvas;

    requests.captureInkOnly(CaptureDestination::clipboard);
    // Ink-only needs no grab, so neither suspend nor restore is logged.
    EXPECT_EQ(targets.log, QStringList{"toast:Copied to clipboard:1.4"})
        << "no grab, nothing hidden";
    ASSERT_TRUE(clipboard.offered);
    const QImage pasted = QImage::fromData(clipboard.offered->data("image/png"), "PNG")
                              .convertToFormat(QImage::Format_ARGB32);
    // The picture is sized in device pixels: screen size times the device pixel ratio.
    ASSERT_EQ(pasted.size(), screen.size() * display->devicePixelRatio());
    EXPECT_EQ(pasted.pixel(200, screen.height() - 100), qRgba(0, 128, 255, 255));
    EXPECT_EQ(qAlpha(pasted.pixel(200, 20)), 0);
    // Ten above the line's centre row, outside the 8-wide stroke's 4-each-side reach, so
    // transparent.
    EXPECT_EQ(qAlpha(pasted.pixel(200, screen.height() - 110)), 0);

    // The save destination goes through presentSavePanel, whose hook stores the image in saved.
    requests.captureInkOnly(CaptureDestination::save);
    EXPECT_EQ(saved.pixel(200, screen.height() - 100), qRgba(0, 128, 255, 255));
    // The toolbar's corner is transparent too, since nothing of the display is included.
    EXPECT_EQ(qAlpha(saved.pixel(5, 5)), 0);
    EXPECT_TRUE(targets.log.contains("panel"));
}

TEST_F(CaptureRequestsTest, SaveKeepsOurWindowsAwayWhileTheDialogIsOpenAndReportsAFailedWrite) {
    CanvasView canvas(tools, center, nullptr);
    canvas.resize(QGuiApplication::primaryScreen()->geometry().size());
    targets.canvas = &canvas;
    failWrite = true;
    requests.saveImage(CaptureArea::visible);
    waitFor("restore");
    waitFor("toast:Could not save image:1.4");
    // The dialog opens while our windows are away, restore follows its completion, and the failure
    // toast comes last once they are back.
    EXPECT_EQ(targets.log, (QStringList{"suspend", "panel", "restore",
                                        "toast:Could not save image:1.4"}))
        << "away from the grab until the dialog closes, the message once they are back";
    EXPECT_EQ(saved.size(), QGuiApplication::primaryScreen()->availableGeometry().size());
}

TEST_F(CaptureRequestsTest, TheVisibleAreaIsTheOneWithoutDocks) {
    CanvasView canvas(tools, center, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    canvas.resize(screen.size());
    targets.canvas = &canvas;
    // 40 rows shorter at the bottom, as a dock would leave it.
    targets.visible = screen.adjusted(0, 0, 0, -40);
    requests.saveImage(CaptureArea::visible);
    waitFor("restore");
    EXPECT_EQ(saved.size(), targets.visible->size());
}

// Two Ctrl+C in quick succession: our windows leave once and come back once, after the
// last grab; neither picture shows the toolbar or the overlay's own copy of the marks.
TEST_F(CaptureRequestsTest, OverlappingCapturesWithdrawOurWindowsOnceAndNeverGrabThem) {
    // This grabber's display shows our windows' pixels whenever they are not withdrawn, so any
    // early grab would leave them in a picture.
    OurWindowsGrabber display(targets);
    CaptureRequests overlapping{targets, display, clipboard};
    CanvasView canvas(tools, center, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    canvas.resize(screen.size());
    DrawingAction::add(
        Annotation::make(Tool::line, QColor(255, 0, 0), 8, {QPointF(100, 100), QPointF(300, 100)}))
        .apply(canvas.store(), canvas.undoManager());
    targets.canvas = &canvas;

    std::vector<QImage> pictures;
    overlapping.presentSavePanel = [&](const QImage& image, std::function<void()> completion,
                                       std::function<void(const QString&)>) {
        pictures.push_back(image);
        completion();
    };
    // Three requests are issued before any event is processed, so their grabs overlap.
    overlapping.saveImage(CaptureArea::fullScreen);
    overlapping.copyImage(CaptureArea::fullScreen);
    overlapping.saveImage(CaptureArea::fullScreen);
    QElapsedTimer timer;
    timer.start();
    // Waits until both saved pictures arrived and withdrawalHolds() reports 0, with a 5-second
    // limit.
    while ((pictures.size() < 2 || overlapping.withdrawalHolds() > 0) && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    // One suspend and one restore, although three requests overlapped.
    EXPECT_EQ(targets.log.count("suspend"), 1) << targets.log.join(' ').toStdString();
    EXPECT_EQ(targets.log.count("restore"), 1);
    EXPECT_EQ(targets.log.last(), "toast:Copied to clipboard:1.4") << "once everything is back";
    ASSERT_TRUE(clipboard.offered);
    const QImage copied = QImage::fromData(clipboard.offered->data("image/png"));
    ASSERT_EQ(pictures.size(), 2u);
    // The copied picture joins the two saved ones so the same three pixel checks run on all of
    // them.
    pictures.push_back(copied.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    for (const QImage& picture : pictures) {
        ASSERT_EQ(picture.size(), screen.size());
        EXPECT_EQ(picture.pixel(5, 5), qRgb(10, 20, 30)) << "no toolbar";
        EXPECT_EQ(picture.pixel(400, 50), qRgb(10, 20, 30)) << "no overlay under the marks";
        EXPECT_EQ(picture.pixel(200, screen.height() - 100), qRgb(255, 0, 0)) << "the mark";
    }
}

namespace {
// A desktop whose way of capturing has refused, or which has none.
struct RefusingGrabber : platform::ScreenGrabber {
    // Returned from access() to make the requests take the refused or impossible path.
    platform::ScreenAccess answer;
    explicit RefusingGrabber(platform::ScreenAccess access)
        : answer(access) {}
    QImage grab(QScreen&) override { return {}; }
    std::optional<platform::ScreenAccess> access() override { return answer; }
};
} // namespace

TEST_F(CaptureRequestsTest, ARefusedOrImpossibleCaptureSaysWhatToDo) {
    CanvasView canvas(tools, center, nullptr);
    canvas.resize(QGuiApplication::primaryScreen()->geometry().size());
    targets.canvas = &canvas;

    RefusingGrabber none(platform::ScreenAccess::unavailable);
    CaptureRequests impossible{targets, none, clipboard};
    impossible.copyImage(CaptureArea::visible);
    // With no means of capture at all, the 3-second toast is the only entry: no suspend.
    EXPECT_EQ(targets.log,
              QStringList{"toast:This desktop offers no way to capture the screen:3"})
        << "nothing to try: our windows stay";

    targets.log.clear();
    RefusingGrabber denied(platform::ScreenAccess::denied);
    CaptureRequests refused{targets, denied, clipboard};
    refused.copyImage(CaptureArea::visible);
    waitFor("restore");
    waitFor("toast:Allow screenshots for Markora in your desktop's settings:3");
    // A denied capture is still attempted, so suspend and restore surround it, and the toast
    // follows.
    EXPECT_EQ(targets.log,
              (QStringList{"suspend", "restore",
                           "toast:Allow screenshots for Markora in your desktop's settings:3"}));
}

TEST_F(CaptureRequestsTest, TheKeyWhiteboardIsCopiedOrSavedInsteadOfTheScreen) {
    targets.whiteboardKey = true;
    requests.copyImage(CaptureArea::fullScreen);
    // With the whiteboard as key window and no render, the screen is not used: just the failure
    // toast.
    EXPECT_EQ(targets.log, QStringList{"toast:Could not render whiteboard:1.4"});

    targets.log.clear();
    QImage board(20, 10, QImage::Format_ARGB32);
    board.fill(Qt::white);
    targets.whiteboardImage = board;
    requests.copyImage(CaptureArea::visible);
    EXPECT_EQ(targets.log, QStringList{"toast:Copied to clipboard:1.4"});

    targets.log.clear();
    requests.saveImage(CaptureArea::visible);
    // For the whiteboard only the toolbar is suspended around the dialog; the overlay's suspend
    // and restore are not logged.
    EXPECT_EQ(targets.log, (QStringList{"suspendToolbar", "panel", "resumeToolbar"}))
        << "the overlay is not touched for the whiteboard";
    EXPECT_EQ(saved, board);
}

TEST(Whiteboard, CloseHidesKeepsTheDrawingAndRendersAtThePixelRatio) {
    NotificationCenter center;
    ToolController tools(center);
    WhiteboardWindowController whiteboard(tools, center, nullptr);
    int hides = 0;
    whiteboard.onHide = [&] { ++hides; };

    // Showing the whiteboard switches the tool from the cursor to this last drawing tool.
    tools.setLastDrawingTool(Tool::highlighter);
    whiteboard.showWhiteboard();
    EXPECT_TRUE(whiteboard.isVisible());
    EXPECT_EQ(tools.tool(), Tool::highlighter) << "the cursor gives way to the last drawing tool";

    whiteboard.window()->resize(400, 300);
    DrawingAction::add(
        Annotation::make(Tool::line, QColor(0, 0, 255), 4, {QPointF(10, 150), QPointF(390, 150)}))
        .apply(whiteboard.canvas()->store(), whiteboard.canvas()->undoManager());
    // Closing hides the window, calls onHide once and keeps the drawing, as the checks after the
    // reopen show.
    whiteboard.window()->close();
    EXPECT_FALSE(whiteboard.isVisible());
    EXPECT_EQ(hides, 1);

    whiteboard.showWhiteboard();
    EXPECT_EQ(whiteboard.canvas()->store().annotations().size(), 1u);
    const auto image = whiteboard.render();
    ASSERT_TRUE(image);
    const qreal ratio = whiteboard.window()->devicePixelRatioF();
    // The render is the window size times devicePixelRatioF, truncated: at ratio 1.5 a 400 × 300
    // window gives 600 × 450.
    EXPECT_EQ(image->size(), (QSize(int(400 * ratio), int(300 * ratio))));
    EXPECT_EQ(image->pixel(5, 5), qRgb(255, 255, 255));
    // The line lies halfway up the 300-high window, so its row is the same counted from the top or
    // the bottom.
    EXPECT_EQ(image->pixel(int(200 * ratio), int(150 * ratio)), qRgb(0, 0, 255));
}
