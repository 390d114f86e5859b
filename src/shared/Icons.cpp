/*
 * Draws the app's vector symbols with QPainter and turns them into pixmaps and icons. Each symbol
 * is drawn in its own design box. Most use a square box with y running down. The two arrow
 * variants use a 20-point box with y running up. paint maps that box uniformly and centred onto
 * the target rectangle, then hands the arrow variants to drawVariantGlyph and every other symbol
 * to drawToolbarSymbol, which passes unknown ones on to drawSettingsSymbol. Its save/restore pair
 * undoes any transform or composition change a drawer leaves behind. The whiteboard glyph is a
 * separate multi-colour drawing with its own box.
 */
#include "shared/Icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace markora::icons {

namespace {

// Stroke width of a medium-weight symbol on its 14-point design box.
constexpr qreal mediumStroke = 1.5;
// Used for secondary lines such as outlines and inner details, so they read lighter than the main
// strokes.
constexpr qreal thinStroke = 1.1;

// The first point opens the subpath and each later one adds a straight line to it; an empty list
// gives an empty path, and one point gives only a move.
QPainterPath polyline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    return path;
}

// Closing joins the last point back to the first, so a stroked outline has no gap and a filled one
// has a defined edge.
QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath path = polyline(points);
    path.closeSubpath();
    return path;
}

QPainterPath segment(QPointF from, QPointF to) {
    return polyline({from, to});
}

// Binds a painter to one tint so that every step of a symbol uses the same colour. Its strokes use
// round caps and joins. painter() exposes the raw painter to the few symbols that change
// composition or transform.
class SymbolPainter {
public:
    SymbolPainter(QPainter& painter, const QColor& tint)
        : m_painter(painter)
        , m_tint(tint) {}

