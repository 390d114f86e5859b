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
    explicit SessionFiles(QString folder);

    // $XDG_STATE_HOME/Markora, by default ~/.local/state/Markora.
    static QString defaultFolder();

    QString folder() const { return m_folder; }
    QString pathFor(const DisplayKey& display) const;

    // Writes the display's marks, or removes its file when there are none. False when the
    // file could not be written; the old file then stays as it was.
    bool write(const DisplayMarks& marks) const;
    void remove(const DisplayKey& display) const;
    // Every saved display. A file that cannot be read is renamed out of the way, so that it
    // is neither read again nor overwritten, and `warn` gets one line about it.
    std::vector<DisplayMarks> readAll(const std::function<void(const QString&)>& warn) const;
    // Forgets the session: every display's file goes.
    void removeAll() const;

private:
    QString m_folder;
};

} // namespace markora
