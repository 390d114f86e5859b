/*
 * Draws a fixed 32 × 30 toolbar button from either a library symbol or a glyph painter supplied by
 * the caller, with a pill behind it when its tool is selected. setSymbol switches a glyph button
 * over to a symbol. setSelectedTool sets the tint that symbols are painted with.
 */
#include "toolbar/ToolbarIconButton.h"

#include <QPainter>
#include <QPainterPath>

namespace markora {

namespace {
void setUpButton(QAbstractButton& button) {
    button.setFixedSize(32, 30);
    button.setFocusPolicy(Qt::NoFocus);
    button.setCursor(Qt::PointingHandCursor);
}
} // namespace

ToolbarIconButton::ToolbarIconButton(icons::Symbol symbol, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol) {
    setUpButton(*this);
}

ToolbarIconButton::ToolbarIconButton(GlyphPainter glyph, QSizeF glyphSize, QWidget* parent)
    : QAbstractButton(parent)
    , m_glyph(std::move(glyph))
    , m_glyphSize(glyphSize) {
    setUpButton(*this);
}

void ToolbarIconButton::setSymbol(icons::Symbol symbol) {
    m_symbol = symbol;
    // Clearing the glyph leaves the symbol as the button's only content.
    m_glyph = nullptr;
    update();
}

void ToolbarIconButton::setSelectedTool(bool selected) {
    if (selected == m_isSelectedTool)
        return;
    m_isSelectedTool = selected;
    // A selected tool paints pure white, the others white at alpha 217. The tint applies only to
    // symbols, not to glyph painters.
    m_tint = selected ? QColor(255, 255, 255) : QColor(255, 255, 255, 217);
    update();
}

void ToolbarIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_isSelectedTool) {
        QPainterPath pill;
        pill.addRoundedRect(QRectF(pillRect()), 6, 6);
        painter.fillPath(pill, QColor(255, 255, 255, 46));
    }
    // Set after the pill is filled, so only the icon dims while the button is pressed.
    if (isDown())
        painter.setOpacity(0.6);
    const QPointF centre = QRectF(rect()).center();
    if (m_symbol) {
        const qreal size = icons::toolbarSymbolSize;
        icons::paint(painter, *m_symbol,
                     QRectF(centre - QPointF(size, size) / 2, QSizeF(size, size)), m_tint);
    } else if (m_glyph) {
        // The glyph gets a rect of m_glyphSize, centred in the button.
        const QPointF half(m_glyphSize.width() / 2, m_glyphSize.height() / 2);
        m_glyph(painter, QRectF(centre - half, m_glyphSize));
    }
}

} // namespace markora
