/*
 * Widget tests for CanvasView's tablet input, which send synthetic QTabletEvents from fake stylus
 * devices and then inspect the stored annotations and rendered frames. The fixture sizes the
 * canvas to 400×300, picks the pen at width 16 and has the smooth-strokes source answer false.
 * send delivers one event and reports whether the canvas accepted it, and stroke chains a press,
 * moves and an optional release. mouseStroke drives the pointer methods directly so mouse input
 * can be compared. The tests cover pressure-scaled width, highlighter overlap, mouse marks without
 * pressure, the eraser end, and styluses with no pressure sensing.
 */
#include "FakeCaptionEditor.h"

#include "canvas/AnnotationRenderer.h"
#include "canvas/CanvasView.h"
#include "model/ToolController.h"
#include "shared/NotificationCenter.h"

#include <QApplication>
#include <QPointingDevice>
#include <QTabletEvent>

#include <gtest/gtest.h>

using namespace markora;
using markora::testing::FakeEditorFactory;

namespace {

// The pressure flag adds the Pressure capability, and the id keeps the pen and eraser ends apart
// as separate devices; the trailing 1 and 3 are the point count and button count.
QPointingDevice stylusDevice(QPointingDevice::PointerType end, bool pressure, qint64 id) {
    QInputDevice::Capabilities capabilities = QInputDevice::Capability::Position;
    if (pressure)
        capabilities |= QInputDevice::Capability::Pressure;
    return QPointingDevice(QStringLiteral("test stylus"), id, QInputDevice::DeviceType::Stylus, end,
                           capabilities, 1, 3);
}

// Painted pixels (more than half opaque) in one column of the picture.
int thicknessAt(const QImage& image, int x) {
    // For a horizontal stroke this row count approximates the stroke's width at that column.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        count += qAlpha(image.pixel(x, y)) > 128;
    return count;
}

// The highest alpha anywhere; overlapping translucent paint would push it above the stroke
// colour's own alpha.
int maximumAlpha(const QImage& image) {
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, qAlpha(image.pixel(x, y)));
    return most;
}

class PenTabletTest : public ::testing::Test {
protected:
    PenTabletTest() {
        canvas.resize(400, 300);
        canvas.setSmoothStrokesSource([] { return false; });
        tools.setTool(Tool::pen);
        tools.setLineWidth(16);
    }

    // Sends one tablet event at a widget point; returns whether the canvas took it.
    bool send(QEvent::Type type, const QPointingDevice& device, QPointF at, qreal pressure,
              Qt::MouseButton button, Qt::MouseButtons buttons) {
        // Tilt, tangential pressure, rotation and z are all zero; only position, pressure and
        // buttons vary.
        QTabletEvent event(type, &device, at, canvas.mapToGlobal(at), pressure, 0, 0, 0, 0, 0,
                           Qt::NoModifier, button, buttons);
        // Cleared first so the return value shows only whether the canvas accepted the event.
        event.setAccepted(false);
        QApplication::sendEvent(&canvas, &event);
        return event.isAccepted();
    }

    // Press at the first point, moves through the others, release at the last.
    void stroke(const QPointingDevice& device, const std::vector<QPointF>& points,
                const std::vector<qreal>& pressures, bool release = true) {
        // Press and release name the left button; moves carry no button change but keep it held,
        // as in a drag.
        send(QEvent::TabletPress, device, points.front(), pressures.front(), Qt::LeftButton,
             Qt::LeftButton);
        for (std::size_t i = 1; i < points.size(); ++i)
            send(QEvent::TabletMove, device, points[i], pressures[i], Qt::NoButton, Qt::LeftButton);
        // With release false the mark stays in progress, so a test can render it live.
        if (release)
            send(QEvent::TabletRelease, device, points.back(), 0, Qt::LeftButton, Qt::NoButton);
    }

    void mouseStroke(QPointF from, QPointF to) {
        // Three points, from, midpoint and to, go through the pointer methods with no tablet
        // event, so no pressure reaches the mark.
        canvas.pointerDown(canvas.toCanvasPoint(from));
        canvas.pointerDragged(canvas.toCanvasPoint((from + to) / 2), {});
        canvas.pointerDragged(canvas.toCanvasPoint(to), {});
        canvas.pointerUp({});
    }

    NotificationCenter center;
    ToolController tools{center};
    FakeEditorFactory editors;
    CanvasView canvas{tools, center, editors.factory()};
    const QPointingDevice pen = stylusDevice(QPointingDevice::PointerType::Pen, true, 7001);
    const QPointingDevice eraser = stylusDevice(QPointingDevice::PointerType::Eraser, true, 7002);
};

} // namespace

