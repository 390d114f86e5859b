/*
 * Google Benchmark cases for the canvas. They time single drag events on a CanvasView already
 * holding marks, full repaints through CanvasFrame::paintFull, store changes each followed by a
 * frame render, and a laser-trail frame loop. BenchCanvas is the shared fixture: its constructor
 * adds marks through DrawingAction so they sit in both the store and the undo history, then
 * presses the pointer so every later drag extends one stroke. Set-up outside the timing loop or
 * inside PauseTiming keeps each measurement to the step being named.
 */
#include "canvas/CanvasFrame.h"
#include "canvas/CanvasView.h"
#include "canvas/LaserPainter.h"
#include "canvas/LaserTrail.h"
#include "model/DrawingAction.h"
#include "model/ToolController.h"
#include "model/UndoManager.h"
#include "shared/NotificationCenter.h"

#include <benchmark/benchmark.h>

#include <QPainter>

#include <random>

using namespace markora;

namespace {

// One size serves as the view's size, the area marks are spread over, the drag clamp and the laser
// screen.
const QSize canvasSize(1920, 1080);

// A repeatable mix of every kind of mark spread over the canvas.
std::vector<Annotation> mixedMarks(int count) {
    // The fixed seed makes the marks identical on every run and in every case.
    std::mt19937 random(42);
    std::uniform_real_distribution<qreal> x(0, canvasSize.width());
    std::uniform_real_distribution<qreal> y(0, canvasSize.height());
    std::uniform_real_distribution<qreal> step(-12, 12);
    const std::array tools{Tool::pen,       Tool::highlighter, Tool::arrow, Tool::line,
                           Tool::rectangle, Tool::ellipse,     Tool::text};
    std::vector<Annotation> marks;
    for (int i = 0; i < count; ++i) {
        // With seven tools, i = 7 wraps back to the pen.
        const Tool tool = tools[std::size_t(i) % tools.size()];
        // The marks cycle through the first six preset colors, so presetColors must hold at least
        // six.
        const QColor color = ToolController::presetColors()[std::size_t(i) % 6];
        std::vector<QPointF> points{{x(random), y(random)}};
        if (tool == Tool::pen || tool == Tool::highlighter) {
            // Freehand marks are a 41-point random walk with steps in [-12, 12).
            for (int k = 0; k < 40; ++k)
                points.push_back(points.back() + QPointF(step(random), step(random)));
        } else if (tool != Tool::text) {
            // The second point lies up to ±120 px from the first, so shapes near an edge may reach
            // past the canvas.
            points.push_back(points.back() + QPointF(step(random) * 10, step(random) * 10));
        }
        // Text marks keep their one point as the caption's anchor.
        if (tool == Tool::text)
            marks.push_back(Annotation::make(tool, color, 4, points, QStringLiteral("Look here")));
        else
            marks.push_back(Annotation::make(tool, color, 4, points));
    }
    return marks;
}

// The members are initialized in declaration order, so center and tools exist before the view that
// takes references to them. Reordering them would hand the view unconstructed objects.
struct BenchCanvas {
    NotificationCenter center;
    ToolController tools{center};
    CanvasView canvas{tools, center, {}};
    std::mt19937 random{7};
    std::uniform_real_distribution<qreal> step{-6, 6};
    // Each drag walks on from the canvas centre.
    QPointF pointer{960, 540};

    // The first renderFrame happens here, before any timing starts. The press here begins the
    // stroke that every drag() call appends to.
    explicit BenchCanvas(int marks, Tool tool = Tool::pen) {
        canvas.resize(canvasSize);
        for (const Annotation& mark : mixedMarks(marks))
            DrawingAction::add(mark).apply(canvas.store(), canvas.undoManager());
        tools.setTool(tool);
        canvas.pointerDown(pointer);
        canvas.renderFrame();
    }

