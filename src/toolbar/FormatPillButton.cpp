/*
 * Small 26 × 22 formatting buttons that show either a styled letter or a drawn list glyph. Both
 * constructors call configure, which fixes the size and forwards QAbstractButton's clicked signal
 * to the onClick callback. setActive only toggles a translucent highlight and repaints. paintEvent
 * draws the highlight first, then the symbol if one was given, and otherwise the button text in
 * the font set by the letter constructor.
 */
#include "toolbar/FormatPillButton.h"

#include <QPainter>
#include <QPainterPath>

namespace markora {

FormatPillButton::FormatPillButton(const QString& letter, bool italic, bool bold, QWidget* parent)
    : QAbstractButton(parent) {
    // Bold and italic are built into the widget font, which paintEvent then uses to draw the text.
    setText(letter);
    QFont letterFont = font();
    letterFont.setPixelSize(13);
    letterFont.setWeight(bold ? QFont::Bold : QFont::Medium);
    letterFont.setItalic(italic);
    setFont(letterFont);
    configure();
}

FormatPillButton::FormatPillButton(Symbol symbol, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol) {
    configure();
}

void FormatPillButton::configure() {
    setFixedSize(26, 22);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onClick)
            onClick();
    });
}

void FormatPillButton::setActive(bool active) {
    m_active = active;
    update();
}

void FormatPillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_active) {
        painter.setPen(Qt::NoPen);
        // 0.3 × 255 = 76.5, which rounds to alpha 77, the same highlight the arrow variant pills
        // use.
        painter.setBrush(QColor(255, 255, 255, qRound(0.3 * 255)));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    if (m_symbol) {
        drawSymbol(painter);
        return;
    }
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// A 12-point glyph in the middle of the pill: three rows, each a marker and a line.
void FormatPillButton::drawSymbol(QPainter& painter) const {
    const QPointF origin(7, 5);
    painter.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap));
    for (int row = 0; row < 3; ++row) {
        // The rows sit at y 6.5, 11 and 15.5, and each line runs from x 11.5 to 19.
        const qreal y = origin.y() + 1.5 + row * 4.5;
        painter.drawLine(QPointF(origin.x() + 4.5, y), QPointF(origin.x() + 12, y));
        // Any symbol other than bulletList draws the row numbers 1 to 3 as markers instead of
        // dots.
        if (*m_symbol == Symbol::bulletList) {
            // Saved and restored so the cleared pen and the brush do not carry over to the next
            // row's line.
            painter.save();
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(QPointF(origin.x() + 1, y), 1.2, 1.2);
            painter.restore();
        } else {
            QFont digits = font();
            digits.setPixelSize(5);
            digits.setBold(true);
            painter.setFont(digits);
            painter.drawText(QRectF(origin.x() - 1.5, y - 3, 4, 6), Qt::AlignCenter,
                             QString::number(row + 1));
        }
    }
}

} // namespace markora
