#pragma once

#include "canvas/LaserTrail.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRegion>

#include <unordered_map>

class QPainter;

namespace markora {

// Paints what the laser pointer shows over a canvas. A piece of trail changes only by growing
// at its end or in opacity, so its stroke is drawn into a picture of its own a few segments at
// a time, as they come, and only blended from then on; the dot with its glow is one picture
// too. A frame of a long trail thus costs a few blends and the newest segments' strokes, not
// a stroke of every segment again.
class LaserPainter {
public:
    // Paints `picture` with `painter` in the widget's coordinates (y down) of a canvas
    // `canvasHeight` points tall shown at `dpr`.
    // Only what falls in `region` (widget coordinates) needs painting.
    void paint(QPainter& painter, const LaserTrail::Picture& picture, qreal canvasHeight, qreal dpr,
               const QRegion& region);
    // Lets go of the kept pictures of pieces no longer in `picture`.
    void keepOnly(const LaserTrail::Picture& picture);

private:
    struct Sprite {
        QImage image;
        QPointF topLeft; // widget coordinates
        std::size_t pointsDrawn = 0;
        bool roomToGrow = false;
    };

    // Brings the picture of `stroke` up to date with its points.
    void drawPiece(Sprite& sprite, const LaserTrail::Stroke& stroke, qreal canvasHeight,
                   qreal dpr) const;
    const QImage& dotSprite(const QColor& color, qreal dpr);

    std::unordered_map<quint64, Sprite> m_pieces;
    qreal m_piecesDpr = 0;
    qreal m_piecesCanvasHeight = 0;
    QImage m_dot;
    QColor m_dotColor;
};

} // namespace markora
