#include "BenchMarks.h"

#include "canvas/CanvasView.h"
#include "model/DrawingAction.h"
#include "model/SessionFormat.h"
#include "model/ToolController.h"
#include "session/SessionKeeper.h"
#include "shared/NotificationCenter.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace markora;

namespace {

const QSizeF canvasSize(1920, 1080);
const DisplayKey display{QStringLiteral("HDMI-1"), QRect(0, 0, 1920, 1080)};

// What a save costs the main thread, where drags are handled: one display with `marks`
// marks changes, and the keeper hands its list to the writer thread. The writer's own work
// (encoding and the atomic write) is measured below, for comparison.
void SessionSaveMainThread(benchmark::State& state) {
    QTemporaryDir dir;
    NotificationCenter center;
    ToolController tools{center};
    CanvasView canvas{tools, center, {}};
    for (const Annotation& mark : bench::mixedMarks(int(state.range(0)), canvasSize))
        DrawingAction::add(mark).apply(canvas.store(), canvas.undoManager());
    SessionKeeper keeper{SessionFiles(dir.path())};
    keeper.canvasesBuilt({{display, &canvas}});
    const Annotation extra = Annotation::make(Tool::line, Qt::red, 4, {{1, 1}, {50, 50}});
    for (auto _ : state) {
        state.PauseTiming();
        // A change, as a stroke or an undo would make it.
        DrawingAction::add(extra).apply(canvas.store(), canvas.undoManager());
        canvas.undoManager().undo();
        state.ResumeTiming();
        keeper.saveNow();
        state.PauseTiming();
        keeper.waitForWrites();
        state.ResumeTiming();
    }
    keeper.endSession();
}
// A fixed count: each step also waits, untimed, for the writer to finish.
BENCHMARK(SessionSaveMainThread)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

void SessionWriteOnWorker(benchmark::State& state) {
    QTemporaryDir dir;
    const SessionFiles files(dir.path());
    const DisplayMarks marks{display, bench::mixedMarks(int(state.range(0)), canvasSize)};
    for (auto _ : state)
        benchmark::DoNotOptimize(files.write(marks));
    state.counters["bytes"] = double(encodeDisplayMarks(marks).size());
}
BENCHMARK(SessionWriteOnWorker)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void SessionRead(benchmark::State& state) {
    const QByteArray text =
        encodeDisplayMarks({display, bench::mixedMarks(int(state.range(0)), canvasSize)});
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeDisplayMarks(text));
}
BENCHMARK(SessionRead)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