    void stroke(const QPainterPath& path, qreal width = mediumStroke) {
        QPen pen(m_tint, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        m_painter.strokePath(path, pen);
    }
    void fill(const QPainterPath& path) { m_painter.fillPath(path, m_tint); }
    QPainter& painter() { return m_painter; }

private:
    QPainter& m_painter;
    QColor m_tint;
};

// Shared by undo and redo; redo mirrors the painter before calling it.
void drawUTurn(SymbolPainter& p) {
    // Points left: the arrow head on the left, the turn on the right.
    QPainterPath body;
    body.moveTo(2.2, 5.0);
    body.lineTo(8.6, 5.0);
    // The arc's rectangle has its top-centre at (8.6, 5.0), where the line ends. Starting at 90°
    // and sweeping −180° turns clockwise on screen, through the right side (12.1, 8.5), to the
    // bottom at (8.6, 12.0).
    body.arcTo(QRectF(5.1, 5.0, 7.0, 7.0), 90, -180);
    body.lineTo(5.5, 12.0);
    p.stroke(body);
    // The head is a chevron whose tip sits on the shaft's left end, (2.2, 5.0).
    p.stroke(polyline({{5.0, 2.2}, {2.2, 5.0}, {5.0, 7.8}}));
}

// Draws one 14-point symbol in design coordinates (y down).
QPainterPath roundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath ellipse(QPointF centre, qreal rx, qreal ry) {
    QPainterPath path;
    path.addEllipse(centre, rx, ry);
    return path;
}

// Glyphs of the settings window: the four sidebar sections and the rows of the panes.
void drawSettingsSymbol(SymbolPainter& p, Symbol symbol) {
    // Symbols with no case here draw nothing.
    switch (symbol) {
    case Symbol::gear: {
        QPainterPath teeth;
        // The eight teeth are radial strokes at 45° steps, from radius 4.2 to 6.2 around (7, 7).
        // For example, i = 2 gives direction (0, 1), so its tooth runs from (7, 11.2) to (7,
        // 13.2). The 2.2 width turns each stroke into a block.
        for (int i = 0; i < 8; ++i) {
            const qreal angle = i * std::numbers::pi / 4.0;
            const QPointF dir(std::cos(angle), std::sin(angle));
            teeth.moveTo(QPointF(7.0, 7.0) + dir * 4.2);
            teeth.lineTo(QPointF(7.0, 7.0) + dir * 6.2);
        }
        p.stroke(teeth, 2.2);
        // The ring's outer radius of 4.6 reaches past the teeth's inner end at 4.2, so teeth and
        // ring join; odd-even fill turns the inner 1.9 circle into the hole.
        QPainterPath ring = ellipse({7.0, 7.0}, 4.6, 4.6);
        ring.addEllipse(QPointF(7.0, 7.0), 1.9, 1.9);
        ring.setFillRule(Qt::OddEvenFill);
        p.fill(ring);
        break;
    }
    case Symbol::keyboard: {
        p.stroke(roundedRect(QRectF(1.0, 3.2, 12.0, 7.6), 1.4), thinStroke);
        // Two rows of key caps at x = 3, 5, 7, 9 and 11 (the loop stops before 11.5) give five
        // keys per row. The stroke below them is the space bar.
        for (const qreal y : {5.4, 7.4})
            for (qreal x = 3.0; x < 11.5; x += 2.0)
                p.fill(roundedRect(QRectF(x - 0.6, y - 0.55, 1.2, 1.1), 0.3));
        p.stroke(segment({4.6, 9.3}, {9.4, 9.3}), 1.0);
        break;
    }
    case Symbol::lockShield: {
        p.fill(polygon({{7.0, 0.8}, {12.4, 2.8}, {12.0, 8.0}, {7.0, 13.3}, {2.0, 8.0}, {1.6, 2.8}}));
        QPainter& painter = p.painter();
        painter.save();
        // Clear mode erases the pixels already drawn wherever the lock's body and shackle fall, so
        // the lock appears as a hole in the shield. This shows only on a target with an alpha
        // channel. The pen and brush colour do not decide the result.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(roundedRect(QRectF(5.0, 6.0, 4.0, 3.4), 0.6), Qt::black);
        painter.strokePath(polyline({{5.9, 6.0}, {5.9, 4.8}, {8.1, 4.8}, {8.1, 6.0}}),
                           QPen(Qt::black, 0.9));
        painter.restore();
        break;
    }
    case Symbol::infoCircle: {
        QPainterPath disc = ellipse({7.0, 7.0}, 6.2, 6.2);
        // The dot and the bar each lie inside the disc once, so odd-even fill cuts them out as
        // holes.
        disc.addEllipse(QPointF(7.0, 4.2), 0.95, 0.95);
        disc.addRect(QRectF(6.2, 6.0, 1.6, 4.8));
        disc.setFillRule(Qt::OddEvenFill);
        p.fill(disc);
        break;
    }
    case Symbol::sidebarLeft:
        p.stroke(roundedRect(QRectF(1.2, 2.5, 11.6, 9.0), 1.6));
        p.stroke(segment({5.0, 2.5}, {5.0, 11.5}));
        break;
    case Symbol::handRaised:
        for (const qreal x : {4.2, 6.2, 8.2, 10.2})
            p.stroke(segment({x, x == 4.2 || x == 10.2 ? 4.0 : 2.4}, {x, 8.0}), 1.4);
        p.stroke(polyline({{2.2, 7.2}, {3.8, 10.8}, {6.0, 12.8}, {9.2, 12.8}, {10.2, 11.2},
                           {10.2, 8.0}}));
        break;
    case Symbol::docOnDoc:
        p.stroke(roundedRect(QRectF(4.4, 1.4, 7.6, 9.2), 1.2));
        // Only the back sheet's left and bottom edges are drawn, so it reads as lying behind the
        // front one.
        p.stroke(polyline({{2.0, 4.2}, {2.0, 12.6}, {8.6, 12.6}}));
        break;
    case Symbol::squareArrowDown:
        // The tray is open at the top between x 4.0 and 10.0, which leaves room for the arrow to
        // drop in.
        p.stroke(polyline({{4.0, 5.2}, {1.8, 5.2}, {1.8, 12.6}, {12.2, 12.6}, {12.2, 5.2},
                           {10.0, 5.2}}));
        p.stroke(segment({7.0, 1.2}, {7.0, 9.4}));
        p.stroke(polyline({{4.6, 7.0}, {7.0, 9.4}, {9.4, 7.0}}));
        break;
    case Symbol::accessibility:
        p.stroke(ellipse({7.0, 7.0}, 6.0, 6.0), thinStroke);
        p.fill(ellipse({7.0, 3.7}, 1.1, 1.1));
        p.stroke(segment({3.8, 5.6}, {10.2, 5.6}), 1.2);
        p.stroke(polyline({{5.2, 11.0}, {7.0, 7.6}, {8.8, 11.0}}), 1.2);
        p.stroke(segment({7.0, 5.6}, {7.0, 7.6}), 1.2);
        break;
    case Symbol::video:
        p.fill(roundedRect(QRectF(0.8, 3.6, 8.6, 6.8), 1.6));
        p.fill(polygon({{9.9, 6.4}, {13.2, 4.2}, {13.2, 9.8}, {9.9, 7.6}}));
        break;
    case Symbol::display:
        p.stroke(roundedRect(QRectF(1.2, 1.8, 11.6, 8.0), 1.2));
        p.stroke(segment({4.4, 12.4}, {9.6, 12.4}));
        p.stroke(segment({7.0, 9.8}, {7.0, 12.4}), thinStroke);
        break;
    case Symbol::arrowUpForwardApp:
        // The frame leaves its top-right corner open, from (6.0, 2.2) round to (11.8, 8.0), and
        // the arrow leaves through that gap.
        p.stroke(polyline({{6.0, 2.2}, {2.8, 2.2}, {1.8, 3.2}, {1.8, 11.2}, {2.8, 12.2},
                           {10.8, 12.2}, {11.8, 11.2}, {11.8, 8.0}}));
        p.stroke(segment({6.6, 7.4}, {12.4, 1.6}));
        p.stroke(polyline({{8.2, 1.6}, {12.4, 1.6}, {12.4, 5.8}}));
        break;
    case Symbol::laptop:
        p.stroke(roundedRect(QRectF(2.6, 2.6, 8.8, 6.6), 1.0));
        p.stroke(polyline({{0.6, 11.6}, {13.4, 11.6}}), 1.7);
        break;
    case Symbol::globe:
        p.stroke(ellipse({7.0, 7.0}, 6.0, 6.0), thinStroke);
        p.stroke(ellipse({7.0, 7.0}, 2.6, 6.0), thinStroke);
        p.stroke(segment({1.0, 7.0}, {13.0, 7.0}), thinStroke);
        p.stroke(segment({2.2, 3.8}, {11.8, 3.8}), 0.9);
        p.stroke(segment({2.2, 10.2}, {11.8, 10.2}), 0.9);
        break;
    case Symbol::xmark:
        p.stroke(segment({3.0, 3.0}, {11.0, 11.0}), 1.8);
        p.stroke(segment({11.0, 3.0}, {3.0, 11.0}), 1.8);
        break;
    default:
        break;
    }
}

void drawToolbarSymbol(SymbolPainter& p, Symbol symbol) {
    // Any symbol without a case here falls through to the settings glyphs.
    switch (symbol) {
    case Symbol::cursorArrow:
        p.stroke(polygon({{3.5, 1.5},
                          {3.5, 11.6},
                          {5.9, 9.4},
                          {7.6, 12.9},
                          {9.2, 12.1},
                          {7.5, 8.7},
                          {10.8, 8.5}}),
                 1.3);
        break;
    case Symbol::pencilTip:
        p.stroke(polygon({{4.0, 1.5}, {10.0, 1.5}, {10.0, 6.0}, {7.0, 12.5}, {4.0, 6.0}}));
        p.stroke(segment({4.0, 6.0}, {10.0, 6.0}), thinStroke);
        p.fill(polygon({{5.8, 10.0}, {8.2, 10.0}, {7.0, 12.6}}));
        break;
    case Symbol::highlighter:
        p.stroke(polygon({{4.5, 1.5}, {9.5, 1.5}, {9.5, 6.5}, {4.5, 6.5}}));
        p.stroke(polygon({{4.5, 6.5}, {9.5, 6.5}, {8.6, 9.0}, {5.4, 9.0}}));
        p.fill(polygon({{5.4, 9.0}, {8.6, 9.0}, {8.6, 10.8}, {5.4, 12.4}}));
        p.stroke(segment({2.0, 13.0}, {12.0, 13.0}), thinStroke);
        break;
    case Symbol::arrowUpRight:
        p.stroke(segment({3.0, 11.0}, {11.0, 3.0}));
        p.stroke(polyline({{5.2, 3.0}, {11.0, 3.0}, {11.0, 8.8}}));
        break;
    case Symbol::lineDiagonal:
        p.stroke(segment({2.5, 11.5}, {11.5, 2.5}));
        break;
    case Symbol::rectangle: {
        QPainterPath path;
        path.addRoundedRect(QRectF(1.5, 3.0, 11.0, 8.0), 1.5, 1.5);
        p.stroke(path);
        break;
    }
    case Symbol::circle: {
        QPainterPath path;
        path.addEllipse(QPointF(7.0, 7.0), 5.5, 5.5);
        p.stroke(path);
        break;
    }
    case Symbol::textFormat: {
        // "Aa": a capital A and a small a.
        p.stroke(polyline({{1.2, 12.0}, {4.6, 2.5}, {8.0, 12.0}}));
        p.stroke(segment({2.4, 8.7}, {6.8, 8.7}));
        QPainterPath bowl;
        bowl.addEllipse(QPointF(10.5, 9.8), 2.0, 2.2);
        p.stroke(bowl, 1.3);
        p.stroke(segment({12.6, 7.3}, {12.6, 12.0}), 1.3);
        break;
    }
    case Symbol::eraser:
        p.stroke(polygon({{1.8, 8.6}, {7.4, 3.0}, {12.0, 7.6}, {6.4, 13.2}}));
        p.stroke(segment({4.6, 5.8}, {9.2, 10.4}), thinStroke);
        p.stroke(segment({6.4, 13.2}, {12.5, 13.2}), thinStroke);
        break;
    case Symbol::laserPointer:
        // A beam ending in a lit dot with a halo.
        p.stroke(segment({2.0, 12.0}, {7.0, 7.0}));
        p.fill(ellipse({10.0, 4.0}, 1.9, 1.9));
        p.stroke(ellipse({10.0, 4.0}, 3.4, 3.4), thinStroke);
        break;
    case Symbol::numberedStep: {
        // A disc with a "1" cut out of it.
        p.fill(ellipse({7.0, 7.0}, 6.0, 6.0));
        QPainter& painter = p.painter();
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.strokePath(polyline({{5.4, 5.2}, {7.4, 3.6}, {7.4, 10.4}}),
                           QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.restore();
        break;
    }
    case Symbol::undo:
        drawUTurn(p);
        break;
    case Symbol::redo:
        // Translate then scale −1 maps x to 14 − x, so the undo arrow's tip at 2.2 lands at 11.8.
        // The mirror stays on the painter until paint restores it.
        p.painter().translate(14.0, 0.0);
        p.painter().scale(-1.0, 1.0);
        drawUTurn(p);
        break;
    case Symbol::camera: {
        QPainterPath body;
        body.addRoundedRect(QRectF(1.2, 4.0, 11.6, 8.5), 2.0, 2.0);
        p.stroke(body);
        p.stroke(polyline({{4.4, 4.0}, {5.4, 2.2}, {8.6, 2.2}, {9.6, 4.0}}));
        QPainterPath lens;
        lens.addEllipse(QPointF(7.0, 8.2), 2.3, 2.3);
        p.stroke(lens);
        break;
    }
    case Symbol::trash:
        p.stroke(segment({1.5, 3.5}, {12.5, 3.5}));
        p.stroke(polyline({{5.0, 3.5}, {5.0, 1.6}, {9.0, 1.6}, {9.0, 3.5}}), thinStroke);
        p.stroke(polyline({{3.0, 3.5}, {3.8, 12.6}, {10.2, 12.6}, {11.0, 3.5}}));
        p.stroke(segment({5.8, 6.0}, {5.8, 10.4}), thinStroke);
        p.stroke(segment({8.2, 6.0}, {8.2, 10.4}), thinStroke);
        break;
    case Symbol::chevronLeft:
        p.stroke(polyline({{9.0, 2.0}, {4.5, 7.0}, {9.0, 12.0}}), 1.8);
        break;
    case Symbol::chevronRight:
        p.stroke(polyline({{5.0, 2.0}, {9.5, 7.0}, {5.0, 12.0}}), 1.8);
        break;
    case Symbol::listBullet:
        for (const qreal y : {3.0, 7.0, 11.0}) {
            QPainterPath dot;
            dot.addEllipse(QPointF(2.4, y), 1.2, 1.2);
            p.fill(dot);
            p.stroke(segment({5.5, y}, {12.5, y}));
        }
        break;
    case Symbol::listNumber: {
        constexpr qreal digitStroke = 0.9;
        // 1
        p.stroke(polyline({{1.7, 2.2}, {2.6, 1.4}, {2.6, 4.6}}), digitStroke);
        // 2
        QPainterPath two;
        two.moveTo(1.6, 6.1);
        two.cubicTo(1.8, 5.0, 3.7, 5.1, 3.5, 6.4);
        two.lineTo(1.6, 8.6);
        two.lineTo(3.7, 8.6);
        p.stroke(two, digitStroke);
        // 3
        QPainterPath three;
        three.moveTo(1.6, 9.5);
        three.lineTo(3.5, 9.5);
        three.lineTo(2.4, 10.8);
        three.cubicTo(3.9, 10.7, 4.0, 12.7, 2.5, 12.6);
        three.lineTo(1.6, 12.3);
        p.stroke(three, digitStroke);
        for (const qreal y : {3.0, 7.0, 11.0})
            p.stroke(segment({5.8, y}, {12.5, y}));
        break;
    }
    // These are drawn by drawVariantGlyph; paint never routes them here, and the explicit break
    // keeps them out of the fallback.
    case Symbol::plainArrowVariant:
    case Symbol::captionArrowVariant:
        break;
    default:
        drawSettingsSymbol(p, symbol);
        break;
    }
}

// The arrow-variant glyphs, on a 20-point box with y up.
void drawVariantGlyph(SymbolPainter& p, Symbol symbol) {
    // Translate then flip maps y to 20 − y, so the design coordinates run upward; for example, y
    // 16.5 lands at 3.5, near the top.
    p.painter().translate(0.0, 20.0);
    p.painter().scale(1.0, -1.0);
    if (symbol == Symbol::plainArrowVariant) {
        p.stroke(segment({4.0, 4.0}, {16.5, 16.5}), 2.0);
        p.stroke(polyline({{11.5, 16.5}, {16.5, 16.5}, {16.5, 11.5}}), 2.0);
        return;
    }
    // The caption variant is a filled box at the lower left, with an arrow rising from its corner
    // to the upper right.
    QPainterPath box;
    box.addRoundedRect(QRectF(1.5, 1.5, 10.0, 7.5), 1.6, 1.6);
    p.fill(box);
    p.stroke(segment({9.5, 8.0}, {17.5, 18.0}), 2.0);
    p.stroke(polyline({{12.5, 18.0}, {17.5, 18.0}, {17.5, 13.0}}), 2.0);
}

bool isVariantGlyph(Symbol symbol) {
    return symbol == Symbol::plainArrowVariant || symbol == Symbol::captionArrowVariant;
}

// Maps a design box onto `box`: uniform scale, centred.
void mapDesignBox(QPainter& painter, const QSizeF& design, const QRectF& box) {
    // The smaller ratio keeps the whole design inside the box. For a 14-point design in a 28 × 20
    // box, the scale is min(2, 1.43) = 1.43. The drawing is then 20 wide and is shifted by 14 − 10
    // = 4 in x and 10 − 10 = 0 in y.
    const qreal scale = std::min(box.width() / design.width(), box.height() / design.height());
    painter.translate(box.center().x() - design.width() * scale / 2.0,
                      box.center().y() - design.height() * scale / 2.0);
    painter.scale(scale, scale);
}

class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(Symbol symbol, const QColor& tint)
        : m_symbol(symbol)
        , m_tint(tint) {}

    // Disabled icons keep their tint at 35% of its alpha; every other mode and every state draws
    // the same.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor tint = m_tint;
        if (mode == QIcon::Disabled)
            tint.setAlphaF(tint.alphaF() * 0.35);
        icons::paint(*painter, m_symbol, rect, tint);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // Qt 6.8 and later ask with the size in device-independent pixels, earlier ones with it
    // already in device pixels.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        // For 16 × 16 at scale 2, 6.8 and later pass 16 × 16, which becomes 32 × 32 device pixels.
        // Older versions pass 32 × 32 directly. Either way the device pixel ratio makes the
        // painted rectangle 16 × 16 device-independent.
        constexpr bool sizeIsDeviceIndependent = QT_VERSION >= QT_VERSION_CHECK(6, 8, 0);
        QPixmap result(sizeIsDeviceIndependent ? (QSizeF(size) * scale).toSize() : size);
        result.setDevicePixelRatio(scale);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        paint(&painter, QRect(QPoint(0, 0), result.deviceIndependentSize().toSize()), mode, state);
        return result;
    }
    // The copy gets the same symbol and tint.
    QIconEngine* clone() const override { return new SymbolIconEngine(m_symbol, m_tint); }

private:
    Symbol m_symbol;
    QColor m_tint;
};

} // namespace

