/*
 * Runs the overlay controller on fake platform services. It checks that there is one panel and
 * canvas per screen, kept across switching off and on and across compositor changes. It checks
 * that input regions and the pointer tap's press rule follow the tool, trust and Space. It also
 * checks that tapped events become marks on the canvas under the pointer. The fixture hands the
 * fakes to PlatformServices but keeps raw pointers to them, so tests can set what the platform
 * reports and read what the controller asked of it. Tapped events use root screen coordinates and
 * canvases keep points with a bottom-left origin, so the expectations convert between the two.
 */
#include "overlay/OverlayWindowController.h"
#include "canvas/CanvasView.h"
#include "model/SessionFormat.h"
#include "model/ToolController.h"
#include "overlay/OverlayPanel.h"
#include "shared/NotificationNames.h"

#include "FakePlatform.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

using namespace markora;
using namespace markora::testing;

namespace {

struct OverlayFixture : ::testing::Test {
    FakeJournal journal;
    // These are declared before platform, so they exist when it takes ownership of them. Platform
    // lives as long as the fixture, which keeps the raw pointers valid.
    FakeInputRegion* regions = new FakeInputRegion;
    FakeStacking* stacking = new FakeStacking;
    FakeDisplayProbes* probes = new FakeDisplayProbes;
    FakeForeignWindows* foreign = new FakeForeignWindows(journal);
    FakeKeyMonitor* keys = new FakeKeyMonitor;
    FakeScreenGrabber* grabber = new FakeScreenGrabber;
    FakeReservedAreas* reserved = new FakeReservedAreas;
    FakePointerTap* tap = new FakePointerTap;
    platform::PlatformServices platform{std::unique_ptr<platform::WindowInputRegion>(regions),
                                        std::unique_ptr<platform::WindowStacking>(stacking),
                                        std::unique_ptr<platform::DisplayProbes>(probes),
                                        std::unique_ptr<platform::ForeignWindows>(foreign),
                                        std::make_unique<FakeSyntheticKeys>(journal),
                                        std::unique_ptr<platform::GlobalKeyMonitor>(keys),
                                        std::unique_ptr<platform::ScreenGrabber>(grabber),
                                        std::unique_ptr<platform::ReservedAreas>(reserved),
                                        std::unique_ptr<platform::PointerTap>(tap)};
    NotificationCenter center;
    ToolController tools{center};
    // Built after the platform, tools and notification center it uses, and destroyed before them.
    OverlayWindowController overlay{platform, tools, center, nullptr};

    void SetUp() override {
        // Space-held panning counts as switched on in every test, and pen is the starting tool.
        overlay.spacebarPanEnabled = [] { return true; };
        tools.setTool(Tool::pen);
    }

    QRegion regionOf(std::size_t panel) {
        // Reads the input region last set on a panel's native window; a window that was never
        // given one yields an empty QRegion.
        return regions->regions.value(overlay.panels().at(panel)->windowHandle());
    }

    // A stylus's event as the tap hands it over, with the pressure at each position.
    static platform::TappedEvent tapped(platform::TappedEvent::Kind kind, QPoint at,
                                        std::vector<QPoint> path, std::vector<float> pressures,
                                        bool eraserEnd = false) {
        // Builds the event field by field so that pressures and the eraser-end flag can be given.
        platform::TappedEvent event;
        event.kind = kind;
        event.rootPoint = at;
        event.path = std::move(path);
        event.pressures = std::move(pressures);
        event.eraserEnd = eraserEnd;
        return event;
    }

    // One pen stroke drawn through the canvas's pointer methods directly, without the tap.
    void drawStroke(CanvasView& canvas) {
        canvas.pointerDown({10, 10});
        canvas.pointerDragged({40, 30}, {});
        canvas.pointerUp();
    }
};

} // namespace

