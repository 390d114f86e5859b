/*
 * Provides the caption bar's small toggle, which shows either a letter styled by its constructor's
 * flags or a list symbol drawn with the shared icons. Both constructors end in configure, which
 * fixes the size, keeps the focus away and forwards clicks to onClick. setActive only stores the
 * flag and repaints. paintEvent lays the translucent highlight under whichever face the button
 * has.
 */
#include "caption/FormatPillButton.h"

#include "shared/Icons.h"

#include <QPainter>
#include <QPainterPath>

namespace markora {

FormatPillButton::FormatPillButton(const QString& letter, bool italic, bool bold, QWidget* parent)
    : QAbstractButton(parent) {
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
    // onClick is read when the click happens, so it may be set or replaced after construction;
    // while it is empty a click does nothing.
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
        painter.setBrush(QColor(255, 255, 255, qRound(0.3 * 255)));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    // A set symbol takes precedence, and the text is then never drawn, so a symbol button has no
    // letter.
    if (m_symbol) {
        drawSymbol(painter);
        return;
    }
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void FormatPillButton::drawSymbol(QPainter& painter) const {
    // The 12×12 box is moved so that its centre meets the button's: in the 26×22 button the
    // centres are (13, 11) and (6, 6), so the icon starts at (7, 5).
    const QRectF box(QPointF(0, 0), QSizeF(12, 12));
    icons::paint(painter,
                 *m_symbol == Symbol::bulletList ? icons::Symbol::listBullet
                                                 : icons::Symbol::listNumber,
                 box.translated(QRectF(rect()).center() - box.center()), Qt::white);
}

} // namespace markora
