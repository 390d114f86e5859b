/*
 * Feeds very large and unusual strings through caption layout, drawing and the list helpers. Each
 * string becomes a large, bold, numbered text annotation at (20, 380). Its box must be finite,
 * non-empty and no wider than the default wrap width plus 1. Drawn into a transparent 400 by 400
 * image, longer texts must show more than 50 pixels. After numbering, the next prefix must be
 * non-empty, and cleaning for commit must never lengthen the text.
 */
#include "canvas/AnnotationRenderer.h"
#include "canvas/CaptionListText.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace markora;

namespace {

// Appends whole pieces until the length is reached, so the result can overshoot by less than one
// piece. Example: "• item\n" has 7 characters, so 20000 needs 2858 pieces, giving 20006.
QString repeated(const QString& piece, qsizetype length) {
    QString text;
    text.reserve(length + piece.size());
    while (text.size() < length)
        text += piece;
    return text;
}

// Counts pixels with any alpha. The image starts transparent, so only drawn pixels count.
int paintedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

} // namespace

// Whatever the user types or pastes into a caption is laid out, drawn and list-edited
// without a crash or a hang, and takes a finite box that shows at the anchor.
TEST(CaptionTextInput, AnyTextIsLaidOutAndDrawn) {
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"100,000 characters in one line", repeated(QStringLiteral("word "), 100000)},
        {"100,000 characters of one word", QString(100000, QLatin1Char('W'))},
        {"right-to-left", QStringLiteral("שלום עולם مرحبا بالعالم")},
        {"mixed directions with overrides",
         QStringLiteral("abc \u202Eדוד\u202C def \u2067مرحبا\u2069")},
        {"a pile of combining marks", QStringLiteral("e") + QString(5000, QChar(0x0301))},
        {"emoji sequences",
         repeated(QStringLiteral("👩‍👩‍👧‍👦🏳️‍🌈🇩🇪 "), 2000)},
        {"lone surrogates and controls",
         QString(QChar(0xD800)) + QStringLiteral("x\u0000\u0007\u200B\uFEFF") + QChar(0xDC00)},
        {"many lines", repeated(QStringLiteral("• item\n"), 20000)},
    };
    for (const auto& c : cases) {
        const Annotation caption = Annotation::make(
            Tool::text, Qt::red, 2, {QPointF(20, 380)}, c.text,
            CaptionFormatting{true, false, CaptionSize::large, CaptionListMode::numbered});
        const QRectF box = captionRect(caption);
        EXPECT_TRUE(std::isfinite(box.width()) && std::isfinite(box.height())) << c.what;
        EXPECT_GT(box.width(), 0) << c.what;
        EXPECT_LE(box.width(), defaultCaptionWrapWidth + 1) << c.what << ": wraps";

        QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        useCanvasCoordinates(painter, image.height());
        drawAnnotation(painter, caption);
        painter.end();
        // Only texts longer than 10 characters after trimming must paint visibly. The surrogate
        // and control case has 8 characters, so it is only drawn, not checked.
        if (c.text.trimmed().size() > 10) {
            EXPECT_GT(paintedPixels(image), 50) << c.what;
        }

        const QString listed = captionlist::applyListMode(c.text, CaptionListMode::numbered);
        EXPECT_FALSE(captionlist::nextNumberPrefix(listed).isEmpty()) << c.what;
        EXPECT_LE(captionlist::cleanedForCommit(listed).size(), listed.size()) << c.what;
    }
}
