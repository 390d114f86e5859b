#include "capture/CaptureCompositor.h"
#include "capture/DisplayGrab.h"
#include "platform/ScreenGrabber.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QWindow>

#include <gtest/gtest.h>

using namespace markora;

namespace {

QImage checkerGrab(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(40, 40, 40));
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height() / 2, QColor(200, 200, 200));
    return image;
}

Annotation redLine(QPointF from, QPointF to) {
    return Annotation::make(Tool::line, QColor(255, 0, 0), 4, {from, to});
}

bool isRed(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

} // namespace

TEST(CaptureCompositing, MarksLandAtTheirOnScreenPositionInsideTheCrop) {
    // A 400 × 300 display whose visible area leaves out a 20-point strip at the top.
    const QRect frame(0, 0, 400, 300);
    const QRect visible(0, 20, 400, 280);
    const auto plan = planCapture(frame, visible, {400, 300}, CaptureArea::visible);
    ASSERT_TRUE(plan);
    // A horizontal line 100 points above the bottom: y-down 200 on screen, 180 in the crop.
    const std::vector marks{redLine({50, 100}, {350, 100})};
    const auto image = compositeCapture(checkerGrab({400, 300}), *plan, marks, 300);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(400, 280));
    EXPECT_TRUE(isRed(image->pixel(200, 180)));
    EXPECT_FALSE(isRed(image->pixel(200, 200)));
    // The grab's light quadrant starts 20 pixels higher in the cropped image.
    EXPECT_EQ(qRed(image->pixel(10, 0)), 200);
    EXPECT_EQ(qRed(image->pixel(10, 140)), 40);
}

TEST(CaptureCompositing, AGrabTwiceTheFrameDoublesPositionsAndWidths) {
    const QRect frame(0, 0, 400, 300);
    const auto plan = planCapture(frame, frame, {800, 600}, CaptureArea::fullScreen);
    ASSERT_TRUE(plan);
    const std::vector marks{redLine({50, 100}, {350, 100})};
    const auto image = compositeCapture(checkerGrab({800, 600}), *plan, marks, 300);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(800, 600));
    // 4-point line → 8 pixels thick around y-down 400.
    EXPECT_TRUE(isRed(image->pixel(400, 397)));
    EXPECT_TRUE(isRed(image->pixel(400, 402)));
    EXPECT_FALSE(isRed(image->pixel(400, 407)));
    EXPECT_TRUE(isRed(image->pixel(680, 400)));
}

TEST(WhiteboardRender, MarksOnWhiteAtTheWindowsPixelRatio) {
    const std::vector marks{redLine({10, 10}, {90, 10})};
    const auto image = renderOnWhite({100, 50}, 2, marks);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(200, 100));
    EXPECT_EQ(image->pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_TRUE(isRed(image->pixel(100, 80)));
    EXPECT_FALSE(renderOnWhite({0, 50}, 2, marks));
}

namespace {
// Plays back a sequence of pictures, one per grab; the last one repeats.
struct ScriptedGrabber : platform::ScreenGrabber {
    std::vector<QImage> pictures;
    std::size_t next = 0;
    QImage grab(QScreen&) override {
        const QImage& picture = pictures[std::min(next, pictures.size() - 1)];
        ++next;
        return picture;
    }
};

QImage solid(QColor color) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

std::optional<QImage> runGrab(ScriptedGrabber& grabber, QStringList& log) {
    std::optional<QImage> result;
    bool done = false;
    auto* grab = new DisplayGrab(
        QGuiApplication::primaryScreen(), grabber,
        {[&] { log << "withdraw"; }, [&] { log << "restore"; }},
        [&](std::optional<QImage> image) {
            log << "done";
            result = std::move(image);
            done = true;
        },
        DisplayGrab::Timing{1, 30, 2000});
    grab->start();
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return result;
}
} // namespace

TEST(DisplayGrab, WaitsUntilOurWindowsAreGoneAndTheDisplayIsSteady) {
    ScriptedGrabber grabber;
    const QImage ours = solid(Qt::red);
    const QImage fading = solid(Qt::darkRed);
    const QImage desktop = solid(Qt::blue);
    grabber.pictures = {ours, ours, ours, fading, desktop, desktop};
    QStringList log;
    const auto image = runGrab(grabber, log);
    ASSERT_TRUE(image);
    EXPECT_EQ(*image, desktop) << "neither our windows nor a fade frame may be in the grab";
    EXPECT_EQ(log, (QStringList{"withdraw", "done", "restore"}));
}