TEST_F(OverlayFixture, OnePanelPerScreenReusedWhenActivatedAgain) {
    int willActivate = 0;
    // Counts every overlayWillActivate post while the test runs.
    ScopedObserver counter(center, notifications::overlayWillActivate, nullptr,
                           [&](const Notification&) { ++willActivate; });
    overlay.activate();
    const auto screens = QGuiApplication::screens();
    ASSERT_EQ(overlay.panels().size(), static_cast<std::size_t>(screens.size()));
    ASSERT_EQ(overlay.canvases().size(), overlay.panels().size());
    const auto panels = overlay.panels();
    for (std::size_t i = 0; i < panels.size(); ++i) {
        // Each panel covers exactly its screen, in the order QGuiApplication lists the screens.
        EXPECT_EQ(panels[i]->geometry(), screens[static_cast<qsizetype>(i)]->geometry());
        EXPECT_TRUE(panels[i]->isVisible());
        EXPECT_EQ(panels[i]->canvas(), overlay.canvases()[i]);
        EXPECT_EQ(overlay.canvases()[i]->size(), panels[i]->size());
    }
    // Activating again posts the notification again but reuses the panels.
    overlay.activate();
    EXPECT_EQ(willActivate, 2);
    EXPECT_EQ(overlay.panels(), panels) << "no duplicate panels";
    // The stacking fake holds one entry per panel, not one per activation.
    EXPECT_EQ(stacking->kept.size(), panels.size());

    const auto found = overlay.canvasForScreen(screens.front());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->panel, panels.front());
    EXPECT_FALSE(overlay.canvasForScreen(nullptr));
}

TEST_F(OverlayFixture, SwitchingOffAndOnKeepsMarksAndHistory) {
    overlay.activate();
    CanvasView* canvas = overlay.canvases().front();
    drawStroke(*canvas);
    ASSERT_EQ(canvas->store().annotations().size(), 1u);

    // Switching off hides the panels and stops the key monitor but keeps the canvases and their
    // contents.
    overlay.deactivate();
    EXPECT_FALSE(overlay.isActive());
    EXPECT_FALSE(overlay.panels().front()->isVisible());
    EXPECT_FALSE(keys->isRunning());
    overlay.activate();
    EXPECT_EQ(overlay.canvases().front(), canvas);
    EXPECT_TRUE(overlay.panels().front()->isVisible());
    EXPECT_EQ(canvas->store().annotations().size(), 1u);
    EXPECT_TRUE(canvas->undoManager().canUndo());

    overlay.clearAllCanvases();
    EXPECT_TRUE(canvas->store().annotations().empty());
}

TEST_F(OverlayFixture, SuspendAndResumeOnlyWhileActive) {
    // Before activation, suspend and resume change nothing.
    overlay.suspend();
    EXPECT_FALSE(overlay.wasSuspended()) << "off: nothing happens";
    overlay.resume();
    EXPECT_FALSE(overlay.wasSuspended());

    overlay.activate();
    overlay.suspend();
    EXPECT_TRUE(overlay.wasSuspended());
    // While suspended, the panels are hidden and the overlay still counts as active.
    EXPECT_FALSE(overlay.panels().front()->isVisible());
    EXPECT_TRUE(overlay.isActive());
    overlay.resume();
    EXPECT_FALSE(overlay.wasSuspended());
    EXPECT_TRUE(overlay.panels().front()->isVisible());
}

