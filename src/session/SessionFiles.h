#pragma once

#include "model/SessionFormat.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace markora {

// The files that keep each display's marks between runs: one per display in one folder,
// each replaced atomically, so that a crash or power loss leaves either the old or the new
// file and never half of one. Safe to use from one thread at a time, any thread.
//
// A file written by a later Markora, in a format this one cannot read, belongs to that
// version (a copy from before an update can run again, restored from the trash, say):
// `readAll` leaves it where it is, and from then on this object never writes over it nor
// removes it.
class SessionFiles {
public:
    // `sizeLimit` bounds every file, written or read; tests make it small.
    explicit SessionFiles(QString folder, qsizetype sizeLimit = maxDisplayMarksFileSize);

    // $XDG_STATE_HOME/Markora, by default ~/.local/state/Markora.
    static QString defaultFolder();

    QString folder() const { return m_folder; }
    qsizetype sizeLimit() const { return m_sizeLimit; }
    QString pathFor(const DisplayKey& display) const;

    enum class WriteOutcome { written, tooLarge, failed, leftForLaterVersion };
    // Writes the display's marks, or removes its file when there are none. Unless written,
    // the old file stays as it was.
    WriteOutcome write(const DisplayMarks& marks) const;
    void remove(const DisplayKey& display) const;
    // Every saved display. A file that cannot be read is renamed out of the way, so that it
    // is neither read again nor overwritten, and `warn` gets one line about it; marks of a
    // file that cannot be read cost those marks alone, and the file as it was is copied
    // aside. Files of a later version stay, and `warn` gets one line about them all.
    std::vector<DisplayMarks> readAll(const std::function<void(const QString&)>& warn);
    // The files `readAll` found to be of a later version, by name.
    const QStringList& laterVersionFiles() const { return m_laterVersionFiles; }
    // Forgets the session: every display's file goes, but those of `kept`.
    void removeAll(const std::vector<DisplayKey>& kept = {}) const;

private:
    bool isLeftForLaterVersion(const DisplayKey& display) const;

    QString m_folder;
    qsizetype m_sizeLimit;
    QStringList m_laterVersionFiles;
};

} // namespace markora