TEST(DisplayGrab, AFadeFrameSeenOnTwoPollsIsNotTheResult) {
    ScriptedGrabber grabber;
    const QImage ours = solid(Qt::red);
    const QImage fading = solid(Qt::darkRed);
    const QImage desktop = solid(Qt::blue);
    grabber.pictures = {ours, fading, fading, desktop};
    QStringList log;
    const auto image = runGrab(grabber, log);
    ASSERT_TRUE(image);
    EXPECT_EQ(*image, desktop);
}

TEST(DisplayGrab, AcceptsASteadyPictureWhenNothingOfOursWasShowing) {
    ScriptedGrabber grabber;
    grabber.pictures = {solid(Qt::blue)};
    QStringList log;
    const auto image = runGrab(grabber, log);
    ASSERT_TRUE(image);
    EXPECT_EQ(*image, solid(Qt::blue));
    EXPECT_EQ(log, (QStringList{"withdraw", "done", "restore"}));
}

namespace {
// Each read is a screenshot of the desktop's own, answered later; it shows whether our
// windows were still up when it was taken.
struct PortalLikeGrabber : platform::ScreenGrabber {
    QStringList& log;
    bool withdrawn = false;
    explicit PortalLikeGrabber(QStringList& journal)
        : log(journal) {}
    QImage grab(QScreen&) override { return {}; }
    bool readsCheaply() const override { return false; }
    void grabLater(QScreen&, Completion completion) override {
        log << (withdrawn ? "read without ours" : "read with ours");
        QTimer::singleShot(20, [completion] { completion(solid(Qt::blue)); });
    }
};
} // namespace

TEST(DisplayGrab, AGrabberThatCannotReadCheaplyReadsOnceAfterOurWindowsAreGone) {
    QStringList log;
    PortalLikeGrabber grabber(log);
    std::optional<QImage> result;
    bool done = false;
    auto* grab = new DisplayGrab(
        QGuiApplication::primaryScreen(), grabber,
        {[&] {
             log << "withdraw";
             grabber.withdrawn = true;
         },
         [&] { log << "restore"; }},
        [&](std::optional<QImage> image) {
            log << "done";
            result = std::move(image);
            done = true;
        },
        DisplayGrab::Timing{1, 30, 2000, 40, 10});
    grab->start();
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, solid(Qt::blue));
    EXPECT_EQ(log, (QStringList{"withdraw", "read without ours", "done", "restore"}));
}

namespace {
// Stands for the platform's report of what was drawn after our windows went.
struct ScriptedWatch : platform::WithdrawalWatch {
    QList<QWindow*> followed;
    std::function<void()> drawnOver;
    bool clear = false;
    int newDrawingRequired = 0;
    void follow(const QList<QWindow*>& withdrawn, std::function<void()> handler) override {
        followed = withdrawn;
        drawnOver = std::move(handler);
    }
    bool allClear() const override { return clear; }
    void requireNewDrawing() override {
        ++newDrawingRequired;
        clear = false;
    }
};

struct WatchingGrabber : ScriptedGrabber {
    ScriptedWatch* watch = nullptr;
    QImage areaBefore;
    std::unique_ptr<platform::WithdrawalWatch> watchWithdrawal(const QList<QWindow*>&) override {
        auto made = std::make_unique<ScriptedWatch>();
        watch = made.get();
        return made;
    }
    QImage grabArea(QScreen&, const QRect&) override { return areaBefore; }
};

bool waitUntil(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}
} // namespace

