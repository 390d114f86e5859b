/*
 * Works out the wait until the next automatic check, never less than a minute.
 */
#include "update/UpdateSchedule.h"

#include <algorithm>

namespace markora::update {

std::chrono::milliseconds UpdateSchedule::delayUntilNextCheck(const QDateTime& now,
                                                              const QDateTime& lastCheck) {
    if (!lastCheck.isValid())
        return afterLaunch;
    const qint64 sinceLast = std::max<qint64>(0, lastCheck.msecsTo(now));
    // A last check 20 hours ago leaves 4 hours. One 30 hours ago gives 0, which is then raised to
    // one minute.
    const auto due = std::chrono::milliseconds(std::max<qint64>(0, interval.count() - sinceLast));
    return std::max(due, afterLaunch);
}

} // namespace markora::update
