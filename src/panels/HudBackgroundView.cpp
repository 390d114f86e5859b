#include "panels/HudBackgroundView.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

namespace markora {

HudBackgroundView::HudBackgroundView(qreal cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius) {}

void HudBackgroundView::setContent(QWidget* content) {
    m_content = content;
    content->setParent(this);
    placeContent();
}

void HudBackgroundView::placeContent() {
    if (!m_content)
        return;
    if (QLayout* layout = m_content->layout()) {
        layout->invalidate();
        layout->activate();
    }
    const QSize size = m_content->sizeHint();
    m_content->setGeometry(0, (height() - size.height()) / 2, size.width(), size.height());
}

void HudBackgroundView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_cornerRadius,
                         m_cornerRadius);
    // Dark HUD material: a near-black fill that lets a little of the screen through, and a
    // faint light rim so the edge reads on dark backgrounds too.
    painter.fillPath(shape, QColor(30, 30, 34, 225));
    painter.strokePath(shape, QPen(QColor(255, 255, 255, 38), 1.0));
}

void HudBackgroundView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeContent();
}

} // namespace markora
