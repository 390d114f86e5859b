/*
 * Renders single annotations with CanvasFrame::paintFull on a transparent 600 × 400 image and
 * checks pixels at canvas points, with canvas y pointing up. The helpers flip canvas points to
 * image rows, read alpha, and map painted pixels back to a canvas box. The tests cover arrowheads,
 * rectangles, ellipses, highlighter translucency, strokes drawn disc by disc against QPainter's
 * own, freehand cover boxes, numbered steps, caption placement, shadows and caption layout.
 */
#include "canvas/AnnotationRenderer.h"
#include "canvas/CanvasFrame.h"
#include "canvas/CaptionLayout.h"
#include "canvas/StrokeShape.h"

#include <QFontInfo>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace markora;

namespace {

// Shared by render and by the flips in at and paintedBox, so changing it keeps all three
// consistent.
constexpr int canvasHeight = 400;

// One mark drawn alone on a transparent 600 × 400 canvas at device pixel ratio 1.
QImage render(const Annotation& mark) {
    return CanvasFrame::paintFull(std::span(&mark, 1), nullptr, QSize(600, canvasHeight), 1);
}

// The pixel at a canvas point (y up).
QColor at(const QImage& image, qreal x, qreal y) {
    // y is flipped and floored to the pixel holding the point. For example, y = 203.5 gives row
    // floor(400 − 203.5) = 196.
    return image.pixelColor(int(std::floor(x)), int(std::floor(canvasHeight - y)));
}

bool covered(const QImage& image, qreal x, qreal y) {
    // Alpha above 200 counts as covered, so faint antialiased edge pixels do not.
    return at(image, x, y).alpha() > 200;
}
bool clear(const QImage& image, qreal x, qreal y) {
    return at(image, x, y).alpha() == 0;
}

bool isEmpty(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

// The canvas-coordinate box of every pixel that is not transparent.
QRect paintedBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                box |= QRect(x, canvasHeight - y - 1, 1, 1);
    return box;
}

Annotation make(Tool tool, std::vector<QPointF> points, qreal width = 4, QColor color = Qt::red) {
    return Annotation::make(tool, color, width, std::move(points));
}

Annotation caption(QString text, QPointF anchor, CaptionAnchorEdge edge, QColor color,
                   std::optional<CaptionFormatting> formatting = std::nullopt) {
    // A caption has one point, its anchor, and a fixed stroke width of 4.
    return Annotation::make(Tool::text, color, 4, {anchor}, std::move(text), formatting, edge);
}

TEST(AnnotationRendering, ArrowheadLengthFollowsTheLineWidth) {
    // At 9 points back from the tip a head is 9 · tan(π/7) ≈ 4.3 wide on each side; at 14
    // points back a 16-long head is 6.7 wide; the shaft is only half its width wide.
    struct Case {
        qreal width;
        qreal back;
        bool headThere;
    };
    // For width 2 the head covers 9 points back but not 14. For width 4 it covers 14 but not 18.
    for (const Case& c :
         {Case{2, 9, true}, Case{2, 14, false}, Case{4, 14, true}, Case{4, 18, false}}) {
        const QImage image = render(make(Tool::arrow, {{100, 200}, {300, 200}}, c.width));
        // 3.5 above the shaft lies outside a shaft at most 2 wide, so only the head can cover it.
        EXPECT_EQ(covered(image, 300 - c.back, 203.5), c.headThere)
            << "width " << c.width << " back " << c.back;
        EXPECT_TRUE(covered(image, 200, 200)); // the shaft
    }
}

TEST(AnnotationRendering, ARectangleCoversTheBoxOfItsCornersWithMitredCorners) {
    // The corners are given in no particular order; the box is 50–100 across and 100–150 up.
    const QImage image = render(make(Tool::rectangle, {{100, 100}, {50, 150}}, 6));
    for (const QPointF& edge :
         {QPointF(50, 125), QPointF(100, 125), QPointF(75, 100), QPointF(75, 150)})
        EXPECT_TRUE(covered(image, edge.x(), edge.y())) << edge.x() << "," << edge.y();
    // Only the outline is drawn; the middle stays clear.
    EXPECT_TRUE(clear(image, 75, 125));
    EXPECT_TRUE(clear(image, 40, 125));
    // A round join would leave this corner pixel (3.5 from the corner) empty.
    EXPECT_TRUE(covered(image, 47.5, 97.5));
}

TEST(AnnotationRendering, AnEllipseIsInscribedInItsBox) {
    // Box 100–300 × 100–200. The top middle (200, 200) and the left middle (100, 150) are on the
    // outline. Near the box corner and at the centre the canvas stays clear.
    const QImage image = render(make(Tool::ellipse, {{100, 100}, {300, 200}}, 4));
    EXPECT_TRUE(covered(image, 200, 200));
    EXPECT_TRUE(covered(image, 100, 150));
    EXPECT_TRUE(clear(image, 101, 199));
    EXPECT_TRUE(clear(image, 200, 150));
}

TEST(AnnotationRendering, HighlighterIsTranslucentAndWide) {
    // Opaque white and white at alpha 0.2 both give 0.45, so the highlighter's alpha ignores the
    // colour's own alpha.
    for (const QColor& color : {QColor(Qt::white), QColor::fromRgbF(1, 1, 1, 0.2f)}) {
        const QImage image = render(make(Tool::highlighter, {{100, 200}, {300, 200}}, 4, color));
        EXPECT_NEAR(at(image, 200, 200).alphaF(), 0.45, 0.01);
        EXPECT_NEAR(at(image, 200, 207.5).alphaF(), 0.45, 0.01); // half of 18 is 9
        // 11 above lies past the half-width of 9 plus the antialiased edge.
        EXPECT_TRUE(clear(image, 200, 211));
    }
}

TEST(AnnotationRendering, OverlappingSegmentsOfOneStrokeDoNotDarken) {
    // The stroke folds back 10 apart while 18 wide, so its segments overlap, yet the overlap stays
    // at a single layer's 0.45.
    const QImage image =
        render(make(Tool::highlighter, {{100, 200}, {300, 200}, {300, 210}, {100, 210}}, 4));
    EXPECT_NEAR(at(image, 200, 205).alphaF(), 0.45, 0.01);
}

TEST(AnnotationRendering, ATranslucentStrokeLiesWhereItsPointsAreAtEveryPixelRatio) {
    // Drawn opaque on a picture of its own and laid on: the picture must sit where the
    // stroke is, in device pixels.
    const Annotation mark = make(Tool::highlighter, {{100, 200}, {300, 200}, {300, 300}}, 4);
    for (const qreal dpr : {1.0, 2.0}) {
        const QImage image =
            CanvasFrame::paintFull(std::span(&mark, 1), nullptr, QSize(600, canvasHeight), dpr);
        const auto alphaAt = [&](qreal x, qreal y) {
            // Canvas points are scaled into device pixels and flipped, so the same canvas point is
            // checked at each ratio.
            return image.pixelColor(int(x * dpr), int((canvasHeight - y) * dpr)).alphaF();
        };
        EXPECT_NEAR(alphaAt(105, 200), 0.45, 0.01) << dpr;
        EXPECT_NEAR(alphaAt(300, 295), 0.45, 0.01) << dpr;
        EXPECT_EQ(alphaAt(200, 211), 0) << dpr;
        // 311 lies 11 right of the vertical segment at x = 300, past the half-width of 9.
        EXPECT_EQ(alphaAt(311, 250), 0) << dpr;
        EXPECT_EQ(alphaAt(89, 200), 0) << dpr;
    }
}

// The discs at a stroke's points are copies of one the engine drew: the stroke must be the
// engine's own, byte for byte, wherever the points fall in a pixel, at every pixel ratio,
// through the canvas's flip and with the painter's opacity.
TEST(AnnotationRendering, AStrokesDiscsLookAsTheEngineDrawsThem) {
    // Fractional points, a repeated point, and a return to the start.
    const std::vector<QPointF> points{{40, 50}, {47, 59}, {54, 50.5}, {61.25, 58.75}, {61.25, 58.75},
                                      {90.6, 20.3}, {40, 50}};
    for (const qreal dpr : {1.0, 1.5, 2.0}) {
        for (const qreal width : {1.0, 5.0, 17.0}) {
            for (const qreal opacity : {1.0, 0.6}) {
                const auto draw = [&](bool byEngine) {
                    QImage image(QSize(120, 90) * dpr, QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(dpr);
                    // A translucent background, so blending and opacity both affect the compared
                    // bytes.
                    image.fill(QColor(30, 90, 200, 120));
                    QPainter painter(&image);
                    useCanvasCoordinates(painter, 90);
                    painter.setOpacity(opacity);
                    if (!byEngine) {
                        strokeOpaquePolyline(painter, points, 0, width, QColor(220, 40, 10));
                        return image;
                    }
                    // The engine's own drawing: flat-capped segments that skip zero-length ones,
                    // then a disc at every point.
                    painter.setPen(QPen(QColor(220, 40, 10), width, Qt::SolidLine, Qt::FlatCap));
                    for (std::size_t i = 1; i < points.size(); ++i)
                        if (points[i - 1] != points[i])
                            painter.drawLine(points[i - 1], points[i]);
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(QColor(220, 40, 10));
                    for (const QPointF& p : points)
                        painter.drawEllipse(p, width / 2, width / 2);
                    return image;
                };
                // The images must be equal byte for byte, not merely close.
                EXPECT_TRUE(draw(false) == draw(true))
                    << "dpr " << dpr << ", width " << width << ", opacity " << opacity;
            }
        }
    }
}

TEST(AnnotationRendering, AStrokesCoverHoldsEveryPixelItPaintsAndHugsLongSegments) {
    std::vector<QPointF> steps;
    // A zigzag of 40 points, 7 apart horizontally and alternating 9 up and down.
    for (int i = 0; i < 40; ++i)
        steps.emplace_back(100 + i * 7, 150 + (i % 2) * 9);
    std::vector<QPointF> mixed = steps;
    mixed.insert(mixed.end(), {{580, 390}, {20, 10}, {25, 14}, {30, 11}, {560, 200}});
    const struct {
        const char* name;
        std::vector<QPointF> points;
    } strokes[] = {
        {"a jump across the canvas", {{20, 30}, {580, 370}}},
        {"small steps", steps},
        {"steps and jumps", mixed},
        {"one point twice", {{100, 100}, {100, 100}}},
    };
    for (const auto& stroke : strokes) {
        for (const qreal width : {2.0, 18.0}) {
            QImage image(600, canvasHeight, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                useCanvasCoordinates(painter, canvasHeight);
                strokePolyline(painter, stroke.points, width, Qt::red);
            }
            QRegion cover;
            // Cover boxes are in canvas coordinates. Each is flipped to image rows (top = 400 −
            // bottom) and rounded outward to whole pixels.
            for (const QRectF& r : freehandCover(stroke.points, width))
                cover += QRectF(r.x(), canvasHeight - r.bottom(), r.width(), r.height())
                             .toAlignedRect();
            int painted = 0, outside = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) == 0)
                        continue;
                    ++painted;
                    // A painted pixel outside the cover counts, however faint.
                    outside += !cover.contains(QPoint(x, y));
                }
            }
            EXPECT_GT(painted, 0) << stroke.name;
            EXPECT_EQ(outside, 0) << stroke.name << ", width " << width;
        }
    }
    // The jump's boxes together are a small part of the rectangle it spans.
    qreal area = 0;
    for (const QRectF& r : freehandCover(strokes[0].points, 4))
        area += r.width() * r.height();
    const QRectF bounds = freehandBounds(strokes[0].points, 4);
    // The diagonal jump spans about 560 × 340. Its boxes must cover under a fifth of that area.
    EXPECT_LT(area, bounds.width() * bounds.height() / 5);
}