TEST_F(PenTabletTest, TheStrokeWidensAsThePressureRises) {
    std::vector<QPointF> points;
    std::vector<qreal> pressures;
    // 31 points from x = 50 to x = 350, each 10 apart, with pressure rising from 0 to 1 in steps
    // of 1/30.
    for (int i = 0; i <= 30; ++i) {
        points.emplace_back(50 + 10 * i, 150);
        pressures.push_back(i / 30.0);
    }
    stroke(pen, points, pressures, false);
    ASSERT_TRUE(canvas.hasMarkInProgress());
    // The live frame is copied before release so it can be compared with the finished one.
    const QImage live = canvas.renderFrame().copy();
    send(QEvent::TabletRelease, pen, points.back(), 0, Qt::LeftButton, Qt::NoButton);

    ASSERT_EQ(canvas.store().annotations().size(), 1u);
    const Annotation& mark = canvas.store().annotations().front();
    EXPECT_EQ(mark.pressures.size(), mark.points.size());
    const QImage frame = canvas.renderFrame().copy();
    // Columns 60, 200 and 340 fall on points 1, 15 and 29, with pressures 1/30, 0.5 and 29/30.
    const int light = thicknessAt(frame, 60);
    const int middle = thicknessAt(frame, 200);
    const int hard = thicknessAt(frame, 340);
    EXPECT_LT(light, middle);
    EXPECT_LT(middle, hard);
    // Expected width is 16 × (0.25 + 0.75 × pressure): about 4.4, 10 and 15.6 pixels, within 1.5.
    EXPECT_NEAR(light, 16 * (0.25 + 0.75 * 1 / 30.0), 1.5);
    EXPECT_NEAR(middle, 16 * (0.25 + 0.75 * 0.5), 1.5);
    EXPECT_NEAR(hard, 16 * (0.25 + 0.75 * 29 / 30.0), 1.5);
    EXPECT_EQ(live, frame) << "the stroke looks the same while drawn and once done";
}

TEST_F(PenTabletTest, APressedHighlighterDoesNotDarkenWhereItCrossesItself) {
    tools.setTool(Tool::highlighter);
    tools.setLineWidth(4);
    // Right, down, back left, then a vertical line that crosses both passes, so the stroke
    // overlaps itself.
    const std::vector<QPointF> points{{50, 100}, {300, 100}, {300, 110},
                                      {50, 110}, {175, 40},  {175, 200}};
    std::vector<QImage> shown;
    for (std::size_t n = 1; n <= points.size(); ++n) {
        if (n == 1)
            send(QEvent::TabletPress, pen, points[0], 0.3, Qt::LeftButton, Qt::LeftButton);
        else
            send(QEvent::TabletMove, pen, points[n - 1], 0.3 + 0.1 * n, Qt::NoButton,
                 Qt::LeftButton);
        if (n > 1) // a single point draws nothing yet
            shown.push_back(canvas.renderFrame().copy());
    }
    send(QEvent::TabletRelease, pen, points.back(), 0, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(canvas.store().annotations().size(), 1u);
    const QImage frame = canvas.renderFrame().copy();
    const int alpha = strokeColor(canvas.store().annotations().front()).alpha();
    // The maximum alpha equals the stroke colour's alpha, both live and finished, so crossings do
    // not stack.
    EXPECT_EQ(maximumAlpha(frame), alpha);
    for (const QImage& live : shown)
        EXPECT_EQ(maximumAlpha(live), alpha);
    EXPECT_EQ(shown.back(), frame) << "the stroke looks the same while drawn and once done";
}

TEST_F(PenTabletTest, AMouseStrokeStoresNoPressure) {
    mouseStroke({50, 50}, {250, 80});
    ASSERT_EQ(canvas.store().annotations().size(), 1u);
    EXPECT_TRUE(canvas.store().annotations().front().pressures.empty());
}

TEST_F(PenTabletTest, TheEraserEndErasesWhatItTouchesWhileThePenToolStays) {
    // Three horizontal strokes at y = 50, 150 and 250.
    mouseStroke({50, 50}, {350, 50});
    mouseStroke({50, 150}, {350, 150});
    mouseStroke({50, 250}, {350, 250});
    ASSERT_EQ(canvas.store().annotations().size(), 3u);

    // Hovering erases nothing.
    EXPECT_FALSE(send(QEvent::TabletMove, eraser, {200, 50}, 0, Qt::NoButton, Qt::NoButton));
    EXPECT_EQ(canvas.store().annotations().size(), 3u);

    // Touching down on one stroke, then across another.
    EXPECT_TRUE(send(QEvent::TabletPress, eraser, {200, 50}, 0.5, Qt::LeftButton, Qt::LeftButton));
    EXPECT_EQ(canvas.store().annotations().size(), 2u);
    // Moving down to y = 160 crosses the middle stroke, which is erased too.
    for (int y = 60; y <= 160; y += 5)
        send(QEvent::TabletMove, eraser, QPointF(200, y), 0.5, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(send(QEvent::TabletRelease, eraser, {200, 160}, 0, Qt::LeftButton, Qt::NoButton));
    ASSERT_EQ(canvas.store().annotations().size(), 1u);
    // The stroke left is the bottom one, found by its first point.
    EXPECT_EQ(canvas.store().annotations().front().points.front(), canvas.toCanvasPoint({50, 250}));
    EXPECT_FALSE(canvas.hasMarkInProgress()) << "the eraser end draws nothing";
    EXPECT_EQ(tools.tool(), Tool::pen);

    // Lifted, it erases no more.
    send(QEvent::TabletMove, eraser, {200, 250}, 0, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(canvas.store().annotations().size(), 1u);
}

TEST_F(PenTabletTest, AStylusWithoutPressureIsLeftToComeAsAMouse) {
    const QPointingDevice plain = stylusDevice(QPointingDevice::PointerType::Pen, false, 7003);
    // A stylus without pressure is not accepted, so Qt goes on to send its synthesized mouse event
    // and no tablet mark starts.
    EXPECT_FALSE(send(QEvent::TabletPress, plain, {50, 50}, 1, Qt::LeftButton, Qt::LeftButton));
    EXPECT_FALSE(canvas.hasMarkInProgress());
}
