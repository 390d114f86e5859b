/*
 * Renders each icon into images and counts pixels to check the painters. Every listed symbol must
 * leave enough ink and stay clear of a one-unit margin at pixel ratios 1 and 2. Pixmaps must be
 * drawn natively at the requested ratio, a tint must colour the ink, and the whiteboard glyph must
 * keep its own colours. inkOf is the shared helper that renders one symbol into a margined image
 * and scans it. The first test also writes a contact sheet of all symbols to the test output
 * directory for viewing by eye.
 */
#include "shared/Icons.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace markora::icons;

namespace {

// The first test checks only the symbols listed here, so a new symbol is covered once it is added
// to this list.
constexpr Symbol allSymbols[] = {
    Symbol::cursorArrow,
    Symbol::pencilTip,
    Symbol::highlighter,
    Symbol::arrowUpRight,
    Symbol::lineDiagonal,
    Symbol::rectangle,
    Symbol::circle,
    Symbol::textFormat,
    Symbol::eraser,
    Symbol::laserPointer,
    Symbol::numberedStep,
    Symbol::undo,
    Symbol::redo,
    Symbol::camera,
    Symbol::trash,
    Symbol::chevronLeft,
    Symbol::chevronRight,
    Symbol::listBullet,
    Symbol::listNumber,
    Symbol::plainArrowVariant,
    Symbol::captionArrowVariant,
};

// Inked pixels, and whether any of them touch the outermost row or column (a clipped stroke).
struct Ink {
    // Counts pixels with alpha above 8, so faint antialiasing below that threshold is ignored.
    int count = 0;
    bool touchesEdge = false;
    QImage image;
};

// Draws the symbol at its design size, offset one unit from the top-left, then scans every pixel.
// For a 14x14 design size at dpr 2 the image is 32x32, and a 2-pixel border must stay empty.
Ink inkOf(Symbol symbol, qreal dpr) {
    const QSizeF size = designSize(symbol);
    // One design unit of margin on every side shows whether the drawing leaves its box.
    QImage image(((size + QSizeF(2, 2)) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paint(painter, symbol, QRectF(QPointF(1, 1), size), Qt::white);
    }
    Ink ink;
    ink.image = image;
    // The margin in device pixels is one design unit times dpr, truncated to an int.
    const int margin = int(dpr);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 8) {
                ++ink.count;
                if (x < margin || y < margin || x >= image.width() - margin ||
                    y >= image.height() - margin)
                    ink.touchesEdge = true;
            }
    return ink;
}

} // namespace

TEST(Icons, EverySymbolDrawsInsideItsBoxAtBothPixelRatios) {
    // One 32-pixel column per symbol, with a 14-unit copy in the top half and a 28-unit copy in
    // the bottom half.
    QImage sheet(int(std::size(allSymbols)) * 32, 64, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(40, 40, 44));
    int column = 0;
    for (const Symbol symbol : allSymbols) {
        for (const qreal dpr : {1.0, 2.0}) {
            const Ink ink = inkOf(symbol, dpr);
            // Needs more than 8 inked pixels scaled by area: more than 8 at dpr 1 and more than 32
            // at dpr 2. A symbol that draws nothing or only a speck fails.
            EXPECT_GT(ink.count, int(8 * dpr * dpr)) << "symbol " << int(symbol) << " dpr " << dpr;
            EXPECT_FALSE(ink.touchesEdge) << "symbol " << int(symbol) << " dpr " << dpr;
        }
        QPainter painter(&sheet);
        // Centred in the top half of its column: 9 + 14 + 9 = 32.
        paint(painter, symbol, QRectF(column * 32 + 9, 9, 14, 14), Qt::white);
        // Inset 2 pixels in the bottom half, covering rows 34 to 62.
        paint(painter, symbol, QRectF(column * 32 + 2, 34, 28, 28), Qt::white);
        ++column;
    }
    // mkpath creates the output directory if it is absent. The save result is not checked, so a
    // failed write does not fail the test.
    QDir().mkpath(QStringLiteral(MARKORA_TEST_OUTPUT_DIR));
    sheet.save(QStringLiteral(MARKORA_TEST_OUTPUT_DIR "/icons.png"));
}

TEST(Icons, PixmapsAreRenderedAtTheDevicePixelRatioNotScaledUp) {
    const QPixmap one = pixmap(Symbol::pencilTip, {14, 14}, 1.0, Qt::white);
    const QPixmap two = pixmap(Symbol::pencilTip, {14, 14}, 2.0, Qt::white);
    EXPECT_EQ(one.size(), QSize(14, 14));
    EXPECT_EQ(two.size(), QSize(28, 28));
    // The device-independent size divides by the pixmap's ratio, so 28 / 2 gives back 14.
    EXPECT_EQ(two.deviceIndependentSize(), QSizeF(14, 14));

    // A stroke rendered natively at 2x has hard edges: far more fully opaque pixels than a
    // 1x rendering blown up would have half-transparent ones.
    const QImage sharp = two.toImage();
    const QImage blown =
        one.toImage().scaled(28, 28, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const auto opaque = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 240;
        return count;
    };
    EXPECT_GT(opaque(sharp), opaque(blown));

    const QIcon icon = markora::icons::icon(Symbol::trash, Qt::white);
    EXPECT_EQ(icon.pixmap(QSize(14, 14), 2.0).size(), QSize(28, 28));
}

TEST(Icons, TintColoursTheSymbol) {
    const QImage image = pixmap(Symbol::rectangle, {14, 14}, 2.0, QColor(255, 0, 0)).toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Edge pixels are skipped. In a fully opaque pixel of a pure red tint the green
            // channel must be zero.
            if (qAlpha(pixel) == 255) {
                EXPECT_EQ(qGreen(pixel), 0);
                ++red;
            }
        }
    EXPECT_GT(red, 0);
}

TEST(Icons, WhiteboardGlyphKeepsItsOwnColours) {
    QImage image(44, 36, QImage::Format_ARGB32_Premultiplied);
    // At ratio 2 the image is 22x18 in logical units.
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintWhiteboardGlyph(painter, QRectF(QPointF(0, 0), whiteboardGlyphSize));
    }
    // The board's centre-left is white (y up: x 2, y 9.5 -> y down 8.5), the pen tip dark.
    const QColor board = image.pixelColor(int(4.0 * 2), int(6.5 * 2));
    EXPECT_GT(board.lightness(), 200);
    EXPECT_EQ(board.alpha(), 255);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Counts pixels that are mostly opaque and dark; at least one must exist.
            dark += c.alpha() > 200 && c.lightness() < 90;
        }
    EXPECT_GT(dark, 0);
}
