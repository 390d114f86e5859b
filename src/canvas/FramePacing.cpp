/*
 * Spaces paints by the display's refresh interval: the next paint waits until one full interval
 * has passed since the last.
 */
#include "canvas/FramePacing.h"

#include <cmath>

namespace markora {

std::chrono::nanoseconds FramePacing::intervalForRefreshRate(double hertz) {
    // Non-finite or out-of-range rates fall back to 60 Hz.
    if (!std::isfinite(hertz) || hertz < 24 || hertz > 500)
        hertz = 60;
    return std::chrono::nanoseconds(std::llround(1e9 / hertz));
}

std::chrono::nanoseconds FramePacing::delayAt(Clock::time_point now) const {
    const auto since = now - m_lastPaint;
    if (since >= m_interval)
        return std::chrono::nanoseconds::zero();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(m_interval - since);
}

} // namespace markora
