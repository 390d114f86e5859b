/*
 * Builds benchmark input: a seeded list of marks that cycles through all seven tools and scatters
 * them over a canvas of the given size. The same count, canvas and seed always give the same
 * marks, so runs can be compared.
 */
#pragma once

#include "model/Annotation.h"

#include <QRandomGenerator>
#include <QSizeF>

#include <vector>

namespace markora::bench {

// A reproducible mix of every kind of mark spread over a canvas of the given size.
inline std::vector<Annotation> mixedMarks(int count, QSizeF canvas, quint32 seed = 7) {
    QRandomGenerator random(seed);
    const auto point = [&] {
        return QPointF(random.bounded(canvas.width()), random.bounded(canvas.height()));
    };
    const Tool kinds[] = {Tool::pen,       Tool::highlighter, Tool::arrow, Tool::line,
                          Tool::rectangle, Tool::ellipse,     Tool::text};
    std::vector<Annotation> marks;
    marks.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The tool cycles with the index: i = 8 picks kinds[1], the highlighter.
        const Tool tool = kinds[i % std::size(kinds)];
        std::vector<QPointF> points{point()};
        // Freehand marks get 61 points, a random walk whose steps lie in [-4, 5) on each axis.
        // Text keeps its single point, and every other tool gets a second random point.
        if (tool == Tool::pen || tool == Tool::highlighter) {
            for (int j = 0; j < 60; ++j)
                points.push_back(points.back() +
                                 QPointF(random.bounded(9.0) - 4, random.bounded(9.0) - 4));
        } else if (tool != Tool::text) {
            points.push_back(point());
        }
        std::optional<QString> text;
        std::optional<CaptionFormatting> formatting;
        if (tool == Tool::text) {
            text = QStringLiteral("Caption %1\n• first point\n• second point").arg(i);
            formatting = CaptionFormatting{};
        }
        // OR-ing in the top byte sets the alpha, so every color is opaque.
        marks.push_back(Annotation::make(tool, QColor::fromRgb(random.generate() | 0xff000000), 4,
                                         std::move(points), text, formatting));
    }
    return marks;
}

} // namespace markora::bench
