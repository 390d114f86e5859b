#include "canvas/LaserTrail.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace markora {

namespace {

// Antialiased edges reach a little beyond the geometry.
constexpr qreal antialiasMargin = 2;
// Trail segments per rectangle of the repainted area.
constexpr std::size_t segmentsPerArea = 8;

QRectF boxAround(std::span<const QPointF> points, qreal pad) {
    qreal left = points.front().x(), right = left;
    qreal top = points.front().y(), bottom = top;
    for (const QPointF& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-pad, -pad, pad, pad);
}

} // namespace

void LaserTrail::press(QPointF point, const QColor& color, Time now) {
    // A press without the release of the one before (events out of order) ends that run.
    if (isHeld())
        release(now);
    m_runs.push_back(Run{{Sample{point, now}}, color, std::nullopt});
}

void LaserTrail::move(QPointF point, Time now) {
    if (!isHeld())
        return;
    std::vector<Sample>& samples = m_runs.back().samples;
    if (samples.back().point == point)
        return;
    samples.push_back(Sample{point, now});
}

void LaserTrail::release(Time now) {
    if (isHeld())
        m_runs.back().releasedAt = now;
}

bool LaserTrail::isHeld() const {
    return !m_runs.empty() && !m_runs.back().releasedAt;
}

qreal LaserTrail::trailOpacity(Time drawn, Time now) {
    const auto age = std::max(now - drawn, Clock::duration::zero());
    if (age >= trailLifetime)
        return 0;
    const double left = 1.0 - std::chrono::duration<double>(age) / trailLifetime;
    return std::ceil(left * opacitySteps) / opacitySteps;
}

std::optional<qreal> LaserTrail::dotOpacity(const Run& run, Time now) {
    if (!run.releasedAt)
        return 1.0;
    const auto since = std::max(now - *run.releasedAt, Clock::duration::zero());
    if (since >= dotLifetime)
        return std::nullopt;
    return 1.0 - std::chrono::duration<double>(since) / dotLifetime;
}

LaserTrail::Picture LaserTrail::pictureAt(Time now) const {
    Picture picture;
    for (const Run& run : m_runs) {
        const std::vector<Sample>& samples = run.samples;
        Stroke* current = nullptr;
        for (std::size_t i = 1; i < samples.size(); ++i) {
            const qreal opacity = trailOpacity(samples[i].time, now);
            if (opacity <= 0) {
                current = nullptr;
                continue;
            }
            if (!current || current->opacity != opacity) {
                picture.strokes.push_back(Stroke{{samples[i - 1].point}, run.color, opacity});
                current = &picture.strokes.back();
            }
            current->points.push_back(samples[i].point);
        }
        if (const auto opacity = dotOpacity(run, now))
            picture.dots.push_back(Dot{samples.back().point, run.color, *opacity});
    }
    return picture;
}

std::vector<QRectF> LaserTrail::areaAt(Time now) const {
    const Picture picture = pictureAt(now);
    std::vector<QRectF> area;
    const qreal strokePad = trailWidth / 2 + antialiasMargin;
    for (const Stroke& stroke : picture.strokes) {
        const std::span<const QPointF> points(stroke.points);
        for (std::size_t from = 0; from + 1 < points.size(); from += segmentsPerArea) {
            const std::size_t count = std::min(segmentsPerArea + 1, points.size() - from);
            area.push_back(boxAround(points.subspan(from, count), strokePad));
        }
    }
    const qreal dotPad = glowRadius + antialiasMargin;
    for (const Dot& dot : picture.dots)
        area.push_back(boxAround(std::span(&dot.centre, 1), dotPad));
    return area;
}

bool LaserTrail::showsAnythingAt(Time now) const {
    return !pictureAt(now).isEmpty();
}

bool LaserTrail::isStillAt(Time now) const {
    return std::none_of(m_runs.begin(), m_runs.end(), [now](const Run& run) {
        const bool fadingDot = run.releasedAt && dotOpacity(run, now);
        const bool fadingTrail =
            std::any_of(run.samples.begin() + 1, run.samples.end(),
                        [now](const Sample& s) { return trailOpacity(s.time, now) > 0; });
        return fadingDot || fadingTrail;
    });
}

void LaserTrail::forgetFadedBy(Time now) {
    for (Run& run : m_runs) {
        std::vector<Sample>& samples = run.samples;
        // Times only grow along a run: the segments before the first one still showing
        // never show again. The start of that one, or the last sample for the dot, stays.
        const auto showing =
            std::find_if(samples.begin() + 1, samples.end(),
                         [now](const Sample& s) { return trailOpacity(s.time, now) > 0; });
        samples.erase(samples.begin(), (showing == samples.end() ? samples.end() : showing) - 1);
    }
    std::erase_if(
        m_runs, [now](const Run& run) { return !dotOpacity(run, now) && run.samples.size() < 2; });
}

} // namespace markora
