#pragma once

#include "canvas/LaserTrail.h"

#include <QColor>
#include <QImage>
#include <QPointF>

#include <unordered_map>

class QPainter;

namespace markora {

// Paints what the laser pointer shows over a canvas. A finished piece of trail never changes
// but for its opacity, so its stroke is drawn once into a picture of its own and from then on
// only blended; the dot with its glow is one picture too. A frame of a long trail thus costs
// a few blends, not a stroke of every segment again.
class LaserPainter {
public:
    // Paints `picture` with `painter` in the widget's coordinates (y down) of a canvas
    // `canvasHeight` points tall shown at `dpr`.
    void paint(QPainter& painter, const LaserTrail::Picture& picture, qreal canvasHeight,
               qreal dpr);
    // Lets go of the kept pictures of pieces no longer in `picture`.
    void keepOnly(const LaserTrail::Picture& picture);

private:
    struct Sprite {
        QImage image;
        QPointF topLeft; // widget coordinates
    };

    Sprite pieceSprite(const LaserTrail::Stroke& stroke, qreal canvasHeight, qreal dpr) const;
    const QImage& dotSprite(const QColor& color, qreal dpr);

    std::unordered_map<quint64, Sprite> m_pieces;
    qreal m_piecesDpr = 0;
    qreal m_piecesCanvasHeight = 0;
    QImage m_dot;
    QColor m_dotColor;
};

} // namespace markora
