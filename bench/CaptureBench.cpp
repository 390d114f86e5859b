/*
 * Benchmarks the capture pipeline at 1920×1080 and 3840×2160. A synthetic display grab has 100
 * marks composited onto it according to a capture plan. The result is then encoded as PNG or TIFF
 * through encodeImage, as a compact PNG through encodePng, and through Qt's own PNG writer for
 * comparison. Each encoder case also reports the encoded size as a counter.
 */
#include "BenchMarks.h"
#include "capture/CaptureCompositor.h"
#include "capture/CaptureOutput.h"
#include "capture/PngEncoder.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace markora;

namespace {

// A display picture with some structure, so that encoders have real work.
QImage syntheticDisplay(QSize size) {
    // A diagonal gradient with a text line every 24 px gives the encoders both smooth areas and
    // sharp edges.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(30, 60, 90));
    gradient.setColorAt(1, QColor(220, 200, 180));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::black);
    for (int y = 20; y < size.height(); y += 24)
        painter.drawText(10, y,
                         QStringLiteral("The quick brown fox jumps over the lazy dog %1").arg(y));
    return image;
}

// The width and height come from the Args pairs registered in sizes().
QSize sizeFor(const benchmark::State& state) {
    return {int(state.range(0)), int(state.range(1))};
}

// A whole display of `size` with 100 marks composited: what a capture encodes.
QImage annotatedDisplay(const QSize& size) {
    const QRect frame(QPoint(0, 0), size);
    // With the frame as both the display and the visible area, the full-screen plan covers the
    // whole picture.
    const auto plan = planCapture(frame, frame, size, CaptureArea::fullScreen);
    return *compositeCapture(syntheticDisplay(size), *plan, bench::mixedMarks(100, QSizeF(size)),
                             size.height());
}

void CaptureComposite(benchmark::State& state) {
    const QSize size = sizeFor(state);
    const QImage grab = syntheticDisplay(size);
    const QRect frame(QPoint(0, 0), size);
    // Trims 32 px at the top and 48 px at the bottom: 1920×1080 becomes 1920×1000 at y = 32.
    const QRect visible = frame.adjusted(0, 32, 0, -48);
    const auto marks = bench::mixedMarks(100, QSizeF(size));
    const auto plan = planCapture(frame, visible, size, CaptureArea::visible);
    for (auto _ : state)
        benchmark::DoNotOptimize(compositeCapture(grab, *plan, marks, size.height()));
}

// A const char* template parameter needs an object with static storage, which png and tiff below
// provide.
template <const char* Format> void Encode(benchmark::State& state) {
    const QImage image = annotatedDisplay(sizeFor(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeImage(image, Format));
    // The size is measured by one more encode after timing, so the counter does not affect the
    // timings.
    state.counters["bytes"] = double(encodeImage(image, Format).size());
}

// The PNG a saved file gets.
void EncodePngForFile(benchmark::State& state) {
    const QImage image = annotatedDisplay(sizeFor(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(encodePng(image, PngEffort::compact));
    state.counters["bytes"] = double(encodePng(image, PngEffort::compact).size());
}

// The same picture through Qt's PNG writer at its default settings, as a yardstick for
// the clipboard's encoding.
void EncodePngQtDefaults(benchmark::State& state) {
    const QImage image = annotatedDisplay(sizeFor(state));
    for (auto _ : state) {
        QByteArray data;
        QBuffer buffer(&data);
        // A failed open or write marks the case as an error instead of timing an empty buffer.
        if (!buffer.open(QIODevice::WriteOnly) || !QImageWriter(&buffer, "png").write(image))
            state.SkipWithError("the PNG could not be written");
        benchmark::DoNotOptimize(data);
    }
}

constexpr char png[] = "png";
constexpr char tiff[] = "tiff";

// Names the two arguments w and h and registers both resolutions in milliseconds.
void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "h"})->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(CaptureComposite)->Apply(sizes);
BENCHMARK(Encode<png>)->Name("EncodePng")->Apply(sizes);
BENCHMARK(Encode<tiff>)->Name("EncodeTiff")->Apply(sizes);
BENCHMARK(EncodePngForFile)->Apply(sizes);
BENCHMARK(EncodePngQtDefaults)->Apply(sizes);