    // One drag event as the widget sees it: a point appended, the backing image brought up
    // to date. `wholePixels`: at a pointer position as X11 gives it, on a whole pixel.
    void drag(bool wholePixels = false) {
        // Each drag moves by up to ±6 px per axis and is clamped, so the walk never leaves the
        // canvas.
        pointer += QPointF(step(random), step(random));
        pointer.rx() = std::clamp(pointer.x(), 0.0, qreal(canvasSize.width()));
        pointer.ry() = std::clamp(pointer.y(), 0.0, qreal(canvasSize.height()));
        // toPoint() rounds to the nearest integer, e.g. (960.6, 539.4) becomes (961, 539).
        canvas.pointerDragged(wholePixels ? pointer.toPoint() : pointer, {});
        // Passing the frame's bits to DoNotOptimize keeps the render from being optimized away.
        benchmark::DoNotOptimize(canvas.renderFrame().constBits());
    }
};

// range(0) marks lie under the stroke, to show how drag cost grows with the existing content.
void CanvasDrag(benchmark::State& state) {
    BenchCanvas bench(int(state.range(0)));
    for (auto _ : state)
        bench.drag();
}
BENCHMARK(CanvasDrag)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void CanvasDragOnWholePixels(benchmark::State& state) {
    BenchCanvas bench(int(state.range(0)));
    for (auto _ : state)
        bench.drag(true);
}
BENCHMARK(CanvasDragOnWholePixels)->Arg(0)->Unit(benchmark::kMicrosecond);

// With the press's point, the untimed drags leave a stroke of range(0) points before timing.
// Arg(100) makes 99 drags.
void CanvasDragLongStroke(benchmark::State& state) {
    BenchCanvas bench(0);
    for (int i = 1; i < state.range(0); ++i)
        bench.drag();
    for (auto _ : state)
        bench.drag();
}
BENCHMARK(CanvasDragLongStroke)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The same long-stroke growth, with the highlighter over 1000 existing marks.
void CanvasDragHighlighter(benchmark::State& state) {
    BenchCanvas bench(1000, Tool::highlighter);
    for (int i = 1; i < state.range(0); ++i)
        bench.drag();
    for (auto _ : state)
        bench.drag();
}
BENCHMARK(CanvasDragHighlighter)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Repaints every mark from scratch each iteration, with no view involved.
void RenderAll(benchmark::State& state) {
    const std::vector<Annotation> marks = mixedMarks(int(state.range(0)));
    for (auto _ : state) {
        const QImage image = CanvasFrame::paintFull(marks, nullptr, canvasSize, 1);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(RenderAll)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// One change of a store holding `range(0)` marks, with the frame brought up to date after it.
// Between iterations, and untimed, the change is taken back the same way.
enum class StoreChangeKind { commit, undo, redo, erase, clear };

// The fixture starts from range(0) marks with one stroke ended by pointerUp.
void StoreChange(benchmark::State& state, StoreChangeKind kind) {
    BenchCanvas bench(int(state.range(0)));
    CanvasView& canvas = bench.canvas;
    canvas.pointerUp();
    canvas.renderFrame();
    UndoManager& history = canvas.undoManager();
    std::mt19937 random(11);
    const auto render = [&] { benchmark::DoNotOptimize(canvas.renderFrame().constBits()); };
    // Index 0 of mixedMarks is always a pen stroke.
    const Annotation stroke = mixedMarks(1).front();
    // Redo needs an undone step to replay, so one is undone and rendered before timing.
    if (kind == StoreChangeKind::redo) {
        history.undo();
        render();
    }
    for (auto _ : state) {
        switch (kind) {
        case StoreChangeKind::commit:
            DrawingAction::add(stroke).apply(canvas.store(), history);
            break;
        case StoreChangeKind::undo:
            history.undo();
            break;
        case StoreChangeKind::redo:
            history.redo();
            break;
        case StoreChangeKind::erase: {
            const auto& marks = canvas.store().annotations();
            // Picks a random mark to remove. The store is never empty here, because each
            // iteration's change is taken back.
            DrawingAction::remove(marks[random() % marks.size()]).apply(canvas.store(), history);
            break;
        }
        case StoreChangeKind::clear:
            canvas.clearAll();
            break;
        }
        render();
        // Commit, erase, clear and redo are reversed with undo, and undo with redo. Every
        // iteration therefore starts from the same store.
        state.PauseTiming();
        if (kind == StoreChangeKind::redo)
            history.undo();
        else if (kind == StoreChangeKind::undo)
            history.redo();
        else
            history.undo();
        // Rendering the restored state untimed means the next timed render pays only for its own
        // change.
        render();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(StoreChange, commit, StoreChangeKind::commit)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StoreChange, undo, StoreChangeKind::undo)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StoreChange, redo, StoreChangeKind::redo)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StoreChange, erase, StoreChangeKind::erase)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StoreChange, clear, StoreChangeKind::clear)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

} // namespace

