/*
 * Builds the mouse pointer for each tool. Pen, highlighter and eraser cursors are painted into
 * small transparent images, with a dark outline over a white body, by a painter flipped to y-up.
 * The other tools use platform shapes. `cursorForTool` builds its table once, on its first call,
 * at the highest device pixel ratio among the screens.
 */
#include "canvas/CanvasCursors.h"

#include "model/ToolController.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QScreen>

#include <map>

namespace markora {

namespace {

const QColor outline = QColor::fromRgbF(0, 0, 0, 0.88f);
const QColor bodyFill = Qt::white;
constexpr qreal outlineWidth = 1.2;

// A transparent image `side` points square whose painter draws y-up from the bottom-left.
QImage cursorCanvas(int side, qreal dpr, QPainter& painter) {
    // The image is `side * dpr` device pixels but is painted in points: 24 points at dpr 2 is
    // 48×48 pixels.
    QImage image(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    painter.begin(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The painter stays active on the returned image, and each caller ends it before using the
    // picture.
    painter.translate(0, side);
    painter.scale(1, -1);
    return image;
}

void drawBody(QPainter& painter, const QPolygonF& body) {
    painter.setPen(QPen(outline, outlineWidth));
    painter.setBrush(bodyFill);
    painter.drawPolygon(body);
}

DrawnCursor penCursor(qreal dpr) {
    QPainter painter;
    QImage image = cursorCanvas(24, dpr, painter);
    // The nib tip at the origin lands at (2, 2) y-up, which is (2, 24 − 2 = 22) from the top-left;
    // that is the hot spot returned below.
    painter.translate(2, 2);
    painter.rotate(45); // counter-clockwise, the y axis pointing up
    drawBody(painter, QPolygonF({{0, 0}, {3, 2}, {18, 2}, {18, -2}, {3, -2}}));
    painter.drawLine(QPointF(13, 2), QPointF(13, -2));
    painter.end();
    return {image, QPoint(2, 22)};
}

DrawnCursor highlighterCursor(qreal dpr) {
    QPainter painter;
    QImage image = cursorCanvas(24, dpr, painter);
    painter.translate(2.5, 2.5);
    painter.rotate(45);
    // The short edge at x 0 gives the highlighter a blunt chisel tip instead of a point.
    drawBody(painter, QPolygonF({{0, -1.92}, {0, 1.92}, {3.5, 3}, {17, 3}, {17, -3}, {3.5, -3}}));
    QColor nib = palette::systemYellow;
    nib.setAlphaF(0.55f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(nib);
    painter.drawRect(QRectF(5, -2.2, 10.5, 4.4));
    painter.end();
    return {image, QPoint(2, 22)};
}

DrawnCursor eraserCursor(qreal dpr) {
    QPainter painter;
    QImage image = cursorCanvas(22, dpr, painter);
    painter.setPen(QPen(outline, outlineWidth));
    painter.setBrush(bodyFill);
    // The hot spot (11, 17) is the middle of the body's bottom edge: x is 3 + 16/2, and y is 22 −
    // 5.
    painter.drawRoundedRect(QRectF(3, 5, 16, 10), 2, 2);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.45f), 1));
    painter.drawLine(QPointF(3, 10), QPointF(19, 10));
    painter.end();
    return {image, QPoint(11, 17)};
}

qreal highestDevicePixelRatio() {
    qreal dpr = 1;
    // Before a QGuiApplication exists no screens are queried, so the ratio stays 1.
    if (qGuiApp) {
        for (const QScreen* screen : QGuiApplication::screens())
            dpr = std::max(dpr, screen->devicePixelRatio());
    }
    return dpr;
}

} // namespace

DrawnCursor drawnCursor(Tool tool, qreal dpr) {
    switch (tool) {
    case Tool::pen:
        return penCursor(dpr);
    case Tool::highlighter:
        return highlighterCursor(dpr);
    case Tool::eraser:
        return eraserCursor(dpr);
    default:
        return {};
    }
}

QCursor cursorForTool(Tool tool) {
    // The ratio is read only on this first call, so it is not updated when screens change later.
    static const std::map<Tool, QCursor> table = [] {
        std::map<Tool, QCursor> cursors{
            {Tool::cursor, QCursor(Qt::ArrowCursor)},    {Tool::text, QCursor(Qt::IBeamCursor)},
            {Tool::arrow, QCursor(Qt::CrossCursor)},     {Tool::line, QCursor(Qt::CrossCursor)},
            {Tool::rectangle, QCursor(Qt::CrossCursor)}, {Tool::ellipse, QCursor(Qt::CrossCursor)},
        };
        const qreal dpr = highestDevicePixelRatio();
        for (Tool drawn : {Tool::pen, Tool::highlighter, Tool::eraser}) {
            const DrawnCursor cursor = drawnCursor(drawn, dpr);
            cursors.emplace(drawn, QCursor(QPixmap::fromImage(cursor.image), cursor.hotSpot.x(),
                                           cursor.hotSpot.y()));
        }
        return cursors;
    }();
    const auto found = table.find(tool);
    // A tool missing from the table gets a crosshair.
    return found != table.end() ? found->second : QCursor(Qt::CrossCursor);
}

} // namespace markora
