#pragma once

#include "session/SessionFiles.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace markora {

// How long marks wait for a display that is missing, counted from their last save.
inline constexpr std::chrono::hours unclaimedMarksLifetime{7 * 24};

// True when marks saved at `savedAt` have waited their time by `now`.
bool unclaimedMarksExpired(const QDateTime& savedAt, const QDateTime& now);

// What an earlier run left on disk, until each display's canvas takes its marks. Marks of a
// display that is here come back whatever their age, as after any crash. Marks of a display
// that is missing wait for it, across normal ends too, until a week after they were saved:
// a laptop away from its desk monitor for a few days finds the drawings there again.
class UnclaimedMarks {
public:
    // Reads `files`. Marks of a display missing from `present` that have waited their time go,
    // with their file. Marks without the time of their save (written by an earlier version) or
    // saved after `now` (the clock was wrong) count as saved `now`, and their file says so from
    // then on: never earlier, so that nothing goes before its time, and not `now` again at
    // every launch, so that they do go once.
    void load(SessionFiles& files, const std::vector<DisplayKey>& present, const QDateTime& now,
              const std::function<void(const QString&)>& warn);

    // True when some of the marks belong to one of `displays`.
    bool anyFor(const std::vector<DisplayKey>& displays) const;
    // The marks saved for `display`, which no longer wait; none when nothing was.
    std::optional<std::vector<Annotation>> claim(const DisplayKey& display);
    // The displays whose marks still wait at `now`: their files outlive a normal end.
    std::vector<DisplayKey> waitingAt(const QDateTime& now) const;

    const std::vector<DisplayMarks>& marks() const { return m_marks; }

private:
    std::vector<DisplayMarks> m_marks;
};

} // namespace markora
