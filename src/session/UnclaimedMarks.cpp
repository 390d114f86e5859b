/*
 * Holds the marks an earlier run left on disk until each display's canvas claims them. Their save
 * time decides when the marks of an absent display have waited long enough to go, along with their
 * file.
 */
#include "session/UnclaimedMarks.h"

#include <algorithm>

namespace markora {

bool unclaimedMarksExpired(const QDateTime& savedAt, const QDateTime& now) {
    // A save exactly one lifetime ago counts as expired: saved at noon, it has expired at noon
    // seven days later.
    return savedAt.msecsTo(now) >=
           std::chrono::duration_cast<std::chrono::milliseconds>(unclaimedMarksLifetime).count();
}

void UnclaimedMarks::load(SessionFiles& files, const std::vector<DisplayKey>& present,
                          const QDateTime& now, const std::function<void(const QString&)>& warn) {
    m_marks.clear();
    for (DisplayMarks& saved : files.readAll(warn)) {
        if (!saved.savedAt || *saved.savedAt > now) {
            saved.savedAt = now;
            files.write(saved); // should this fail, the next launch counts from then instead
        }
        // Marks of a present display are kept whatever their age. Only absent displays' marks can
        // expire here.
        const bool here = std::find(present.begin(), present.end(), saved.display) != present.end();
        if (!here && unclaimedMarksExpired(*saved.savedAt, now)) {
            files.remove(saved.display);
            continue;
        }
        m_marks.push_back(std::move(saved));
    }
}

bool UnclaimedMarks::anyFor(const std::vector<DisplayKey>& displays) const {
    return std::any_of(m_marks.begin(), m_marks.end(), [&](const DisplayMarks& saved) {
        return std::find(displays.begin(), displays.end(), saved.display) != displays.end();
    });
}

std::optional<std::vector<Annotation>> UnclaimedMarks::claim(const DisplayKey& display) {
    const auto saved = std::find_if(m_marks.begin(), m_marks.end(),
                                    [&](const DisplayMarks& m) { return m.display == display; });
    if (saved == m_marks.end())
        return std::nullopt;
    // The entry is moved out and erased, so a second claim for the same display returns nothing.
    std::vector<Annotation> annotations = std::move(saved->annotations);
    m_marks.erase(saved);
    return annotations;
}

std::vector<DisplayKey> UnclaimedMarks::waitingAt(const QDateTime& now) const {
    std::vector<DisplayKey> waiting;
    for (const DisplayMarks& saved : m_marks)
        if (!unclaimedMarksExpired(*saved.savedAt, now))
            waiting.push_back(saved.display);
    return waiting;
}

} // namespace markora
