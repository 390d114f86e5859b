#include "shared/FramePacing.h"

#include <cmath>

namespace markora {

std::chrono::nanoseconds FramePacing::intervalForRefreshRate(double hertz) {
    if (!std::isfinite(hertz) || hertz < 24 || hertz > 500)
        hertz = 60;
    return std::chrono::nanoseconds(std::llround(1e9 / hertz));
}

std::chrono::nanoseconds FramePacing::delayAt(Clock::time_point now) const {
    // Less than a millisecond before the frame ends counts as its end: timers wait whole
    // milliseconds, and a change handed over by another thread's clock for this frame's end
    // may come that little early.
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(m_interval -
                                                                          (now - m_lastPaint));
    if (left < std::chrono::milliseconds(1))
        return std::chrono::nanoseconds::zero();
    return left;
}

} // namespace markora
