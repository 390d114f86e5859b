#pragma once

#include <chrono>

namespace markora {

// When a change asked for now is shown, so that a stream of changes (a drag) is painted at
// most once per display frame: a change after a quiet frame is painted at once, the ones that
// follow within the same frame are gathered and painted together when it ends.
class FramePacing {
public:
    using Clock = std::chrono::steady_clock;

    // The frame interval for a display refreshing `hertz` times a second; an unknown or
    // implausible rate counts as 60 Hz.
    static std::chrono::nanoseconds intervalForRefreshRate(double hertz);

    void setInterval(std::chrono::nanoseconds interval) { m_interval = interval; }
    std::chrono::nanoseconds interval() const { return m_interval; }

    // How long a change asked for at `now` waits before it is painted (zero: paint now).
    std::chrono::nanoseconds delayAt(Clock::time_point now) const;
    // A paint was asked of the window at `now`.
    void painted(Clock::time_point now) { m_lastPaint = now; }

private:
    std::chrono::nanoseconds m_interval = intervalForRefreshRate(60);
    Clock::time_point m_lastPaint{};
};

} // namespace markora
