/*
 * Paints a palette button as an optional dark halo, then a filled dot scaled by the pulse
 * animation, then a white ring when the button is ringed. Look fixes the cell size at
 * construction.
 */
#include "toolbar/PaletteDotButton.h"

#include <QPainter>

namespace markora {

PaletteDotButton::PaletteDotButton(const Look& look, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(look)
    , m_pulse(this) {
    setFixedSize(look.cellSize);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void PaletteDotButton::setRinged(bool ringed) {
    if (ringed == m_ringed)
        return;
    m_ringed = ringed;
    update();
}

void PaletteDotButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Only the dot follows the pulse; the ring keeps its fixed diameter.
    const qreal radius = m_look.dotDiameter / 2.0 * m_pulse.scale();
    if (m_look.dotShadow) {
        // A soft dark halo so light colours stand out on the light rim of the toolbar.
        for (int step = 3; step >= 1; --step) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 22));
            painter.drawEllipse(centre, radius + step * 0.5, radius + step * 0.5);
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_look.dotColor);
    painter.drawEllipse(centre, radius, radius);
    if (m_ringed) {
        const qreal ringRadius = m_look.ringDiameter / 2.0;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 2.0));
        // For the swatches' 26 px ring in a 28 px cell, the 2 px pen covers radii 12 to 14, which
        // reaches exactly to the cell edge.
        painter.drawEllipse(centre, ringRadius, ringRadius);
    }
}

} // namespace markora
