#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>

class QPainter;

// Markora's own vector icons. Every symbol is a path drawn in code, so it is sharp at any
// device pixel ratio and takes any tint. Toolbar symbols are designed on a 14-point box
// with a medium stroke; the arrow-variant glyphs on a 20-point box.
namespace markora::icons {

enum class Symbol {
    cursorArrow,
    pencilTip,
    highlighter,
    arrowUpRight,
    lineDiagonal,
    rectangle,
    circle,
    textFormat,
    eraser,
    laserPointer,
    numberedStep,
    undo,
    redo,
    camera,
    trash,
    chevronLeft,
    chevronRight,
    listBullet,
    listNumber,
    plainArrowVariant,
    captionArrowVariant,
    // The settings window's glyphs, on the toolbar's 14-point box.
    gear,
    keyboard,
    lockShield,
    infoCircle,
    sidebarLeft,
    handRaised,
    docOnDoc,
    squareArrowDown,
    accessibility,
    video,
    display,
    arrowUpForwardApp,
    laptop,
    globe,
    xmark,
};

// The point size the toolbar shows its symbols at.
inline constexpr qreal toolbarSymbolSize = 14.0;

// The size of the box the symbol is designed in.
QSizeF designSize(Symbol symbol);

// Paints the symbol in `tint`, scaled to fit `box` and centred in it.
void paint(QPainter& painter, Symbol symbol, const QRectF& box, const QColor& tint);

// The symbol rendered for one device pixel ratio; `size` is in device-independent pixels.
QPixmap pixmap(Symbol symbol, const QSizeF& size, qreal devicePixelRatio, const QColor& tint);

// An icon that re-renders the symbol for every requested size and scale. Disabled icons
// are drawn at 35 % of the tint's opacity.
QIcon icon(Symbol symbol, const QColor& tint = Qt::white);

// The whiteboard toggle's glyph: a small white board with writing and a pen, in its own
// colours (it is not tinted). Designed on a 22 × 18 box.
inline constexpr QSizeF whiteboardGlyphSize{22.0, 18.0};
void paintWhiteboardGlyph(QPainter& painter, const QRectF& box);

} // namespace markora::icons