TEST(AnnotationRendering, APenClickDrawsNothingAndUnfinishedTwoPointMarksADot) {
    // A single pen point draws nothing, but a line with only one point draws a dot at it.
    EXPECT_TRUE(isEmpty(render(make(Tool::pen, {{100, 100}}))));
    EXPECT_TRUE(covered(render(make(Tool::line, {{100, 100}})), 100, 100));
    for (Tool tool : {Tool::cursor, Tool::eraser, Tool::laser})
        EXPECT_TRUE(isEmpty(render(make(tool, {{100, 100}, {200, 200}}))));
}

TEST(AnnotationRendering, ANumberedStepIsADiscOfItsColourSizedByTheStrokeWithItsNumberInWhite) {
    const auto step = [](int number, qreal width, QColor color = Qt::red) {
        Annotation mark = make(Tool::counter, {{300, 200}}, width, color);
        mark.stepNumber = number;
        return mark;
    };
    const auto isWhite = [](QColor c) {
        return c.alpha() == 255 && c.red() > 240 && c.green() > 240 && c.blue() > 240;
    };
    const auto isRed = [](QColor c) {
        return c.alpha() == 255 && c.red() == 255 && c.green() == 0 && c.blue() == 0;
    };
    // Small, medium and large stroke widths.
    for (const auto& [width, radius] : {std::pair{2.0, 11.0}, {4.0, 14.0}, {8.0, 20.0}}) {
        const Annotation mark = step(1, width);
        const QImage image = render(mark);
        for (const QPointF dir : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)}) {
            // 1.5 inside the rim must be pure red, and 1.5 outside it clear.
            const QPointF rim = QPointF(300, 200) + dir * (radius - 1.5);
            EXPECT_TRUE(isRed(at(image, rim.x(), rim.y()))) << width;
            const QPointF out = QPointF(300, 200) + dir * (radius + 1.5);
            EXPECT_TRUE(clear(image, out.x(), out.y())) << width;
        }
        // The mark's reported bounds must hold every pixel it paints.
        EXPECT_TRUE(annotationBounds(mark).contains(QRectF(paintedBox(image))));
        // The number's ink sits in the middle of the disc.
        int whites = 0;
        QPointF sum;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (isWhite(image.pixelColor(x, y))) {
                    ++whites;
                    // The pixel's centre in canvas coordinates.
                    sum += QPointF(x + 0.5, canvasHeight - y - 0.5);
                }
        // A digit's worth of ink, in whatever font the system gives by default (a "1" in
        // Nimbus Sans, unstable's default, is barely the radius in pixels).
        ASSERT_GT(whites, int(radius) / 2) << width;
        // The white ink's centre of mass must lie within a quarter radius of the disc's centre.
        const QPointF centre = sum / whites;
        EXPECT_NEAR(centre.x(), 300, radius / 4) << width;
        EXPECT_NEAR(centre.y(), 200, radius / 4) << width;
    }

    // Each number draws differently; many digits still fit the disc.
    const QImage one = render(step(1, 4));
    EXPECT_NE(one, render(step(2, 4)));
    EXPECT_NE(render(step(2, 4)), render(step(3, 4)));
    const QImage many = render(step(1234, 4));
    // At width 4 the radius is 14, so 12.5 from the centre is still red even with four digits.
    EXPECT_TRUE(isRed(at(many, 300 - 12.5, 200)));
    EXPECT_TRUE(isRed(at(many, 300 + 12.5, 200)));

    // On a white disc the white number keeps a dark outline.
    const QImage light = render(step(5, 8, Qt::white));
    bool dark = false;
    for (int y = 0; y < light.height() && !dark; ++y)
        for (int x = 0; x < light.width() && !dark; ++x)
            dark = light.pixelColor(x, y).alpha() == 255 && light.pixelColor(x, y).red() < 160;
    EXPECT_TRUE(dark);
}

