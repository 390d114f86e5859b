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
    // A trail's opacity goes down in this many steps, so that its parts of one step are
    // stroked together as one path: no darker joins, and few strokes however long it is.
    static constexpr int opacitySteps = 16;

    void press(QPointF point, const QColor& color, Time now);
    void move(QPointF point, Time now);
    void release(Time now);
    bool isHeld() const;

    // A piece of trail of one opacity: an open path through `points` (two or more).
    struct Stroke {
        std::vector<QPointF> points;
        QColor color;
        qreal opacity = 0;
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
    std::vector<QRectF> areaAt(Time now) const;
    // Whether anything shows at `now`.
    bool showsAnythingAt(Time now) const;
    // Whether the picture stays as it is at `now` until the pointer moves or lets go: a held
    // dot with no trail left to fade.
    bool isStillAt(Time now) const;
    // Drops the samples that show nothing any more at `now` or later.
    void forgetFadedBy(Time now);

private:
    struct Sample {
        QPointF point;
        Time time;
    };
    struct Run {
        std::vector<Sample> samples;
        QColor color;
        std::optional<Time> releasedAt;
    };

    static qreal trailOpacity(Time drawn, Time now);
    static std::optional<qreal> dotOpacity(const Run& run, Time now);

    std::vector<Run> m_runs;
};

} // namespace markora
