#pragma once

#include "canvas/LaserTrail.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRegion>
#include <QSizeF>

#include <unordered_map>

class QPainter;

namespace markora {

// Paints what the laser pointer shows over a canvas. A piece of trail is fully opaque for as
// long as it can grow (it fades by the age of its oldest part, and a segment drawn a piece's
// time after that part begins the next piece), so a piece that shows opaque is stroked
// straight onto the canvas, only its segments that reach into the repainted area. Once it
// fades it never changes again but in opacity: its stroke is drawn once into a picture of
// its own, and only blended from then on, so that its overlaps never darken. The dot with its
// glow is one picture too. A frame thus costs the newest segments' strokes and a few blends.
class LaserPainter {
public:
    // Paints `picture` with `painter` in the widget's coordinates (y down) of a canvas of
    // `canvasSize` points shown at `dpr`, within `region` (widget coordinates) only: the
    // painter's own clip is set to each of its rectangles in turn.
    void paint(QPainter& painter, const LaserTrail::Picture& picture, QSizeF canvasSize, qreal dpr,
               const QRegion& region);
    // Lets go of the kept pictures of pieces no longer in `picture`.
    void keepOnly(const LaserTrail::Picture& picture);
    // Device pixels of the pictures kept for fading pieces; for tests.
    qint64 keptPixels() const;

private:
    struct Sprite {
        QImage image;
        QPointF topLeft; // widget coordinates
        std::size_t pointsDrawn = 0;
    };

    // Draws the picture of `stroke`, just large enough to hold what of it lies on the canvas:
    // the pointer's positions can lie far outside it.
    static void drawSprite(Sprite& sprite, const LaserTrail::Stroke& stroke, QSizeF canvasSize,
                           qreal dpr);
    const QImage& dotSprite(const QColor& color, qreal dpr);

    std::unordered_map<quint64, Sprite> m_pieces;
    qreal m_piecesDpr = 0;
    QSizeF m_piecesCanvasSize;
    QImage m_dot;
    QColor m_dotColor;
};

} // namespace markora
