/*
 * Checks smooth strokes for the pen and the highlighter, the suite's two parameters. With
 * smoothing off, a dragged zigzag renders exactly as its points joined by straight segments. With
 * it on, the stored points stay as dragged while the render curves through them, looks the same
 * during the drag as after it, and stays within the mark's repaint bounds. The canvas reads the
 * smooth flag through a callback, so a test sets smooth before drawing.
 */
#include "FakeCaptionEditor.h"

#include "canvas/AnnotationRenderer.h"
#include "canvas/CanvasView.h"
#include "model/ToolController.h"
#include "shared/NotificationCenter.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace markora;
using markora::testing::FakeEditorFactory;

namespace {

// A shaky zigzag, with a hairpin at its end, in canvas coordinates.
const std::vector<QPointF> zigzag{{40, 40},   {80, 120},  {120, 60},  {160, 180}, {200, 90},
                                  {240, 200}, {280, 100}, {320, 230}, {330, 60},  {322, 62}};

// Highest alpha over all pixels; 0 means nothing was painted.
int maximumAlphaOf(const QImage& image) {
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, qAlpha(image.pixel(x, y)));
    return most;
}

class SmoothStrokesTest : public ::testing::TestWithParam<Tool> {
protected:
    SmoothStrokesTest() {
        canvas.resize(400, 300);
        // The canvas reads smooth through this callback, so a test changes it just by assigning
        // the field before drawing.
        canvas.setSmoothStrokesSource([this] { return smooth; });
        tools.setTool(GetParam());
        tools.setLineWidth(6);
    }

    // Drags through the zigzag; returns the frame shown just before the release.
    QImage drawZigzag() {
        canvas.pointerDown(zigzag.front());
        for (std::size_t i = 1; i < zigzag.size(); ++i) {
            canvas.pointerDragged(zigzag[i], {});
            // Each event's picture, as the screen would show it.
            canvas.renderFrame();
        }
        // copy() gives the returned frame its own pixels, independent of later renders.
        const QImage live = canvas.renderFrame().copy();
        canvas.pointerUp({});
        return live;
    }

    // The zigzag as a pen or highlighter mark is drawn without smoothing: one polyline.
    QImage straightSegments() {
        // The stored mark supplies the width and colour, so the reference uses exactly what the
        // mark was drawn with.
        const Annotation& mark = canvas.store().annotations().back();
        QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The same coordinate mapping as the canvas, so pixels can match byte for byte.
        useCanvasCoordinates(painter, canvas.height());
        strokePolyline(painter, zigzag, strokeWidth(mark), strokeColor(mark));
        return image;
    }

    bool smooth = false;
    NotificationCenter center;
    ToolController tools{center};
    FakeEditorFactory editors;
    CanvasView canvas{tools, center, editors.factory()};
};

} // namespace

TEST_P(SmoothStrokesTest, OffTheStrokeIsItsStraightSegmentsByteForByte) {
    drawZigzag();
    ASSERT_EQ(canvas.store().annotations().size(), 1u);
    EXPECT_FALSE(canvas.store().annotations().front().smooth);
    // Equal images: with smoothing off, nothing is drawn beyond the straight polyline.
    EXPECT_EQ(canvas.renderFrame(), straightSegments());
}

TEST_P(SmoothStrokesTest, OnTheStrokeCurvesThroughTheSamePointsAndLooksTheSameWhileDrawn) {
    smooth = true;
    const QImage live = drawZigzag();
    ASSERT_EQ(canvas.store().annotations().size(), 1u);
    const Annotation& mark = canvas.store().annotations().front();
    EXPECT_TRUE(mark.smooth);
    EXPECT_EQ(mark.points, zigzag) << "the points are kept as they came";
    const QImage finished = canvas.renderFrame().copy();
    // The curve must differ from the straight segments.
    EXPECT_NE(finished, straightSegments());
    // The frame during the drag matches the finished one, so the stroke does not change at
    // release.
    EXPECT_EQ(live, finished);

    // Everything painted lies inside the bounds the canvas repaints for the mark.
    const QRect bounds = canvas.toWidgetRect(annotationBounds(mark)).toAlignedRect();
    for (int y = 0; y < finished.height(); ++y)
        for (int x = 0; x < finished.width(); ++x)
            if (qAlpha(finished.pixel(x, y)) != 0) {
                ASSERT_TRUE(bounds.contains(x, y)) << x << ", " << y;
            }

    // Undone and redone as any mark.
    canvas.undoManager().undo();
    // After undo, nothing is painted.
    EXPECT_EQ(maximumAlphaOf(canvas.renderFrame()), 0);
    canvas.undoManager().redo();
    EXPECT_EQ(canvas.renderFrame(), finished);
}

INSTANTIATE_TEST_SUITE_P(PenAndHighlighter, SmoothStrokesTest,
                         ::testing::Values(Tool::pen, Tool::highlighter));