TEST(AnnotationRendering, ARightAnchoredCaptionEndsAtItsAnchor) {
    const Annotation word =
        caption(QStringLiteral("Hello"), {300, 200}, CaptionAnchorEdge::right, Qt::red);
    const QRectF rect = captionRect(word);
    EXPECT_EQ(rect.right(), 300);
    // The comment on the next line already explains the y direction.
    EXPECT_EQ(rect.bottom(), 200); // the top edge, y pointing up
    const QRect painted = paintedBox(render(word));
    ASSERT_FALSE(painted.isEmpty());
    // The ink ends within 5 left of the anchor and within 20 below its top edge.
    EXPECT_LE(painted.right(), 300);
    EXPECT_GE(painted.right(), 295);
    EXPECT_LE(painted.bottom(), 200);
    EXPECT_GE(painted.bottom(), 180);

    Annotation left = word;
    left.captionAnchorEdge = CaptionAnchorEdge::left;
    EXPECT_EQ(captionRect(left).left(), 300);
    EXPECT_GE(paintedBox(render(left)).left(), 300);
}

TEST(AnnotationRendering, LightCaptionsGetAShadowBelowThem) {
    auto darkPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Red text keeps its red channel at 255 and never counts, so any pixel counted
                // here comes from a shadow.
                count += c.alpha() > 0 && c.red() < 100;
            }
        return count;
    };
    const auto text = QStringLiteral("Shadow");
    EXPECT_GT(darkPixels(render(caption(text, {100, 200}, CaptionAnchorEdge::left, Qt::white))),
              50);
    EXPECT_EQ(darkPixels(render(caption(text, {100, 200}, CaptionAnchorEdge::left, Qt::red))), 0);

    struct Case {
        QColor color;
        bool light;
    };
    // White and yellow count as light. Red, green, mid grey and an invalid colour do not.
    for (const Case& c : {Case{Qt::white, true}, Case{Qt::red, false}, Case{Qt::green, false},
                          Case{QColor::fromRgbF(0.5, 0.5, 0.5), false}, Case{Qt::yellow, true},
                          Case{QColor(), false}})
        EXPECT_EQ(isLightColor(c.color), c.light) << c.color.name().toStdString();
}

