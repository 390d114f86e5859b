/*
 * Implements the value operations of a mark: construction with a given or a fresh id, exact
 * equality, numbering of steps, and bringing tablet pressures into range so there is one per
 * point.
 */
#include "model/Annotation.h"

#include <algorithm>
#include <cmath>

namespace markora {

Annotation::Annotation(QUuid id, Tool tool, QColor color, qreal lineWidth,
                       std::vector<QPointF> points, std::optional<QString> text,
                       std::optional<CaptionFormatting> captionFormatting,
                       CaptionAnchorEdge captionAnchorEdge, qreal captionWrapWidth)
    : tool(tool)
    , color(color)
    , lineWidth(lineWidth)
    , points(std::move(points))
    , text(std::move(text))
    , captionFormatting(captionFormatting)
    , captionAnchorEdge(captionAnchorEdge)
    , captionWrapWidth(captionWrapWidth)
    , m_id(id) {}

Annotation Annotation::make(Tool tool, QColor color, qreal lineWidth, std::vector<QPointF> points,
                            std::optional<QString> text,
                            std::optional<CaptionFormatting> captionFormatting,
                            CaptionAnchorEdge captionAnchorEdge, qreal captionWrapWidth) {
    // QUuid::createUuid gives a random id, so two marks made from the same arguments still differ.
    return Annotation(QUuid::createUuid(), tool, color, lineWidth, std::move(points),
                      std::move(text), captionFormatting, captionAnchorEdge, captionWrapWidth);
}

bool Annotation::operator==(const Annotation& other) const {
    const auto samePoint = [](const QPointF& a, const QPointF& b) {
        return a.x() == b.x() && a.y() == b.y();
    };
    // Ids are compared as well, so marks with identical content but different ids are unequal; the
    // four-iterator std::equal also requires the same number of points.
    return m_id == other.m_id && tool == other.tool && color == other.color &&
           lineWidth == other.lineWidth &&
           std::equal(points.begin(), points.end(), other.points.begin(), other.points.end(),
                      samePoint) &&
           text == other.text && captionFormatting == other.captionFormatting &&
           captionAnchorEdge == other.captionAnchorEdge &&
           captionWrapWidth == other.captionWrapWidth && pressures == other.pressures &&
           smooth == other.smooth && stepNumber == other.stepNumber;
}

int nextStepNumber(std::span<const Annotation> marks) {
    int highest = 0;
    for (const Annotation& mark : marks) {
        if (mark.tool == Tool::counter)
            highest = std::max(highest, mark.stepNumber);
    }
    // Steps 2 and 5 give 6 and no steps give 1; with a step already at 1,000,000 the result is
    // min(1000000, 999999) + 1, so the number stays at the cap. Numbers on marks of other kinds
    // are ignored.
    return std::min(highest, maxStepNumber - 1) + 1;
}

qreal fittedPressure(qreal pressure) {
    // NaN or infinity give 1.0, -0.3 gives 0, and 1.7 gives 1.
    return std::isfinite(pressure) ? std::clamp(pressure, 0.0, 1.0) : 1.0;
}

std::vector<qreal> fittedPressures(std::vector<qreal> pressures, std::size_t pointCount) {
    // An empty list stays empty whatever the number of points, so a mouse mark remains a mouse
    // mark.
    if (pressures.empty())
        return pressures;
    // Three pressures for five points gain two values of 1.0, while five for three are cut to
    // three; the added values are clamped along with the rest.
    pressures.resize(pointCount, 1.0);
    for (qreal& pressure : pressures)
        pressure = fittedPressure(pressure);
    return pressures;
}

void fitPressures(Annotation& mark) {
    mark.pressures = fittedPressures(std::move(mark.pressures), mark.points.size());
}

} // namespace markora
