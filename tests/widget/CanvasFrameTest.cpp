#include "canvas/CanvasFrame.h"
#include "canvas/AnnotationRenderer.h"
#include "canvas/CanvasView.h"
#include "model/DrawingAction.h"
#include "model/ToolController.h"
#include "shared/NotificationCenter.h"

#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace markora;

namespace {

// A canvas with some committed marks of every kind, not shown: it paints at the size and device
// pixel ratio the test gives it.
class CanvasFrameTest : public ::testing::TestWithParam<qreal> {
protected:
    CanvasFrameTest() {
        canvas.resize(size);
        const std::vector<Annotation> marks{
            Annotation::make(Tool::pen, Qt::blue, 4, {{10, 10}, {200, 300}, {400, 20}}),
            Annotation::make(Tool::highlighter, Qt::yellow, 4, {{30, 200}, {500, 220}}),
            Annotation::make(Tool::arrow, Qt::green, 2, {{300, 300}, {450, 100}}),
            Annotation::make(Tool::rectangle, Qt::black, 4, {{100, 100}, {250, 180}}),
            Annotation::make(Tool::ellipse, Qt::magenta, 4, {{320, 40}, {580, 160}}),
            Annotation::make(Tool::text, Qt::white, 4, {{60, 390}}, QStringLiteral("Note\n• a")),
        };
        for (const Annotation& mark : marks)
            DrawingAction::add(mark).apply(canvas.store(), canvas.undoManager());
    }

    qreal dpr() const { return GetParam(); }

    const Annotation* inProgress() const {
        return canvas.inProgress() ? &*canvas.inProgress() : nullptr;
    }

    const QImage& renderCached() {
        return frames.render(canvas.store(), inProgress(), size, dpr());
    }

    // The cached frame and a repaint from scratch, compared pixel for pixel. A freehand segment
    // repainted only where it crosses a region is clipped to that region by the raster engine,
    // which moves its antialiased edge by a step or two of rounding: invisible, and allowed.
    void expectFrameMatchesFullRepaint(const char* when) {
        const QImage& cached = renderCached();
        const QImage full =
            CanvasFrame::paintFull(canvas.store().annotations(), inProgress(), size, dpr());
        ASSERT_EQ(cached.size(), full.size());
        int largest = 0;
        for (int y = 0; y < full.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(cached.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(full.constScanLine(y));
            for (int x = 0; x < full.width(); ++x)
                largest = std::max({largest, std::abs(qRed(a[x]) - qRed(b[x])),
                                    std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x])),
                                    std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
        }
        EXPECT_LE(largest, roundingSteps) << when << ": the largest difference of a channel";
    }
    static constexpr int roundingSteps = 4;

    // A freehand mark in progress is drawn segment by segment: its antialiased edge may differ
    // from one stroked path where segments overlap, but where the mark covers pixels wholly the
    // frame shows what a full repaint shows (no gap, no darker joint, the right alpha).
    void expectFrameMatchesFullRepaintInsideTheMark(const char* when) {
        const QImage& cached = renderCached();
        const QImage full =
            CanvasFrame::paintFull(canvas.store().annotations(), inProgress(), size, dpr());
        const QImage alone = CanvasFrame::paintFull({}, inProgress(), size, dpr());
        ASSERT_EQ(cached.size(), full.size());
        const int fullAlpha = strokeColor(*inProgress()).alpha();
        int inside = 0;
        int differing = 0;
        int largest = 0;
        for (int y = 0; y < full.height(); ++y) {
            for (int x = 0; x < full.width(); ++x) {
                if (qAlpha(alone.pixel(x, y)) != fullAlpha)
                    continue;
                ++inside;
                const QRgb a = cached.pixel(x, y);
                const QRgb b = full.pixel(x, y);
                const int difference =
                    std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                differing += difference > 2;
                largest = std::max(largest, difference);
            }
        }
        EXPECT_GT(inside, 0) << when;
        // Where non-adjacent segments overlap, a pixel may be covered in parts by each.
        EXPECT_LE(differing, inside / 100) << when << ": pixels inside the mark that differ";
        EXPECT_LE(largest, 64) << when;
    }

