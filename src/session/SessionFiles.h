#pragma once

#include "model/SessionFormat.h"

#include <QString>

#include <functional>
#include <vector>

namespace markora {

// The files that keep each display's marks between runs: one per display in one folder,
// each replaced atomically, so that a crash or power loss leaves either the old or the new
// file and never half of one. Safe to use from one thread at a time, any thread.
class SessionFiles {
public:
    // `sizeLimit` bounds every file, written or read; tests make it small.
    explicit SessionFiles(QString folder, qsizetype sizeLimit = maxDisplayMarksFileSize);

    // $XDG_STATE_HOME/Markora, by default ~/.local/state/Markora.
    static QString defaultFolder();

    QString folder() const { return m_folder; }
    qsizetype sizeLimit() const { return m_sizeLimit; }
    QString pathFor(const DisplayKey& display) const;

    enum class WriteOutcome { written, tooLarge, failed };
    // Writes the display's marks, or removes its file when there are none. Unless written,
    // the old file stays as it was.
    WriteOutcome write(const DisplayMarks& marks) const;
    void remove(const DisplayKey& display) const;
    // Every saved display. A file that cannot be read is renamed out of the way, so that it
    // is neither read again nor overwritten, and `warn` gets one line about it.
    std::vector<DisplayMarks> readAll(const std::function<void(const QString&)>& warn) const;
    // Forgets the session: every display's file goes, but those of `kept`.
    void removeAll(const std::vector<DisplayKey>& kept = {}) const;

private:
    QString m_folder;
    qsizetype m_sizeLimit;
};

} // namespace markora
