#include "canvas/LaserTrail.h"

#include "canvas/StrokeShape.h"

#include <algorithm>

namespace markora {

namespace {

// Antialiased edges reach a little beyond the geometry.
constexpr qreal antialiasMargin = 2;
// Neighbouring boxes along a piece become one where that repaints at most this much more:
// each rectangle is a request of its own to the display, and a straight run needs one.
constexpr qreal mergeSlack = 1.25;

qreal sizeOf(const QRectF& r) {
    return r.width() * r.height();
}

} // namespace

void LaserTrail::press(QPointF point, const QColor& color, Time now) {
    // A press without the release of the one before (events out of order) ends that run.
    if (isHeld())
        release(now);
    m_runs.push_back(Run{{Sample{point, now, m_nextSerial++}}, color, std::nullopt});
}

void LaserTrail::move(QPointF point, Time now) {
    if (!isHeld())
        return;
    std::vector<Sample>& samples = m_runs.back().samples;
    if (samples.back().point == point)
        return;
    samples.push_back(Sample{point, now, m_nextSerial++});
}

void LaserTrail::release(Time now) {
    if (isHeld())
        m_runs.back().releasedAt = now;
}

bool LaserTrail::isHeld() const {
    return !m_runs.empty() && !m_runs.back().releasedAt;
}

qreal LaserTrail::trailOpacity(Time drawn, Time now) {
    // Whole steps in integers, so that a step falls exactly where nextChangeAfter says.
    const auto stepsGone = stepsGoneAt(drawn, now);
    if (stepsGone >= opacitySteps)
        return 0;
    return qreal(opacitySteps - stepsGone) / opacitySteps;
}

LaserTrail::Clock::duration::rep LaserTrail::stepsGoneAt(Time drawn, Time now) {
    const auto age = std::max(now - drawn, Clock::duration::zero());
    return age / Clock::duration(pieceDuration);
}

std::optional<qreal> LaserTrail::dotOpacity(const Run& run, Time now) {
    if (!run.releasedAt)
        return 1.0;
    const auto since = std::max(now - *run.releasedAt, Clock::duration::zero());
    if (since >= dotLifetime)
        return std::nullopt;
    return 1.0 - std::chrono::duration<double>(since) / dotLifetime;
}

std::vector<std::size_t> LaserTrail::pieceStarts(const std::vector<Sample>& samples) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        // Segment i ends at sample i; a piece starting with it starts at sample i - 1.
        if (starts.empty() || samples[i].time - samples[starts.back() + 1].time >= pieceDuration)
            starts.push_back(i - 1);
    }
    return starts;
}

LaserTrail::Picture LaserTrail::pictureAt(Time now) const {
    Picture picture;
    for (const Run& run : m_runs) {
        const std::vector<Sample>& samples = run.samples;
        const std::vector<std::size_t> starts = pieceStarts(samples);
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const std::size_t first = starts[k];
            const std::size_t last = k + 1 < starts.size() ? starts[k + 1] : samples.size() - 1;
            // The piece fades by its oldest part: none of it outlasts its lifetime.
            const qreal opacity = trailOpacity(samples[first + 1].time, now);
            if (opacity <= 0)
                continue;
            Stroke stroke{{},
                          run.color,
                          opacity,
                          samples[first].serial,
                          k + 1 < starts.size() || run.releasedAt.has_value()};
            for (std::size_t i = first; i <= last; ++i)
                stroke.points.push_back(samples[i].point);
            picture.strokes.push_back(std::move(stroke));
        }
        if (const auto opacity = dotOpacity(run, now))
            picture.dots.push_back(Dot{samples.back().point, run.color, *opacity});
    }
    return picture;
}

