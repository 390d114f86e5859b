#pragma once

#include "shared/Icons.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

namespace markora {

// A 32 × 30 toolbar button showing one symbol tinted white, with a soft pill behind it while
// it stands for the current tool (or an open whiteboard). It never takes the keyboard focus.
class ToolbarIconButton : public QAbstractButton {
public:
    // Paints a glyph in its own colours into the given box.
    using GlyphPainter = std::function<void(QPainter&, const QRectF&)>;

    explicit ToolbarIconButton(icons::Symbol symbol, QWidget* parent = nullptr);
    ToolbarIconButton(GlyphPainter glyph, QSizeF glyphSize, QWidget* parent = nullptr);

    void setSymbol(icons::Symbol symbol);
    std::optional<icons::Symbol> symbol() const { return m_symbol; }

    bool isSelectedTool() const { return m_isSelectedTool; }
    // A change shows or hides the pill and sets the tint: opaque white when selected, 85 %
    // white when not. Writing the current value changes nothing, so a button never selected
    // keeps its initial opaque tint.
    void setSelectedTool(bool selected);

    const QColor& tint() const { return m_tint; }
    bool isPillVisible() const { return m_isSelectedTool; }
    // The pill's rectangle: the bounds inset by 2 on every side.
    QRect pillRect() const { return rect().adjusted(2, 2, -2, -2); }

    QSize sizeHint() const override { return {32, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<icons::Symbol> m_symbol;
    GlyphPainter m_glyph;
    QSizeF m_glyphSize;
    bool m_isSelectedTool = false;
    QColor m_tint = Qt::white;
};

} // namespace markora
