#pragma once

#include "update/UpdateClient.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <optional>
#include <variant>

namespace markora::update {

// The copy an update replaced, kept under a second name beside the new one until the new
// one has taken over. Then it goes to the trash; when the new one does not take over, it
// goes back in place. Dropped undecided, it stays where it is.
class PreviousCopy {
public:
    PreviousCopy(QString keptAt, QString target);

    // Back in place of the new copy; the reason when it could not be put back.
    std::optional<QString> restore();
    // To the trash, as the entry of the path it was replaced at: it restores to that path,
    // under its own name.
    void moveToTrash();

    const QString& keptAt() const { return m_keptAt; }

private:
    QString m_keptAt;
    QString m_target;
};

// Puts a verified download in place of the copy at `target`: the new file takes the old
// one's permissions (so it stays executable) and replaces it with one rename, so the path
// holds either the whole old or the whole new copy at every moment; the folder is synced
// so that the swap outlasts a crash. Returns the old copy, kept aside until the new one has
// taken over, or the reason when nothing was replaced.
std::variant<PreviousCopy, QString> replaceInPlace(VerifiedDownload& download,
                                                   const QString& target);

// The file names an update gives what it keeps beside the copy for a while: the previous
// copy, and the download until it is checked. Each carries the id of the process that made
// it.
QString previousCopyName(qint64 pid);
QString downloadPattern(qint64 pid);

// Clears what an interrupted update (a killed hand-over, a crash while downloading) left
// beside the copy at `target`, for the processes that are gone (`isRunning` answers for a
// process id): a previous copy goes to the trash, as the entry of `target`; an unfinished
// download is removed. Returns the names it cleared.
QStringList clearLeftovers(const QString& target, const std::function<bool(qint64 pid)>& isRunning);

} // namespace markora::update
