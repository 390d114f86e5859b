/*
 * Puts a verified download in place of the running portable copy, and handles the old copy that
 * the swap leaves beside it. replaceInPlace keeps the old file under a second name stamped with
 * the process id, renames the download over the target and returns a PreviousCopy; restore or
 * moveToTrash later decide that copy's fate. clearLeftovers runs on its own: it finds names
 * stamped with the ids of processes that are no longer running, then trashes or removes them. Each
 * rename is followed by an fsync of the folder.
 */
#include "update/UpdateInstaller.h"

#include "update/Trash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace markora::update {
namespace {

QString lastError() {
    // Must run straight after the failing call, before any other call can change errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A rename is only lasting once the folder that holds the names is on disk.
void syncFolder(const QString& folder) {
    // O_DIRECTORY makes the open fail on anything but a folder; if the open fails, the sync is
    // skipped without an error.
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

PreviousCopy::PreviousCopy(QString keptAt, QString target)
    : m_keptAt(std::move(keptAt))
    , m_target(std::move(target)) {}

std::optional<QString> PreviousCopy::restore() {
    // A single rename replaces the new copy at the target with the kept one.
    if (::rename(QFile::encodeName(m_keptAt).constData(),
                 QFile::encodeName(m_target).constData()) != 0)
        return lastError();
    syncFolder(QFileInfo(m_target).absolutePath());
    return std::nullopt;
}

void PreviousCopy::moveToTrash() {
    if (moveToTrashAs(m_keptAt, m_target, homeTrash()))
        return;
    std::fprintf(stderr, "markora: update: the previous copy could not be moved to the trash; "
                         "it is removed\n");
    // Deleting is the fallback, so a copy the trash refused does not stay beside the target.
    QFile::remove(m_keptAt);
}

QString previousCopyName(qint64 pid) {
    // The pid lets clearLeftovers tell whether the owner still runs, e.g. pid 4242 gives
    // ".markora-previous-4242"; the leading dot hides the file.
    return QStringLiteral(".markora-previous-%1").arg(pid);
}

QString downloadPattern(qint64 pid) {
    return QStringLiteral(".markora-update-%1-XXXXXX").arg(pid);
}

QStringList clearLeftovers(const QString& target,
                           const std::function<bool(qint64 pid)>& isRunning) {
    static const QRegularExpression previous(QStringLiteral("^\\.markora-previous-(\\d+)$"));
    // \w+ matches whatever a temporary-file template filled in for the trailing XXXXXX.
    static const QRegularExpression download(QStringLiteral("^\\.markora-update-(\\d+)-\\w+$"));
    const QFileInfo copy(target);
    QDir folder(copy.absolutePath());
    QStringList cleared;
    for (const QFileInfo& file :
         folder.entryInfoList({QStringLiteral(".markora-*")}, QDir::Files | QDir::Hidden)) {
        const QString name = file.fileName();
        const QRegularExpressionMatch kept = previous.match(name);
        const QRegularExpressionMatch loading = download.match(name);
        const QRegularExpressionMatch& match = kept.hasMatch() ? kept : loading;
        // Links are skipped, so the trash or a removal never acts on a link.
        if (!match.hasMatch() || file.isSymLink())
            continue;
        bool isNumber = false;
        // A number too large for qint64 fails the conversion, and the file is skipped.
        const qint64 pid = match.captured(1).toLongLong(&isNumber);
        // A live process may still put it back, or be writing it.
        if (!isNumber || isRunning(pid))
            continue;
        if (kept.hasMatch())
            PreviousCopy(file.absoluteFilePath(), copy.absoluteFilePath()).moveToTrash();
        else
            QFile::remove(file.absoluteFilePath());
        cleared << name;
    }
    return cleared;
}

std::variant<PreviousCopy, QString> replaceInPlace(VerifiedDownload& download,
                                                   const QString& target) {
    const QFileInfo old(target);
    if (!old.exists())
        return QStringLiteral("%1 no longer exists.").arg(QDir::toNativeSeparators(target));
    const QString fresh = download.file.path();
    // Owner read, write and execute are added to the old mode: 0755 stays 0755, and 0644 becomes
    // 0744.
    if (!QFile::setPermissions(fresh, old.permissions() | QFileDevice::ReadOwner |
                                          QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return QStringLiteral("The new copy could not be made executable.");

    // A second name keeps the old copy whole past the rename: to put back should the new
    // one not start, else for the trash.
    const QString kept =
        QDir(old.absolutePath()).filePath(previousCopyName(QCoreApplication::applicationPid()));
    // A stale file left under this name by an earlier update from the same pid would make link
    // fail.
    QFile::remove(kept);
    const QByteArray targetBytes = QFile::encodeName(old.absoluteFilePath());
    // A hard link keeps the old file under the second name without copying. Only when linking
    // fails (e.g. on a file system without hard links) does it fall back to a full copy.
    if (::link(targetBytes.constData(), QFile::encodeName(kept).constData()) != 0 &&
        !QFile::copy(old.absoluteFilePath(), kept))
        return QStringLiteral("The current copy could not be kept aside (%1).").arg(lastError());

    if (::rename(QFile::encodeName(fresh).constData(), targetBytes.constData()) != 0) {
        // The reason is read before the removal, which may change errno. The old copy is still at
        // the target, so the kept name is dropped.
        const QString reason = lastError();
        QFile::remove(kept);
        return QStringLiteral("%1 could not be replaced (%2).")
            .arg(QDir::toNativeSeparators(target), reason);
    }
    download.file.keep(); // its name is now the target's
    // Syncing after the rename makes the swap outlast a crash.
    syncFolder(old.absolutePath());
    return PreviousCopy(kept, old.absoluteFilePath());
}

} // namespace markora::update