TEST_F(OverlayFixture, PanelsTakeNoPressWhileTheTapDecides) {
    overlay.activate();
    const QRect screen = overlay.panels().front()->geometry();
    const QRegion whole(QRect(QPoint(), screen.size()));
    struct Row {
        const char* name;
        Tool tool;
        bool trusted;
        bool space;
        QRegion expected;
    } const rows[] = {
        {"pen, trusted: nothing, the tap decides", Tool::pen, true, false, QRegion()},
        {"pen, untrusted: the whole panel", Tool::pen, false, false, whole},
        {"cursor: nothing", Tool::cursor, true, false, QRegion()},
        {"space held: nothing", Tool::arrow, true, true, QRegion()},
    };
    // Each row sets trust, tool and Space, then refreshes and compares panel 0's input region. An
    // empty region lets presses fall through to the tap; the whole panel means the panel takes
    // presses itself, as it must without trust, where no tap is installed.
    for (const Row& row : rows) {
        probes->trusted = row.trusted;
        tools.setTool(row.tool);
        if (row.space)
            center.post(notifications::overlaySpaceHeldChanged, nullptr,
                        {{QStringLiteral("held"), true}, {QStringLiteral("synth"), false}});
        overlay.refreshInteraction();
        EXPECT_EQ(regionOf(0), row.expected) << row.name;
        if (row.space)
            center.post(notifications::overlaySpaceHeldChanged, nullptr,
                        {{QStringLiteral("held"), false}});
    }
}