std::vector<QRectF> LaserTrail::areaOf(const Picture& picture) {
    std::vector<QRectF> area;
    for (const Stroke& stroke : picture.strokes) {
        // Boxes along the stroke: a long jump of the pointer is not repainted, step after
        // step of its fade, as the whole rectangle it spans.
        std::optional<QRectF> run;
        for (const QRectF& box : freehandCover(stroke.points, trailWidth)) {
            if (run && sizeOf(run->united(box)) <= mergeSlack * (sizeOf(*run) + sizeOf(box))) {
                run = run->united(box);
                continue;
            }
            if (run)
                area.push_back(*run);
            run = box;
        }
        if (run)
            area.push_back(*run);
    }
    const qreal dotPad = glowRadius + antialiasMargin;
    for (const Dot& dot : picture.dots)
        area.emplace_back(dot.centre - QPointF(dotPad, dotPad),
                          dot.centre + QPointF(dotPad, dotPad));
    return area;
}

std::vector<QRectF> LaserTrail::changedArea(const Picture& before, const Picture& after) {
    const auto sameStroke = [](const Stroke& a, const Stroke& b) {
        return a.id == b.id && a.opacity == b.opacity && a.color == b.color &&
               a.points.size() == b.points.size();
    };
    Picture changed;
    // A piece that only grew changed at its end alone.
    for (const Stroke& stroke : after.strokes) {
        const auto earlier = std::find_if(before.strokes.begin(), before.strokes.end(),
                                          [&](const Stroke& s) { return s.id == stroke.id; });
        if (earlier == before.strokes.end() || earlier->opacity != stroke.opacity ||
            earlier->color != stroke.color || earlier->points.size() >= stroke.points.size() ||
            !std::equal(earlier->points.begin(), earlier->points.end(), stroke.points.begin()))
            continue;
        Stroke tail = stroke;
        tail.points.erase(tail.points.begin(),
                          tail.points.begin() + std::ptrdiff_t(earlier->points.size() - 1));
        changed.strokes.push_back(std::move(tail));
    }
    const auto grew = [&](const Stroke& stroke) {
        return std::any_of(changed.strokes.begin(), changed.strokes.end(),
                           [&](const Stroke& s) { return s.id == stroke.id; });
    };
    const auto addMissing = [&](const Picture& from, const Picture& in) {
        for (const Stroke& stroke : from.strokes)
            if (!grew(stroke) &&
                std::none_of(in.strokes.begin(), in.strokes.end(),
                             [&](const Stroke& other) { return sameStroke(stroke, other); }))
                changed.strokes.push_back(stroke);
        for (const Dot& dot : from.dots)
            if (std::find(in.dots.begin(), in.dots.end(), dot) == in.dots.end())
                changed.dots.push_back(dot);
    };
    addMissing(after, before);
    addMissing(before, after);
    return areaOf(changed);
}

bool LaserTrail::showsAnythingAt(Time now) const {
    return !pictureAt(now).isEmpty();
}

bool LaserTrail::isStillAt(Time now) const {
    return !nextChangeAfter(now);
}

std::optional<LaserTrail::Time> LaserTrail::nextChangeAfter(Time now) const {
    std::optional<Time> next;
    const auto consider = [&next](Time at) {
        if (!next || at < *next)
            next = at;
    };
    for (const Run& run : m_runs) {
        if (run.releasedAt && dotOpacity(run, now))
            return now;
        for (const std::size_t first : pieceStarts(run.samples)) {
            const Time drawn = run.samples[first + 1].time;
            const auto stepsGone = stepsGoneAt(drawn, now);
            if (stepsGone < opacitySteps)
                consider(drawn + (stepsGone + 1) * pieceDuration);
        }
    }
    return next;
}

void LaserTrail::forgetFadedBy(Time now) {
    for (Run& run : m_runs) {
        std::vector<Sample>& samples = run.samples;
        // A piece that faded never shows again, nor do the ones before it; the start of the
        // first piece still showing, or the last sample for the dot, stays. Whole pieces
        // go, so the pieces left begin where they began before.
        const std::vector<std::size_t> starts = pieceStarts(samples);
        std::size_t keepFrom = samples.size() - 1;
        for (const std::size_t first : starts)
            if (trailOpacity(samples[first + 1].time, now) > 0) {
                keepFrom = first;
                break;
            }
        samples.erase(samples.begin(), samples.begin() + std::ptrdiff_t(keepFrom));
    }
    std::erase_if(
        m_runs, [now](const Run& run) { return !dotOpacity(run, now) && run.samples.size() < 2; });
}

} // namespace markora
