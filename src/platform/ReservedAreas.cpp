/*
 * Turns the struts that panels and docks set into one reserved region, then cuts that region off a
 * screen's rectangle to find the part the user sees. reservedRegion makes one rectangle for each
 * strip whose width is above zero, placed along its edge of the root window. visibleArea starts
 * from the available geometry, or from the whole screen when those two do not overlap. It then
 * takes one overlapping strip at a time and keeps the largest side left over. The QScreen overload
 * passes a screen's geometries and the reserved region from a ReservedAreas.
 */
#include "platform/ReservedAreas.h"

#include <QScreen>

namespace markora::platform {

QRegion reservedRegion(const std::vector<Strut>& struts, QSize root) {
    QRegion region;
    const auto span = [](std::uint32_t start, std::uint32_t end) {
        // Start and end are both inclusive: a strip from 0 to 99 spans 100 pixels.
        return static_cast<int>(end) - static_cast<int>(start) + 1;
    };
    for (const Strut& s : struts) {
        const int w = root.width(), h = root.height();
        if (s[0] > 0)
            region += QRect(0, static_cast<int>(s[4]), static_cast<int>(s[0]), span(s[4], s[5]));
        if (s[1] > 0)
            region += QRect(w - static_cast<int>(s[1]), static_cast<int>(s[6]),
                            static_cast<int>(s[1]), span(s[6], s[7]));
        if (s[2] > 0)
            region += QRect(static_cast<int>(s[8]), 0, span(s[8], s[9]), static_cast<int>(s[2]));
        if (s[3] > 0)
            region += QRect(static_cast<int>(s[10]), h - static_cast<int>(s[3]), span(s[10], s[11]),
                            static_cast<int>(s[3]));
    }
    // Strut values are clipped to the root window, so a strip that reaches past its edge adds
    // nothing outside it.
    return region & QRegion(0, 0, root.width(), root.height());
}

QRect visibleArea(const QRect& screenGeometry, const QRect& availableGeometry,
                  const QRegion& reserved) {
    QRect visible = screenGeometry;
    // When the available geometry does not overlap the screen, the whole screen is the starting
    // point.
    if (const QRect available = availableGeometry & screenGeometry; !available.isEmpty())
        visible = available;
    // Each pass cuts one strip away and then intersects the region again with the smaller
    // rectangle, so the loop ends once no reserved part overlaps what is left.
    for (QRegion left = reserved & visible; !left.isEmpty(); left = reserved & visible) {
        const QRect strip = *left.begin();
        // The four ways of cutting the strip off, each keeping one side of it.
        const QRect keeps[] = {
            QRect(QPoint(strip.right() + 1, visible.top()), visible.bottomRight()),
            QRect(visible.topLeft(), QPoint(strip.left() - 1, visible.bottom())),
            QRect(QPoint(visible.left(), strip.bottom() + 1), visible.bottomRight()),
            QRect(visible.topLeft(), QPoint(visible.right(), strip.top() - 1)),
        };
        // An empty rectangle counts as area zero. Then an inverted candidate, one whose edge lies
        // past the strip, can never win.
        const auto area = [](const QRect& r) {
            return r.isEmpty() ? 0LL : qint64(r.width()) * r.height();
        };
        // Example: visible is 1920x1080 at the origin and the strip covers y 0 to 29 across the
        // full width. Then the right, left and top candidates are empty and the one below is
        // 1920x1050, so it is kept.
        QRect best = keeps[0];
        for (const QRect& keep : keeps)
            if (area(keep) > area(best))
                best = keep;
        // All four candidates are empty only when the strip covers the whole visible rectangle,
        // and then nothing is visible.
        if (best.isEmpty())
            return {};
        visible = best;
    }
    return visible;
}

QRect visibleArea(const QScreen& screen, ReservedAreas& reservedAreas) {
    return visibleArea(screen.geometry(), screen.availableGeometry(), reservedAreas.reserved());
}

} // namespace markora::platform
