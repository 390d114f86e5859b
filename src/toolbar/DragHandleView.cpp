/*
 * Draws a six-dot grip and moves a separate window when the pointer drags it. A press records the
 * pointer's global position and the window's origin. Each move places the window at that origin
 * plus the pointer's travel, and a release ends the drag. Until a window is set through
 * setPanelToDrag, presses and moves do nothing.
 */
#include "toolbar/DragHandleView.h"

#include <QMouseEvent>
#include <QPainter>

namespace markora {

DragHandleView::DragHandleView(QWidget* parent)
    : QWidget(parent) {
    setFixedWidth(16);
    setMinimumHeight(30);
    setToolTip(QStringLiteral("Drag to move toolbar"));
    setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void DragHandleView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 140));
    // Two columns by three rows of dots, 5.5 apart, centred.
    constexpr qreal diameter = 2.5;
    constexpr qreal pitch = 5.5;
    // The dot block is 5.5 + 2.5 = 8 px wide and 2 × 5.5 + 2.5 = 13.5 px tall. At the fixed 16 px
    // width, x0 is 4.
    const qreal x0 = (width() - 8.0) / 2.0;
    const qreal y0 = (height() - 13.5) / 2.0;
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 3; ++row)
            painter.drawEllipse(QRectF(x0 + pitch * column, y0 + pitch * row, diameter, diameter));
}

void DragHandleView::mousePressEvent(QMouseEvent* event) {
    if (!m_panelToDrag || event->button() != Qt::LeftButton)
        return;
    m_isDragging = true;
    setCursor(Qt::ClosedHandCursor);
    // Global positions: the window moves under the pointer, so local ones would drift.
    m_initialMouseLocation = event->globalPosition().toPoint();
    m_initialPanelOrigin = m_panelToDrag->pos();
}

void DragHandleView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_panelToDrag || !m_isDragging)
        return;
    // For example, pressing at (100, 100) with the window at (50, 20) and then moving to (130, 95)
    // puts the window at (80, 15).
    m_panelToDrag->move(m_initialPanelOrigin + event->globalPosition().toPoint() -
                        m_initialMouseLocation);
}

void DragHandleView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Any left release ends the drag, even when no window is set.
    m_isDragging = false;
    setCursor(Qt::OpenHandCursor);
}

} // namespace markora
