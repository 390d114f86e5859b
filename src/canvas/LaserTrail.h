#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <chrono>
#include <optional>
#include <vector>

namespace markora {

// What the laser pointer shows over time, in canvas coordinates: while the button is held a
// dot follows the pointer and leaves a trail; each part of the trail fades out within
// `trailLifetime` of being drawn, and the dot within `dotLifetime` of the release. Nothing
// of it is ever a mark: it lives here only, and the canvas paints `pictureAt` over its marks.
//
// Times are passed in, so that what shows at any moment follows from the pointer's samples
// alone. Each press starts a run of its own; an earlier run goes on fading undisturbed.
class LaserTrail {
public:
    using Clock = std::chrono::steady_clock;
    using Time = Clock::time_point;

    static constexpr std::chrono::milliseconds trailLifetime{800};
    static constexpr std::chrono::milliseconds dotLifetime{300};
    // Sizes in points: the trail's stroke, the dot and the glow around it.
    static constexpr qreal trailWidth = 4;
    static constexpr qreal dotRadius = 5;
    static constexpr qreal glowRadius = 16;
    // A trail's opacity goes down in this many steps. The trail is cut into pieces of one
    // step's time each, and a piece fades as one by the age of its oldest part: a piece never
    // changes once the next has begun, so a painter can keep its picture and only blend it at
    // a new opacity, rather than stroke the whole trail again on every frame.
    static constexpr int opacitySteps = 16;
    static constexpr auto pieceDuration = trailLifetime / opacitySteps;

    void press(QPointF point, const QColor& color, Time now);
    void move(QPointF point, Time now);
    void release(Time now);
    bool isHeld() const;

    // A piece of trail: an open path through `points` (two or more). `id` names the piece for
    // as long as it shows; a `finished` piece gets no more points.
    struct Stroke {
        std::vector<QPointF> points;
        QColor color;
        qreal opacity = 0;
        quint64 id = 0;
        bool finished = false;
        bool operator==(const Stroke&) const = default;
    };
    struct Dot {
        QPointF centre;
        QColor color;
        qreal opacity = 0;
        bool operator==(const Dot&) const = default;
    };
    struct Picture {
        std::vector<Stroke> strokes; // the oldest first
        std::vector<Dot> dots;
        bool isEmpty() const { return strokes.empty() && dots.empty(); }
    };

    Picture pictureAt(Time now) const;
    // Rectangles that together hold every pixel `pictureAt(now)` paints: one for each short
    // run of trail, so that a long diagonal trail does not repaint the box around it all.
    std::vector<QRectF> areaAt(Time now) const { return areaOf(pictureAt(now)); }
    static std::vector<QRectF> areaOf(const Picture& picture);
    // Where `after` looks different from `before`: the area of every piece and dot that
    // appeared, went, moved, grew or changed its opacity. A frame repaints only this.
    static std::vector<QRectF> changedArea(const Picture& before, const Picture& after);
    // Whether anything shows at `now`.
    bool showsAnythingAt(Time now) const;
    // Whether the picture stays as it is at `now` until the pointer moves or lets go: a held
    // dot with no trail left to fade.
    bool isStillAt(Time now) const;
    // When the picture next changes by itself, with the pointer neither moving nor letting go:
    // the next opacity step or end of a piece of trail, or `now` while a released dot fades
    // (it fades smoothly). Nothing while it stays as it is. Between these moments a frame
    // would paint the same picture again.
    std::optional<Time> nextChangeAfter(Time now) const;
    // Drops the samples that show nothing any more at `now` or later.
    void forgetFadedBy(Time now);

private:
    struct Sample {
        QPointF point;
        Time time;
        quint64 serial = 0;
    };
    struct Run {
        std::vector<Sample> samples;
        QColor color;
        std::optional<Time> releasedAt;
    };

    static qreal trailOpacity(Time drawn, Time now);
    // How many of its opacity steps a part drawn at `drawn` has gone down by `now`.
    static Clock::duration::rep stepsGoneAt(Time drawn, Time now);
    static std::optional<qreal> dotOpacity(const Run& run, Time now);

    // The first sample of each piece of a run, by index: a new piece begins with the first
    // segment drawn a piece's time or more after the segment that began the one before.
    static std::vector<std::size_t> pieceStarts(const std::vector<Sample>& samples);

    std::vector<Run> m_runs;
    quint64 m_nextSerial = 1;
};

} // namespace markora