    const QSize size{600, 400};
    NotificationCenter center;
    ToolController tools{center};
    CanvasView canvas{tools, center, {}};
    CanvasFrame frames;
};

TEST_P(CanvasFrameTest, FreehandStrokesMatchAFullRepaintInsideWhileTheyGrowAndWhollyOnceDone) {
    // Small steps painted one by one, and long jumps across the canvas painted several at once
    // (as when a frame gathers the motions of a busy moment).
    struct Stroke {
        qreal reach;
        int eventsPerFrame;
    };
    for (const Stroke stroke : {Stroke{25, 1}, Stroke{600, 5}}) {
        std::mt19937 random(3);
        std::uniform_real_distribution<qreal> step(-stroke.reach, stroke.reach);
        for (Tool tool : {Tool::pen, Tool::highlighter}) {
            tools.setTool(tool);
            tools.setLineWidth(tool == Tool::pen ? 8 : 4);
            QPointF p(300, 200);
            canvas.pointerDown(p);
            expectFrameMatchesFullRepaint("press");
            // A wandering stroke crosses itself and the committed marks many times.
            for (int i = 0; i < 160; ++i) {
                p = QPointF(std::clamp(p.x() + step(random), -20.0, 620.0),
                            std::clamp(p.y() + step(random), -20.0, 420.0));
                canvas.pointerDragged(p, {});
                if ((i + 1) % stroke.eventsPerFrame != 0)
                    continue;
                // Every frame is painted; a mistake would stay in the frame until compared.
                if (i % 8 == 0 || i > 150)
                    expectFrameMatchesFullRepaintInsideTheMark("drag");
                else
                    renderCached();
            }
            canvas.pointerUp();
            expectFrameMatchesFullRepaint("release");
        }
    }
}

TEST_P(CanvasFrameTest, ShapesMatchAFullRepaintWhileTheyChange) {
    for (Tool tool : {Tool::arrow, Tool::line, Tool::rectangle, Tool::ellipse}) {
        tools.setTool(tool);
        canvas.pointerDown({200, 200});
        expectFrameMatchesFullRepaint("press");
        for (const QPointF& p : {QPointF(400, 300), QPointF(210, 190), QPointF(50, 380)}) {
            canvas.pointerDragged(p, Qt::ShiftModifier);
            expectFrameMatchesFullRepaint("drag");
        }
        canvas.pointerUp();
        expectFrameMatchesFullRepaint("release");
    }
    tools.setTool(Tool::rectangle);
    canvas.pointerDown({10, 10});
    canvas.pointerUp(); // dropped without a drag
    expectFrameMatchesFullRepaint("dropped click");
}

TEST_P(CanvasFrameTest, TheLayerIsRepaintedOnlyWhenItsInputsChange) {
    auto render = [this] { renderCached(); };
    render();
    EXPECT_EQ(frames.layerPaintCount(), 1);
    tools.setTool(Tool::pen);
    canvas.pointerDown({100, 100});
    for (int i = 1; i < 50; ++i) {
        canvas.pointerDragged({100.0 + i, 100.0 + i % 3}, {});
        render();
        // Only the neighbourhood of the new segment is painted again.
        EXPECT_LT(frames.lastRepaintedRect().width() * frames.lastRepaintedRect().height(),
                  int(30 * 30 * dpr() * dpr()));
    }
    EXPECT_EQ(frames.layerPaintCount(), 1);
    canvas.pointerUp();
    render();
    canvas.undoManager().undo();
    render();
    EXPECT_EQ(frames.layerPaintCount(), 1) << "one change at a time is followed on the layer";
    DrawingAction::add(Annotation::make(Tool::line, Qt::red, 2, {{0, 0}, {9, 9}}))
        .apply(canvas.store(), canvas.undoManager());
    DrawingAction::add(Annotation::make(Tool::line, Qt::red, 2, {{9, 0}, {0, 9}}))
        .apply(canvas.store(), canvas.undoManager());
    render();
    EXPECT_EQ(frames.layerPaintCount(), 2) << "two changes unseen: painted afresh";
    frames.render(canvas.store(), nullptr, QSize(300, 200), dpr());
    EXPECT_EQ(frames.layerPaintCount(), 3);
    frames.render(canvas.store(), nullptr, QSize(300, 200), dpr() + 1);
    EXPECT_EQ(frames.layerPaintCount(), 4);
}

// Commit, erase, undo, redo, clear and the undo of a clear, with a mark in progress or not:
// each repaints only what it touched, and the frame stays byte for byte a full repaint.
TEST_P(CanvasFrameTest, StoreChangesMatchAFullRepaintWithoutPaintingEveryMark) {
    renderCached();
    const auto marks = [this] { return canvas.store().annotations(); };
    const auto eraseMark = [this](std::size_t index) {
        DrawingAction::remove(canvas.store().annotations().at(index))
            .apply(canvas.store(), canvas.undoManager());
    };
    struct Step {
        const char* name;
        std::function<void()> change;
    } const steps[] = {
        {"commit a stroke",
         [this] {
             tools.setTool(Tool::highlighter);
             canvas.pointerDown({90, 90});
             canvas.pointerDragged({300, 250}, {});
             canvas.pointerDragged({120, 260}, {});
             renderCached();
             canvas.pointerUp();
         }},
        {"erase the rectangle under the stroke", [&] { eraseMark(3); }},
        {"erase the caption", [&] { eraseMark(marks().size() - 2); }},
        {"undo: the caption comes back on top", [this] { canvas.undoManager().undo(); }},
        {"redo", [this] { canvas.undoManager().redo(); }},
        {"undo twice",
         [this] {
             canvas.undoManager().undo();
             renderCached();
             canvas.undoManager().undo();
         }},
        {"erase while a line is drawn",
         [&] {
             tools.setTool(Tool::line);
             canvas.pointerDown({20, 380});
             canvas.pointerDragged({580, 20}, {});
             renderCached();
             eraseMark(0);
         }},
        {"commit the line", [this] { canvas.pointerUp(); }},
        {"clear", [this] { canvas.clearAll(); }},
        {"undo the clear", [this] { canvas.undoManager().undo(); }},
        {"redo the clear", [this] { canvas.undoManager().redo(); }},
        {"undo it again", [this] { canvas.undoManager().undo(); }},
        {"clear while a line is drawn",
         [this] {
             tools.setTool(Tool::line);
             canvas.pointerDown({30, 30});
             canvas.pointerDragged({400, 300}, {});
             renderCached();
             canvas.clearAll();
         }},
        {"commit the line on the cleared canvas", [this] { canvas.pointerUp(); }},
        {"erase it", [&] { eraseMark(0); }},
        {"undo the erase", [this] { canvas.undoManager().undo(); }},
        {"undo the line and the clear",
         [this] {
             canvas.undoManager().undo();
             renderCached();
             canvas.undoManager().undo();
         }},
    };
    for (const Step& step : steps) {
        step.change();
        expectFrameMatchesFullRepaint(step.name);
    }
    EXPECT_EQ(frames.layerPaintCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(DevicePixelRatios, CanvasFrameTest, ::testing::Values(1.0, 2.0));

TEST(CanvasFrame, AnEmptyCanvasHasAnEmptyFrame) {
    NotificationCenter center;
    ToolController tools{center};
    CanvasView canvas{tools, center, {}};
    canvas.resize(0, 0);
    tools.setTool(Tool::pen);
    canvas.pointerDown({0, 0});
    canvas.pointerDragged({5, 5}, {});
    EXPECT_TRUE(canvas.renderFrame().isNull());
    canvas.resize(20, 10);
    EXPECT_EQ(canvas.renderFrame().size(), QSize(20, 10));
}

TEST(CanvasFrame, TheWidgetShowsItsFrame) {
    NotificationCenter center;
    ToolController tools{center};
    CanvasView canvas{tools, center, {}};
    canvas.resize(200, 100);
    tools.setTool(Tool::line);
    canvas.pointerDown({20, 80});
    canvas.pointerDragged({180, 80}, {});
    const QImage shown = canvas.grab().toImage();
    // A line 20 points below the top edge, drawn in the controller's red.
    EXPECT_GT(shown.pixelColor(100, 20).red(), 200);
    EXPECT_LT(shown.pixelColor(100, 20).green(), 100);
    EXPECT_EQ(canvas.renderFrame().pixelColor(100, 20), tools.color());
}

// Records the region of every paint a widget receives.
class PaintRecorder : public QObject {
public:
    std::vector<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

TEST(CanvasFrame, ADragRepaintsOnlyAroundItsNewSegmentsAndTheReleaseOnlyTheMark) {
    NotificationCenter center;
    ToolController tools{center};
    CanvasView canvas{tools, center, {}};
    canvas.resize(400, 200);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    PaintRecorder paints;
    canvas.installEventFilter(&paints);
    tools.setTool(Tool::pen);
    tools.setLineWidth(4);

    // A horizontal stroke 100 points above the bottom edge, one event at a time.
    canvas.pointerDown({50, 100});
    for (int x = 55; x <= 300; x += 5) {
        canvas.pointerDragged({qreal(x), 100}, {});
        QCoreApplication::processEvents();
    }
    const QPoint end = canvas.toWidgetPoint({300, 100}).toPoint();
    const auto shows = [&](QPoint p) {
        return std::any_of(paints.regions.begin(), paints.regions.end(),
                           [p](const QRegion& r) { return r.contains(p); });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(end); }, 5000));
    for (const QRegion& region : paints.regions)
        EXPECT_LE(region.boundingRect().height(), 20) << "a drag repaints a band around the stroke";
    const QImage shown = canvas.screen()->grabWindow(canvas.winId()).toImage();
    EXPECT_EQ(shown.pixelColor(end - QPoint(1, 0)), tools.color()) << "the window shows the stroke";

    paints.regions.clear();
    canvas.pointerUp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.regions.empty(); }, 5000));
    const QRect markArea =
        canvas.toWidgetRect(annotationBounds(canvas.store().annotations().back())).toAlignedRect();
    for (const QRegion& region : paints.regions)
        EXPECT_TRUE(markArea.adjusted(-3, -3, 3, 3).contains(region.boundingRect()))
            << "the release repaints the mark, not the window";
}