TEST(AnnotationRendering, EmptyCaptionsDrawNothing) {
    EXPECT_TRUE(isEmpty(render(caption({}, {100, 200}, CaptionAnchorEdge::left, Qt::red))));
    // A text mark with no text at all, not just an empty one.
    Annotation noText = make(Tool::text, {{100, 200}});
    EXPECT_TRUE(isEmpty(render(noText)));
}

TEST(CaptionLayout, CaptionFontIsTheRoundedFaceAtTheCaptionSize) {
    const QFont medium = captionFont(false, false, CaptionSize::medium);
    EXPECT_EQ(QFontInfo(medium).family(), QStringLiteral("Quicksand"));
    EXPECT_EQ(medium.pixelSize(), 24);
    // Sizes are 18, 24 and 32 pixels for small, medium and large.
    EXPECT_EQ(captionFont(false, false, CaptionSize::small).pixelSize(), 18);
    const QFont large = captionFont(true, true, CaptionSize::large);
    EXPECT_EQ(large.pixelSize(), 32);
    EXPECT_EQ(large.weight(), QFont::Bold);
    EXPECT_TRUE(large.italic());

    // A caption without formatting is laid out as regular upright medium.
    const auto text = QStringLiteral("Size");
    const QRectF plain = captionRect(caption(text, {0, 300}, CaptionAnchorEdge::left, Qt::red));
    // No formatting must lay out exactly like a default CaptionFormatting.
    EXPECT_EQ(plain, captionRect(caption(text, {0, 300}, CaptionAnchorEdge::left, Qt::red,
                                         CaptionFormatting{})));
    CaptionFormatting big;
    big.size = CaptionSize::large;
    EXPECT_GT(captionRect(caption(text, {0, 300}, CaptionAnchorEdge::left, Qt::red, big)).height(),
              plain.height());
}

