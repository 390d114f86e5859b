/*
 * Draws a scroll bar as a bare rounded knob that shows on activity and hides again after a quiet
 * spell. Entering the bar or any value change calls wake, which shows the knob and restarts the
 * single-shot idle timer. When the timer fires, the knob hides unless it is hovered or dragged.
 * installSleekScrollBars swaps these bars into the scroll areas under a widget.
 */
#include "settings/SleekScrollBar.h"

#include <QAbstractScrollArea>
#include <QPainter>

namespace markora {

SleekScrollBar::SleekScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleMilliseconds);
    // While hovered or dragged, the timer is re-armed so the knob never vanishes under the
    // pointer; hiding needs only a repaint, since paintEvent then draws nothing.
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (underMouse() || isSliderDown()) {
            m_idle.start();
            return;
        }
        m_showing = false;
        update();
    });
    // The bar paints only the knob, or nothing at all, so it must not claim to cover its whole
    // area.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QSize SleekScrollBar::sizeHint() const {
    return orientation() == Qt::Vertical ? QSize(thickness, 40) : QSize(40, thickness);
}

void SleekScrollBar::wake() {
    m_showing = true;
    m_idle.start();
    update();
}

void SleekScrollBar::enterEvent(QEnterEvent* event) {
    wake();
    QScrollBar::enterEvent(event);
}

// Leaving only starts the countdown; the knob stays drawn until the interval runs out.
void SleekScrollBar::leaveEvent(QEvent* event) {
    m_idle.start();
    QScrollBar::leaveEvent(event);
}

// Only value changes wake the bar; range and other changes do not.
void SleekScrollBar::sliderChange(SliderChange change) {
    QScrollBar::sliderChange(change);
    if (change == SliderValueChange)
        wake();
}

void SleekScrollBar::paintEvent(QPaintEvent*) {
    // Nothing to scroll also means a zero range, which the divisions below would otherwise hit.
    if (!m_showing || maximum() <= minimum())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool vertical = orientation() == Qt::Vertical;
    const qreal length = vertical ? height() : width();
    const qreal range = maximum() - minimum();
    // Knob length is the visible share of the track, at least 24: a 400 px bar with range 600 and
    // page 200 gives 400·200/800 = 100, and position 300 gives a start of 300·300/600 = 150.
    const qreal knobLength = std::max(24.0, length * pageStep() / (range + pageStep()));
    const qreal start = (length - knobLength) * (sliderPosition() - minimum()) / range;
    // The knob is 6 px wide when hovered and 4 px otherwise, set 1 px in from the far edge.
    const qreal breadth = underMouse() ? thickness - 2.0 : thickness - 4.0;
    const QRectF knob = vertical
                            ? QRectF(width() - breadth - 1.0, start, breadth, knobLength)
                            : QRectF(start, height() - breadth - 1.0, knobLength, breadth);
    QColor color = palette().color(QPalette::WindowText);
    color.setAlphaF(0.45f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(knob, breadth / 2.0, breadth / 2.0);
}

void installSleekScrollBars(QWidget* root) {
    if (!root)
        return;
    // Bars that are already this type are left alone; the area takes ownership of each new bar,
    // which is why no parent is passed.
    for (auto* area : root->findChildren<QAbstractScrollArea*>()) {
        if (!qobject_cast<SleekScrollBar*>(area->verticalScrollBar()))
            area->setVerticalScrollBar(new SleekScrollBar(Qt::Vertical));
        if (!qobject_cast<SleekScrollBar*>(area->horizontalScrollBar()))
            area->setHorizontalScrollBar(new SleekScrollBar(Qt::Horizontal));
    }
}

} // namespace markora