// The laser pointer waggled across the screen as `drag_cpu.sh`'s zigzag does (7 points a
// step, 500 steps a second), one display frame at a time: the trail's picture, the area that
// changed and the repaint of that area, all in the frame's own clock.
void LaserFrames(benchmark::State& state) {
    // Stands in for the window's backing image, cleared to transparent.
    QImage screen(canvasSize, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::transparent);
    LaserTrail trail;
    LaserPainter painter;
    LaserTrail::Time now{};
    // 2000 µs between events is 500 events a second, and 16667 µs is one frame at 60 Hz. The loop
    // below therefore feeds 8 moves per frame, at offsets 0, 2000, …, 14000 µs.
    constexpr auto eventGap = std::chrono::microseconds(2000);
    constexpr auto frameGap = std::chrono::microseconds(16667);
    int step = 0;
    // x sweeps 300–1299 in 7 px steps. Each wrap of 1000 px moves y down 40 px, cycling within 300
    // px, plus a 0–9 px jitter. For example, i = 150 gives (350, 340).
    const auto pointAt = [](int i) {
        return QPointF(300 + (i * 7) % 1000, 300 + ((i * 7) / 1000) * 40 % 300 + (i % 10));
    };
    trail.press(pointAt(step++), Qt::red, now);
    LaserTrail::Picture shown;
    double rects = 0, pixels = 0;
    for (auto _ : state) {
        const LaserTrail::Time frameEnd = now + frameGap;
        for (; now + eventGap <= frameEnd; now += eventGap)
            trail.move(pointAt(step++), now);
        now = frameEnd;
        LaserTrail::Picture picture = trail.pictureAt(now);
        QRegion changed;
        // The changed rectangles are flipped vertically into the image's top-down rows, then
        // rounded outward to whole pixels.
        for (const QRectF& rect : LaserTrail::changedArea(shown, picture))
            changed += QRectF(rect.x(), canvasSize.height() - rect.bottom(), rect.width(),
                              rect.height())
                           .toAlignedRect();
        rects += changed.rectCount();
        for (const QRect& rect : changed)
            pixels += double(rect.width()) * rect.height();
        {
            QPainter p(&screen);
            p.setClipRegion(changed);
            // Within the clip, Source mode writes transparency over what the last frame drew
            // there. SourceOver then blends the new trail on top.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(changed.boundingRect(), Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.paint(p, picture, QSizeF(canvasSize), 1.0, changed);
        }
        // The next frame's changed area is measured against this picture.
        shown = std::move(picture);
        painter.keepOnly(shown);
        trail.forgetFadedBy(now);
    }
    // What a frame asks of the window system: rectangles to clear, paint and send, and pixels.
    state.counters["rects"] = benchmark::Counter(rects, benchmark::Counter::kAvgIterations);
    state.counters["pixels"] = benchmark::Counter(pixels, benchmark::Counter::kAvgIterations);
}
BENCHMARK(LaserFrames)->Unit(benchmark::kMicrosecond);
