#pragma once

#include "model/Tool.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QUuid>

#include <optional>
#include <span>
#include <vector>

namespace markora {

// Width at which captions made by a pointer gesture wrap, in points.
inline constexpr qreal defaultCaptionWrapWidth = 460;
// The highest number a numbered step shows; saved files hold none higher.
inline constexpr int maxStepNumber = 1'000'000;

// One mark on a canvas, in canvas coordinates (points, origin bottom-left, y up).
// A plain value: copies are independent; the id is fixed at creation.
class Annotation {
public:
    Annotation(QUuid id, Tool tool, QColor color, qreal lineWidth, std::vector<QPointF> points,
               std::optional<QString> text = std::nullopt,
               std::optional<CaptionFormatting> captionFormatting = std::nullopt,
               CaptionAnchorEdge captionAnchorEdge = CaptionAnchorEdge::left,
               qreal captionWrapWidth = defaultCaptionWrapWidth);

    // A mark with a fresh random id.
    static Annotation make(Tool tool, QColor color, qreal lineWidth, std::vector<QPointF> points,
                           std::optional<QString> text = std::nullopt,
                           std::optional<CaptionFormatting> captionFormatting = std::nullopt,
                           CaptionAnchorEdge captionAnchorEdge = CaptionAnchorEdge::left,
                           qreal captionWrapWidth = defaultCaptionWrapWidth);

    const QUuid& id() const { return m_id; }

    Tool tool;
    QColor color;
    qreal lineWidth;
    std::vector<QPointF> points;
    std::optional<QString> text;
    std::optional<CaptionFormatting> captionFormatting;
    CaptionAnchorEdge captionAnchorEdge;
    qreal captionWrapWidth;
    // How hard a pen tablet pressed at each point, 0 to 1: empty for a mark made with a
    // mouse, otherwise one value per point (see `fitPressures`). Pen and highlighter widths
    // follow it.
    std::vector<qreal> pressures;
    // Pen and highlighter: drawn as a curve through the points rather than straight segments.
    bool smooth = false;
    // The number a numbered step shows, fixed when it is placed; 0 for every other kind.
    int stepNumber = 0;

    // Every field equal, points compared exactly (QPointF's own == is fuzzy).
    bool operator==(const Annotation& other) const;

private:
    QUuid m_id;
};

// The number the next step placed among `marks` shows: one more than the highest step there,
// or 1 when there is none, and never above `maxStepNumber`. Removing the highest step thus
// frees its number for the next.
int nextStepNumber(std::span<const Annotation> marks);

// A pressure as a mark keeps it: from 0 to 1, and full for a value that is not a number (a
// tablet can report one).
qreal fittedPressure(qreal pressure);
// Pressures exactly one per point: a stylus can lose its pressure in the middle of a stroke,
// and the points after that read as a full press. No pressures (a mark drawn with a mouse)
// stay none.
std::vector<qreal> fittedPressures(std::vector<qreal> pressures, std::size_t pointCount);
void fitPressures(Annotation& mark);

} // namespace markora
