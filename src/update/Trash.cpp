/*
 * Moves a file into a freedesktop.org-style trash in two steps: first it claims an entry name by
 * creating that name's .trashinfo record exclusively, and only then does it move the file into
 * files/ under the same name. Folder checks, the record write and the move use POSIX calls, so
 * each failure can be told apart by errno. homeTrash gives the user's usual trash folder.
 */
#include "update/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace markora::update {
namespace {

// Loops because write() may take only part of the buffer. An interrupted call is retried, and a
// zero return counts as failure so the loop cannot spin forever.
bool writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

// Makes the folder with mode 0700 when it is missing. An existing one is accepted only if lstat,
// which does not follow links, sees a directory, so a symbolic link standing in its place is
// refused.
bool isPrivateFolder(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    return ::lstat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Moves the file, or copies it where the trash lies on another file system.
bool moveFile(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    // Only a cross-device rename falls back to copying. If the source then cannot be removed, the
    // copy is deleted so the file does not end up in both places.
    if (errno != EXDEV || !QFile::copy(from, to))
        return false;
    if (QFile::remove(from))
        return true;
    QFile::remove(to);
    return false;
}

} // namespace

QString homeTrash() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("Trash"));
}

std::optional<QString> moveToTrashAs(const QString& file, const QString& originalPath,
                                     const QString& trashFolder) {
    const QString files = QDir(trashFolder).filePath(QStringLiteral("files"));
    const QString info = QDir(trashFolder).filePath(QStringLiteral("info"));
    if (trashFolder.isEmpty() || !isPrivateFolder(trashFolder) || !isPrivateFolder(files) ||
        !isPrivateFolder(info))
        return std::nullopt;

    const QFileInfo original(originalPath);
    // Path is the absolute path, percent-encoded with its slashes kept. DeletionDate is local time
    // with no zone.
    const QByteArray record =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(original.absoluteFilePath(), "/") +
        "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
        "\n";
    // Entries run markora, markora.2, markora.3 and so on. Once 999 names are taken, the move
    // gives up.
    for (int number = 1; number < 1000; ++number) {
        const QString entry = number == 1
                                  ? original.fileName()
                                  : QStringLiteral("%1.%2").arg(original.fileName()).arg(number);
        const QString infoFile = QDir(info).filePath(entry + QStringLiteral(".trashinfo"));
        // The info file is made first and exclusively: it claims the name, also against
        // another program trashing at the same moment.
        const int fd = ::open(QFile::encodeName(infoFile).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        // The record is synced to disk before the file is moved.
        const bool recorded = writeAll(fd, record) && ::fsync(fd) == 0;
        ::close(fd);
        const QString trashed = QDir(files).filePath(entry);
        // A file without its info is left alone: the name is taken all the same.
        const bool nameFree = !QFileInfo(trashed).exists() && !QFileInfo(trashed).isSymLink();
        if (recorded && nameFree && moveFile(file, trashed))
            return entry;
        // Each path that does not return the entry removes the claimed record. A name already
        // taken in files/ moves on to the next number, while a failed write or move gives up.
        QFile::remove(infoFile);
        if (recorded && !nameFree)
            continue;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace markora::update
