#pragma once

#include <QDateTime>

#include <chrono>

namespace markora::update {

// Automatic checks: the first a minute after launch, then once a day. The time of the last
// check is remembered across launches, so restarting never checks again early.
struct UpdateSchedule {
    static constexpr std::chrono::milliseconds afterLaunch{60'000};
    static constexpr std::chrono::milliseconds interval{24 * 60 * 60 * 1000};

    // How long from `now` until the next automatic check; `lastCheck` is invalid when
    // there has never been one. A last check in the future (a clock set back) counts as now.
    static std::chrono::milliseconds delayUntilNextCheck(const QDateTime& now,
                                                         const QDateTime& lastCheck);
};

} // namespace markora::update