// Motions that queued up while the main thread was busy come to the canvas together: each
// position is kept as if they had come one at a time, and one repaint shows them all.
TEST(CanvasFrame, DragPositionsThatQueuedUpAreAllKeptAndShownByOneRepaint) {
    NotificationCenter center;
    ToolController tools{center};
    tools.setTool(Tool::pen);
    tools.setLineWidth(4);
    std::vector<QPointF> path;
    for (int i = 1; i <= 40; ++i)
        path.push_back({50.0 + i * 7, 100.0 + (i % 2) * 30});

    CanvasView oneByOne{tools, center, {}};
    oneByOne.resize(400, 200);
    oneByOne.pointerDown({50, 100});
    for (const QPointF& point : path)
        oneByOne.pointerDragged(point, {});

    CanvasView batched{tools, center, {}};
    batched.resize(400, 200);
    batched.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&batched));
    PaintRecorder paints;
    batched.installEventFilter(&paints);
    batched.pointerDown({50, 100});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.regions.empty(); }, 5000)) << "the press";
    paints.regions.clear();
    batched.pointerDragged(path, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.regions.empty(); }, 5000));
    const QRegion shown = paints.regions.front();
    for (const QPointF& point : path)
        EXPECT_TRUE(shown.contains(batched.toWidgetPoint(point).toPoint()))
            << "the first repaint shows the whole batch, " << point.x() << "," << point.y();

    ASSERT_TRUE(batched.inProgress());
    EXPECT_EQ(batched.inProgress()->points, oneByOne.inProgress()->points);
    EXPECT_EQ(batched.inProgress()->points.size(), path.size() + 1);
    batched.pointerUp();
    oneByOne.pointerUp();
    EXPECT_EQ(batched.store().annotations().back().points,
              oneByOne.store().annotations().back().points);
    EXPECT_EQ(batched.renderFrame(), oneByOne.renderFrame()) << "the same stroke on screen";
}

} // namespace