TEST_F(OverlayFixture, TheTapIsToldOfEveryChangeItDecidesBy) {
    overlay.activate();
    ASSERT_TRUE(tap->isInstalled());
    const QRect screen = overlay.panels().front()->geometry();
    // A 40-pixel strip along the bottom edge: QRect's bottom is inclusive, so rows bottom-39 to
    // bottom.
    const QRect dock(screen.left(), screen.bottom() - 39, screen.width(), 40);
    reserved->strips = dock;
    const QPoint middle = screen.topLeft() + QPoint(30, 90);
    // The dock is read again when the display says docks changed.
    overlay.deactivate();
    // Switching off and on again makes the new strip count before the rule is read.
    overlay.activate();
    ASSERT_TRUE(tap->rule);
    EXPECT_TRUE(tap->rule->takesPress(middle));
    EXPECT_FALSE(tap->rule->takesPress(dock.center())) << "the dock strip passes through";
    EXPECT_NE(tap->rule->dragCursor(), 0u) << "the pen's cursor shows while drawing";

    // Our own windows are left out as soon as they show.
    QWidget toolbar(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    toolbar.setGeometry(screen.left() + 20, screen.top() + 20, 200, 40);
    toolbar.show();
    // The event loop runs until the toolbar's showing is noticed. The point (30, 30) lies inside
    // the toolbar at (20, 20) sized 200x40.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tap->rule->takesPress(screen.topLeft() + QPoint(30, 30)); }));
    EXPECT_FALSE(overlay.shouldIntercept(QPointF(screen.left() + 30, screen.top() + 30)));
    EXPECT_TRUE(overlay.shouldIntercept(QPointF(middle)));

    tools.setTool(Tool::cursor);
    // A tool change reaches the rule at once, without a refresh call.
    EXPECT_FALSE(tap->rule->takesPress(middle)) << "cursor tool";
    tools.setTool(Tool::pen);
    center.post(notifications::overlaySpaceHeldChanged, nullptr,
                {{QStringLiteral("held"), true}, {QStringLiteral("synth"), false}});
    EXPECT_FALSE(tap->rule->takesPress(middle)) << "Space held";
    center.post(notifications::overlaySpaceHeldChanged, nullptr, {{QStringLiteral("held"), false}});
    EXPECT_TRUE(tap->rule->takesPress(middle));

    overlay.deactivate();
    EXPECT_FALSE(tap->isInstalled());
    probes->trusted = false;
    overlay.activate();
    EXPECT_FALSE(tap->isInstalled()) << "no tap without trust";
}

TEST_F(OverlayFixture, TappedPressesGoToTheCanvasUnderThePointer) {
    overlay.activate();
    const QRect screen = overlay.panels().front()->geometry();
    CanvasView* canvas = overlay.canvases().front();
    using Kind = platform::TappedEvent::Kind;
    const QPoint start = screen.topLeft() + QPoint(100, 100);
    // Tapped events carry root coordinates, not panel coordinates.
    tap->handler({Kind::press, start, {}});
    ASSERT_TRUE(canvas->hasMarkInProgress());
    // Canvas points have their origin at the bottom-left.
    EXPECT_EQ(canvas->inProgress()->points.front(), QPointF(100, screen.height() - 100));
    tap->handler({Kind::drag, start + QPoint(50, 20), {}});
    // x is 100 + 50; y is height - (100 + 20).
    EXPECT_EQ(canvas->inProgress()->points.back(), QPointF(150, screen.height() - 120));
    tap->handler({Kind::release, start + QPoint(50, 20), {}});
    EXPECT_FALSE(canvas->hasMarkInProgress());
    EXPECT_EQ(canvas->store().annotations().size(), 1u);

    // The tap let go in the middle of a drag: the mark so far is kept.
    tap->handler({Kind::press, start + QPoint(0, 200), {}});
    tap->handler({Kind::drag, start + QPoint(80, 240), {}});
    // A let-go carries no position and ends the press with the mark drawn so far.
    tap->handler({Kind::letGo, {}, {}});
    EXPECT_FALSE(canvas->hasMarkInProgress());
    EXPECT_EQ(canvas->store().annotations().size(), 2u);
    // A drag with no mark in progress changes nothing.
    tap->handler({Kind::drag, start + QPoint(90, 250), {}});
    EXPECT_FALSE(canvas->hasMarkInProgress());
}

TEST_F(OverlayFixture, ADragTheTapGatheredKeepsEveryPositionInOrder) {
    overlay.activate();
    const QRect screen = overlay.panels().front()->geometry();
    CanvasView* canvas = overlay.canvases().front();
    using Kind = platform::TappedEvent::Kind;
    const QPoint start = screen.topLeft() + QPoint(100, 100);
    tap->handler({Kind::press, start, {}});
    std::vector<QPoint> path;
    for (int i = 1; i <= 12; ++i)
        path.push_back(start + QPoint(i * 9, (i % 3) * 5));
    // Every point of the gathered path is appended in order, so with the press the mark has 13
    // points.
    tap->handler({Kind::drag, path.back(), {}, path});
    ASSERT_TRUE(canvas->hasMarkInProgress());
    const std::vector<QPointF>& points = canvas->inProgress()->points;
    ASSERT_EQ(points.size(), path.size() + 1);
    for (std::size_t i = 0; i < path.size(); ++i)
        EXPECT_EQ(points[i + 1], QPointF(path[i].x() - screen.x(),
                                         screen.height() - (path[i].y() - screen.y())));
    tap->handler({Kind::release, path.back(), {}});
    EXPECT_EQ(canvas->store().annotations().size(), 1u);
}

// The eraser's drags erase further, also when they come through the tap: each mark crossed
// goes, as a step of its own.
TEST_F(OverlayFixture, AnEraserDragThroughTheTapErasesEveryMarkItCrosses) {
    overlay.activate();
    const QRect screen = overlay.panels().front()->geometry();
    CanvasView* canvas = overlay.canvases().front();
    using Kind = platform::TappedEvent::Kind;
    const QPoint start = screen.topLeft() + QPoint(100, 100);
    // Two horizontal 80-pixel strokes, 60 pixels apart.
    for (const int y : {0, 60}) {
        tap->handler({Kind::press, start + QPoint(0, y), {}});
        tap->handler({Kind::drag, start + QPoint(80, y), {}});
        tap->handler({Kind::release, start + QPoint(80, y), {}});
    }
    ASSERT_EQ(canvas->store().annotations().size(), 2u);
    tools.setTool(Tool::eraser);
    // The press is 40 pixels above the first stroke, so nothing is under it.
    tap->handler({Kind::press, start + QPoint(40, -40), {}});
    EXPECT_EQ(canvas->store().annotations().size(), 2u) << "nothing under the press";
    tap->handler({Kind::drag, start + QPoint(40, 0), {}});
    // The previous drag reached the first stroke at y 0; this gathered path goes on to y 60 and
    // crosses the second.
    tap->handler({Kind::drag, start + QPoint(40, 60), {}, {start + QPoint(40, 30), start + QPoint(40, 60)}});
    tap->handler({Kind::release, start + QPoint(40, 60), {}});
    EXPECT_TRUE(canvas->store().annotations().empty());
    // One undo brings back one mark, so each erased mark was a separate step.
    canvas->undoManager().undo();
    EXPECT_EQ(canvas->store().annotations().size(), 1u);
    // After the release, drags erase no more.
    tap->handler({Kind::drag, start + QPoint(40, 60), {}});
    EXPECT_EQ(canvas->store().annotations().size(), 1u);
}

// A pen tablet under the tap: the tip's pressure reaches every point of the mark, gathered
// drags included, and the eraser end erases whatever the tool; a mouse stroke gets none.
TEST_F(OverlayFixture, AStylusUnderTheTapDrawsWithItsPressureAndErasesWithItsOtherEnd) {
    overlay.activate();
    const QRect screen = overlay.panels().front()->geometry();
    CanvasView* canvas = overlay.canvases().front();
    using Kind = platform::TappedEvent::Kind;
    const QPoint start = screen.topLeft() + QPoint(100, 100);

    // Each event gives one pressure per position it carries.
    tap->handler(tapped(Kind::press, start, {}, {0.25f}));
    tap->handler(tapped(Kind::drag, start + QPoint(10, 0), {}, {0.5f}));
    tap->handler(tapped(Kind::drag, start + QPoint(30, 0),
                        {start + QPoint(20, 0), start + QPoint(30, 0)}, {0.75f, 1.5f}));
    ASSERT_TRUE(canvas->hasMarkInProgress());
    // Four points: the press, one drag, then two gathered positions. The 1.5 is clamped to 1.0.
    EXPECT_EQ(canvas->inProgress()->pressures, (std::vector<qreal>{0.25, 0.5, 0.75, 1.0}));
    tap->handler(tapped(Kind::release, start + QPoint(30, 0), {}, {}));
    ASSERT_EQ(canvas->store().annotations().size(), 1u);
    EXPECT_EQ(canvas->store().annotations().front().points.size(), 4u);

    // A stroke without pressures keeps an empty pressure list.
    tap->handler(tapped(Kind::press, start + QPoint(0, 100), {}, {}));
    tap->handler(tapped(Kind::drag, start + QPoint(40, 100), {}, {}));
    tap->handler(tapped(Kind::release, start + QPoint(40, 100), {}, {}));
    ASSERT_EQ(canvas->store().annotations().size(), 2u);
    EXPECT_TRUE(canvas->store().annotations().back().pressures.empty());

    // The eraser end touches beside the first stroke and drags across it; the pen stays the tool.
    tap->handler(tapped(Kind::press, start + QPoint(15, -40), {}, {0.6f}, true));
    EXPECT_FALSE(canvas->hasMarkInProgress());
    // From 40 above to y 0 at x 15, this crosses the first stroke, which spans x 0 to 30, and
    // leaves the mouse stroke at y 100.
    tap->handler(tapped(Kind::drag, start + QPoint(15, 0), {start + QPoint(15, -20), start + QPoint(15, 0)},
                        {0.6f, 0.6f}));
    tap->handler(tapped(Kind::release, start + QPoint(15, 0), {}, {}));
    ASSERT_EQ(canvas->store().annotations().size(), 1u);
    EXPECT_TRUE(canvas->store().annotations().front().pressures.empty()) << "the mouse stroke stays";
    EXPECT_EQ(tools.tool(), Tool::pen);
    EXPECT_FALSE(canvas->hasMarkInProgress());
}

// The stylus watch can lose track of the press part way through a stroke (another device
// pressed, a device change): later drags come without pressure, or with one that is not a
// number. The mark still has one pressure per point, each a number, and saves so that it
// reads back whole.
TEST_F(OverlayFixture, AStylusThatLosesItsPressurePartWayLeavesAMarkThatReadsBack) {
    overlay.activate();
    const QRect screen = overlay.panels().front()->geometry();
    CanvasView* canvas = overlay.canvases().front();
    using Kind = platform::TappedEvent::Kind;
    const QPoint start = screen.topLeft() + QPoint(100, 100);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    tap->handler(tapped(Kind::press, start, {}, {0.25f}));
    tap->handler(tapped(Kind::drag, start + QPoint(10, 0), {}, {0.5f}));
    // Missing and NaN pressures become 1. The eight points are the press 0.25, drag 0.5, none 1,
    // two gathered 1 and 1, NaN 1, then 0.75 and none 1.
    tap->handler(tapped(Kind::drag, start + QPoint(20, 5), {}, {}));
    tap->handler(tapped(Kind::drag, start + QPoint(40, 0),
                        {start + QPoint(30, 5), start + QPoint(40, 0)}, {}));
    tap->handler(tapped(Kind::drag, start + QPoint(50, 5), {}, {nan}));
    tap->handler(tapped(Kind::drag, start + QPoint(60, 0), {}, {0.75f}));
    tap->handler(tapped(Kind::drag, start + QPoint(70, 5), {}, {}));
    tap->handler(tapped(Kind::release, start + QPoint(70, 5), {}, {}));

    ASSERT_EQ(canvas->store().annotations().size(), 1u);
    const Annotation& mark = canvas->store().annotations().front();
    EXPECT_EQ(mark.points.size(), 8u);
    EXPECT_EQ(mark.pressures, (std::vector<qreal>{0.25, 0.5, 1, 1, 1, 1, 0.75, 1}));
    // The mark is encoded under a display named "A" with the screen's geometry, decoded again, and
    // must come back equal.
    const DecodedDisplayMarks read =
        decodeDisplayMarks(encodeDisplayMarks({{QStringLiteral("A"), screen}, {mark}}));
    ASSERT_TRUE(read.marks) << read.error.toStdString();
    EXPECT_EQ(read.marks->annotations, std::vector<Annotation>{mark}) << read.error.toStdString();
}

// Whenever the panels go while a press is held, the release it still had coming may never
// reach the canvas: the tap goes with annotating switched off (from the keyboard or the
// command line), and a hidden panel hears no release. The press ends then, on every canvas,
// and the next press draws as it should.
TEST_F(OverlayFixture, ThePanelsGoingEndEveryPressInProgress) {
    using Kind = platform::TappedEvent::Kind;
    // Each way the panels go away is paired with how they return. compositor chooses the mode; the
    // cursor tool hides the panels only when there is no compositor.
    const struct {
        const char* what;
        bool compositor;
        std::function<void()> away;
        std::function<void()> back;
    } ways[] = {
        {"switched off", true, [&] { overlay.deactivate(); }, [&] { overlay.activate(); }},
        {"hidden for a capture", true, [&] { overlay.suspend(); }, [&] { overlay.resume(); }},
        {"stepping aside for the cursor without a compositor", false,
         [&] { tools.setTool(Tool::cursor); }, [&] { tools.setTool(Tool::pen); }},
    };
    for (const auto& way : ways) {
        probes->compositor = way.compositor;
        // Laser and eraser presses leave no mark, while pen and rectangle keep the one begun.
        for (const Tool held : {Tool::laser, Tool::pen, Tool::rectangle, Tool::eraser}) {
            SCOPED_TRACE(std::string(way.what) + ", " + rawValue(held).toStdString());
            overlay.activate();
            const QRect screen = overlay.panels().front()->geometry();
            CanvasView* canvas = overlay.canvases().front();
            // The same canvas is reused on every pass, so it is cleared first.
            canvas->clearAll();
            const QPoint start = screen.topLeft() + QPoint(100, 100);
            tools.setTool(held);
            tap->handler({Kind::press, start, {}});
            tap->handler({Kind::drag, start + QPoint(40, 30), {}});
            ASSERT_TRUE(canvas->followsPointer());
            const std::size_t kept = held == Tool::pen || held == Tool::rectangle ? 1 : 0;

            way.away();
            ASSERT_FALSE(overlay.panels().front()->isVisible());
            for (const CanvasView* each : overlay.canvases())
                EXPECT_FALSE(each->followsPointer());
            EXPECT_FALSE(canvas->laser().isHeld());
            EXPECT_EQ(canvas->store().annotations().size(), kept) << "what was drawn is kept";

            way.back();
            ASSERT_TRUE(overlay.panels().front()->isVisible());
            tools.setTool(Tool::pen);
            // A press and two drags give 3 points, showing that nothing of the ended press carried
            // over.
            tap->handler({Kind::press, start + QPoint(0, 200), {}});
            tap->handler({Kind::drag, start + QPoint(50, 220), {}});
            tap->handler({Kind::drag, start + QPoint(90, 260), {}});
            tap->handler({Kind::release, start + QPoint(90, 260), {}});
            ASSERT_EQ(canvas->store().annotations().size(), kept + 1);
            EXPECT_EQ(canvas->store().annotations().back().points.size(), 3u);
            EXPECT_FALSE(canvas->laser().isHeld());
            // Switching off at the end lets the next pass begin from a fresh activation.
            overlay.deactivate();
        }
    }
}

TEST_F(OverlayFixture, DrawingsSurviveACompositorStartingOrStopping) {
    overlay.activate();
    OverlayPanel* seeThrough = overlay.panels().front();
    CanvasView* canvas = overlay.canvases().front();
    drawStroke(*canvas);
    overlay.deactivate();

    // Without a compositor the panels show frozen screen grabs. They are rebuilt, but the same
    // canvas moves into them.
    probes->compositor = false;
    overlay.activate();
    ASSERT_TRUE(overlay.usesFrozenFrames());
    EXPECT_NE(overlay.panels().front(), seeThrough) << "panels made anew";
    EXPECT_TRUE(overlay.panels().front()->hasFrozenFrame());
    ASSERT_EQ(overlay.canvases().front(), canvas);
    EXPECT_EQ(overlay.panels().front()->canvas(), canvas);
    EXPECT_TRUE(canvas->isVisible());
    EXPECT_EQ(canvas->store().annotations().size(), 1u);
    EXPECT_TRUE(canvas->undoManager().canUndo());

    overlay.deactivate();
    probes->compositor = true;
    overlay.activate();
    EXPECT_FALSE(overlay.usesFrozenFrames());
    EXPECT_FALSE(overlay.panels().front()->hasFrozenFrame());
    EXPECT_EQ(overlay.canvases().front(), canvas);
    EXPECT_EQ(canvas->store().annotations().size(), 1u);
    canvas->undoManager().undo();
    EXPECT_TRUE(canvas->store().annotations().empty()) << "the history came along";
}

TEST_F(OverlayFixture, WithoutCompositorThePanelsShowAStillPictureAndStepAsideForTheCursor) {
    probes->compositor = false;
    QStringList toasts;
    overlay.onShowToast = [&](const QString& message, QScreen*, double) { toasts << message; };
    overlay.activate();
    EXPECT_TRUE(overlay.usesFrozenFrames());
    EXPECT_TRUE(overlay.panels().front()->hasFrozenFrame());
    // At least one screen grab was taken for the frozen frame.
    EXPECT_GE(grabber->grabs, 1);
    EXPECT_TRUE(overlay.panels().front()->isVisible());

    // The cursor tool hides the panels so windows beneath the still picture can be reached.
    tools.setTool(Tool::cursor);
    EXPECT_FALSE(overlay.panels().front()->isVisible());
    tools.setTool(Tool::pen);
    EXPECT_TRUE(overlay.panels().front()->isVisible());

    overlay.deactivate();
    overlay.activate();
    // The toast appears on the first activation only, not again after switching off and on.
    EXPECT_EQ(toasts.size(), 1) << "said once";
}