// Only the two arrow variants use the 20-point box.
QSizeF designSize(Symbol symbol) {
    return isVariantGlyph(symbol) ? QSizeF(20.0, 20.0)
                                  : QSizeF(toolbarSymbolSize, toolbarSymbolSize);
}

void paint(QPainter& painter, Symbol symbol, const QRectF& box, const QColor& tint) {
    // The bracket keeps the render hint, the design-box mapping, any mirror or flip and any clear
    // composition from reaching the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    mapDesignBox(painter, designSize(symbol), box);
    SymbolPainter symbolPainter(painter, tint);
    if (isVariantGlyph(symbol))
        drawVariantGlyph(symbolPainter, symbol);
    else
        drawToolbarSymbol(symbolPainter, symbol);
    painter.restore();
}

QPixmap pixmap(Symbol symbol, const QSizeF& size, qreal devicePixelRatio, const QColor& tint) {
    // The backing store is in device pixels but painting uses the logical size: 22 × 22 at ratio 2
    // allocates 44 × 44.
    QPixmap result((size * devicePixelRatio).toSize());
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    paint(painter, symbol, QRectF(QPointF(0, 0), size), tint);
    return result;
}

// QIcon takes ownership of the engine; the icon and its copies share it.
QIcon icon(Symbol symbol, const QColor& tint) {
    return QIcon(new SymbolIconEngine(symbol, tint));
}