// A compositor may still put out a frame painted from our windows' old content after they
// went: the grab waits for the display to be drawn again where they were, and refuses a
// picture whose withdrawn area still looks as before.
TEST(DisplayGrab, WaitsForTheDisplayToBeDrawnAgainWhereOurWindowsWere) {
    QWindow toolbar;
    toolbar.setGeometry(QGuiApplication::primaryScreen()->geometry().topLeft().x(),
                        QGuiApplication::primaryScreen()->geometry().topLeft().y(), 8, 8);
    toolbar.show();
    const QImage ours = solid(Qt::red);
    const QImage desktop = solid(Qt::blue);
    WatchingGrabber grabber;
    grabber.areaBefore = ours.copy(0, 0, 8, 8);
    grabber.pictures = {ours, desktop};

    std::optional<QImage> result;
    bool done = false;
    QStringList log;
    auto* grab = new DisplayGrab(
        QGuiApplication::primaryScreen(), grabber,
        {[&] { toolbar.hide(); log << "withdraw"; }, [&] { log << "restore"; }},
        [&](std::optional<QImage> image) {
            result = std::move(image);
            done = true;
        },
        DisplayGrab::Timing{1, 30, 5000, 40, 5, 1000, 5});
    grab->start();
    ASSERT_NE(grabber.watch, nullptr);
    ScriptedWatch& watch = *grabber.watch;
    EXPECT_EQ(watch.followed, QList<QWindow*>{&toolbar});

    // Drawing that leaves part of our area undrawn is no reason to grab.
    watch.drawnOver();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(grabber.next, 0u) << "no grab before the display is drawn again";

    // The first picture still shows the toolbar as it was: refused.
    watch.clear = true;
    watch.drawnOver();
    ASSERT_TRUE(waitUntil([&] { return watch.newDrawingRequired == 1; }));
    EXPECT_FALSE(done);

    watch.clear = true;
    watch.drawnOver();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, desktop);
    EXPECT_EQ(log, (QStringList{"withdraw", "restore"}));
}

namespace {
// A toolbar as a compositor shows it: a plain dark body with a few bright details.
QImage darkToolbar() {
    QImage toolbar(8, 8, QImage::Format_RGB32);
    toolbar.fill(QColor(30, 30, 30));
    QPainter(&toolbar).fillRect(3, 0, 1, 8, QColor(240, 240, 240));
    return toolbar;
}

// A fading compositor's frame of `top` over black.
QImage fadedOverBlack(const QImage& top, double opacity) {
    QImage frame = top.copy();
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb pixel = frame.pixel(x, y);
            frame.setPixel(x, y, qRgb(int(qRed(pixel) * opacity), int(qGreen(pixel) * opacity),
                                      int(qBlue(pixel) * opacity)));
        }
    return frame;
}
} // namespace

// Whether a picture still shows a withdrawn toolbar is told by the toolbar's details: over
// a desktop as dark as its body, the body alone cannot tell gone from still there.
TEST(DisplayGrab, ADarkToolbarOverADarkDesktopIsToldFromOneStillFading) {
    struct Case {
        const char* name;
        QImage firstDrawing;
        int refusals;
    };
    const QImage blackDesktop = solid(Qt::black);
    const Case cases[] = {
        {"the dark desktop itself", blackDesktop, 0},
        {"the first frame of a fade", fadedOverBlack(darkToolbar(), 0.9), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWindow toolbar;
        const QPoint origin = QGuiApplication::primaryScreen()->geometry().topLeft();
        toolbar.setGeometry(origin.x(), origin.y(), 8, 8);
        toolbar.show();
        WatchingGrabber grabber;
        grabber.areaBefore = darkToolbar();
        // Drawn where the platform placed the toolbar.
        const QPoint at = toolbar.geometry().topLeft() - origin;
        QImage first = blackDesktop.copy();
        QPainter(&first).drawImage(at, c.firstDrawing);
        grabber.pictures = {first, blackDesktop};

        std::optional<QImage> result;
        bool done = false;
        auto* grab = new DisplayGrab(
            QGuiApplication::primaryScreen(), grabber, {[&] { toolbar.hide(); }, [] {}},
            [&](std::optional<QImage> image) {
                result = std::move(image);
                done = true;
            },
            DisplayGrab::Timing{1, 30, 5000, 40, 5, 1000, 5});
        grab->start();
        ASSERT_NE(grabber.watch, nullptr);
        ScriptedWatch& watch = *grabber.watch;
        watch.clear = true;
        watch.drawnOver();
        // The watch goes with the grab once it is done.
        ASSERT_TRUE(waitUntil([&] { return done || watch.newDrawingRequired > 0; }));
        if (!done) {
            watch.clear = true;
            watch.drawnOver();
            ASSERT_TRUE(waitUntil([&] { return done; }));
        }
        EXPECT_EQ(grabber.next, std::size_t(1 + c.refusals)) << "pictures taken";
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, blackDesktop);
    }
}