TEST(CaptionLayout, ListLinesHangFromTheirMarkers) {
    const QFont font = captionFont(false, false, CaptionSize::medium);
    const QFontMetricsF metrics(font);
    struct Case {
        QString line;
        QString marker;
    };
    // A marker is a bullet or a number with a dot, followed by a space. Without that space, or
    // with a double hyphen, there is no marker.
    const Case cases[] = {
        {QStringLiteral("\u2022 milk"), QStringLiteral("\u2022 ")},
        {QStringLiteral("12. eggs"), QStringLiteral("12. ")},
        {QStringLiteral("12.eggs"), {}},
        {QStringLiteral("-- flour"), {}},
        {QStringLiteral("\u2022milk"), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(listMarker(c.line), c.marker) << c.line.toStdString();
        const ListParagraphStyle style = listParagraphStyle(c.line, font);
        // Every line, list or not, is 125 % tall with no first-line indent. The hanging indent is
        // the marker's advance rounded up, or 0.
        EXPECT_EQ(style.lineHeightPercent, 125);
        EXPECT_EQ(style.firstLineHeadIndent, 0);
        EXPECT_EQ(style.headIndent,
                  c.marker.isEmpty() ? 0 : std::ceil(metrics.horizontalAdvance(c.marker)));
    }

    // A wrapped bullet item continues under the text after its marker.
    const auto document = buildCaptionDocument(
        QStringLiteral("\u2022 one two three four five six seven eight nine ten"), font, Qt::red,
        200);
    // Reading line positions needs the layout this call performs.
    EXPECT_LE(captionTextSize(*document).width(), 200); // also lays the text out
    const QTextBlock item = document->begin();
    QTextLayout* layout = item.layout();
    ASSERT_GE(layout->lineCount(), 2);
    // The second line starts one hanging indent to the right of the first.
    EXPECT_EQ(layout->lineAt(1).x() - layout->lineAt(0).x(),
              listParagraphStyle(item.text(), font).headIndent);

    const auto unindented =
        buildCaptionDocument(item.text(), font, Qt::red, 200, CaptionIndents::none);
    captionTextSize(*unindented);
    QTextLayout* plain = unindented->begin().layout();
    ASSERT_GE(plain->lineCount(), 2);
    EXPECT_EQ(plain->lineAt(1).x(), plain->lineAt(0).x());
}

TEST(CaptionLayout, LinesAreAQuarterTallerThanTheFont) {
    const QFont font = captionFont(false, false, CaptionSize::medium);
    const auto one = buildCaptionDocument(QStringLiteral("a"), font, Qt::red, 460);
    const auto three = buildCaptionDocument(QStringLiteral("a\nb\nc"), font, Qt::red, 460);
    // Three lines minus one gives two added lines, each expected to be 1.25 font heights within 1
    // pixel.
    const qreal line = captionTextSize(*three).height() - captionTextSize(*one).height();
    EXPECT_NEAR(line / 2, QFontMetricsF(font).height() * 1.25, 1.0);
}

} // namespace