void paintWhiteboardGlyph(QPainter& painter, const QRectF& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    mapDesignBox(painter, whiteboardGlyphSize, box);
    // Designed with y up.
    painter.translate(0.0, whiteboardGlyphSize.height());
    painter.scale(1.0, -1.0);

    // black gives black at a chosen opacity; pen gives a round-capped, round-joined pen, to match
    // SymbolPainter's strokes.
    const auto black = [](qreal opacity) { return QColor::fromRgbF(0, 0, 0, float(opacity)); };
    const auto pen = [](const QColor& colour, qreal width) {
        return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    };

    QPainterPath board;
    // The board is a white rounded panel with a faint outline, so it stays visible on light
    // backgrounds.
    board.addRoundedRect(QRectF(1.0, 2.0, 16.0, 13.0), 1.5, 1.5);
    painter.fillPath(board, Qt::white);
    painter.strokePath(board, QPen(black(0.25), 0.6));

    // A curve and two shorter lines stand for writing on the board.
    QPainterPath scribble;
    scribble.moveTo(3.0, 11.5);
    scribble.cubicTo(5.5, 13.0, 8.5, 10.0, 11.0, 11.5);
    painter.strokePath(scribble, pen(black(0.55), 1.0));
    painter.strokePath(segment({3.0, 8.0}, {10.0, 8.0}), pen(black(0.55), 0.9));
    painter.strokePath(segment({3.0, 5.0}, {8.0, 5.0}), pen(black(0.55), 0.9));

    // The inner save lets the marker be drawn in its own frame, moved to (14, 4) and turned 45°.
    // The barrel runs along +x from the origin and the nib triangle points back along −x. The
    // inner restore removes the rotation before the outer restore.
    painter.save();
    painter.translate(14.0, 4.0);
    painter.rotate(45.0);
    QPainterPath barrel;
    barrel.addRoundedRect(QRectF(0.0, -1.3, 7.5, 2.6), 0.6, 0.6);
    painter.fillPath(barrel, QColor::fromRgbF(0.92f, 0.92f, 0.92f));
    painter.strokePath(barrel, QPen(black(0.75), 0.7));
    painter.fillPath(polygon({{0.0, -1.3}, {-2.2, 0.0}, {0.0, 1.3}}), black(0.85));
    painter.restore();

    painter.restore();
}

} // namespace markora::icons
