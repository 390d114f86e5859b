/*
 * Keeps the saved marks of each display in a JSON file of its own inside a private folder, named
 * from a tamed part of the display's name plus a digest of its name and geometry. Writing encodes
 * the marks, refuses oversize text and commits through QSaveFile; an empty set of annotations
 * removes the file instead. readAll decodes every display file and sets aside any it cannot read.
 * It also notes files from a later version, which write, remove and removeAll then leave alone.
 * Writes made before readAll do not yet know of those files.
 */
#include "session/SessionFiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace markora {
namespace {

// Shared by naming and by the folder listings, so only files of this pattern are read or deleted.
const QString filePrefix = QStringLiteral("display-");
const QString fileSuffix = QStringLiteral(".json");

// Screen names come from the system: only a tame part of one reaches a file name, and a
// digest of the whole key keeps two displays apart.
QString fileNameFor(const DisplayKey& display) {
    QString tame;
    // At most 32 characters are kept; ASCII letters, digits and '-' pass and anything else becomes
    // '_', so a screen named "DP-1 ü" gives "DP-1__".
    for (const QChar c : display.name.left(32))
        tame += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-')
                    ? c
                    : QLatin1Char('_');
    const QRect& g = display.geometry;
    // The key joins the full name with x, y, width and height, so the same output at another place
    // or size gets another file: "DP-1" at 0,0 1920×1080 hashes "DP-1\n0,0,1920,1080".
    const QString key = QStringLiteral("%1\n%2,%3,%4,%5")
                            .arg(display.name)
                            .arg(g.x())
                            .arg(g.y())
                            .arg(g.width())
                            .arg(g.height());
    // Only the first 12 hex digits of the SHA-256 are kept.
    const QByteArray digest =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(12);
    return filePrefix + tame + QLatin1Char('-') + QString::fromLatin1(digest) + fileSuffix;
}

} // namespace

SessionFiles::SessionFiles(QString folder, qsizetype sizeLimit)
    : m_folder(std::move(folder))
    , m_sizeLimit(sizeLimit) {}

QString SessionFiles::defaultFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // XDG base directories must be absolute; a relative value counts as unset.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(state).filePath(QStringLiteral("Markora"));
}

QString SessionFiles::pathFor(const DisplayKey& display) const {
    return QDir(m_folder).filePath(fileNameFor(display));
}

bool SessionFiles::isLeftForLaterVersion(const DisplayKey& display) const {
    // Compares file names, so two keys that map to the same name count as the same display.
    return m_laterVersionFiles.contains(fileNameFor(display));
}

SessionFiles::WriteOutcome SessionFiles::write(const DisplayMarks& marks) const {
    // A file from a later version is never overwritten, not even to empty it.
    if (isLeftForLaterVersion(marks.display))
        return WriteOutcome::leftForLaterVersion;
    // No annotations means no file: the old one goes and that counts as written.
    if (marks.annotations.empty()) {
        remove(marks.display);
        return WriteOutcome::written;
    }
    // A file the next launch would refuse must not take the place of one it can read.
    const QByteArray text = encodeDisplayMarks(marks);
    // The same limit makes readAll set a file aside.
    if (text.size() > m_sizeLimit)
        return WriteOutcome::tooLarge;
    // Drawings are private: the folder is the user's alone.
    if (!QDir().mkpath(m_folder))
        return WriteOutcome::failed;
    // Set on every write, so a folder made earlier with wider rights is narrowed too.
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file in
    // place.
    QSaveFile file(pathFor(marks.display));
    if (!file.open(QIODevice::WriteOnly))
        return WriteOutcome::failed;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(text);
    // A failed write makes commit fail too, so its result need not be checked on its own.
    return file.commit() ? WriteOutcome::written : WriteOutcome::failed;
}

void SessionFiles::remove(const DisplayKey& display) const {
    // Later-version files are kept, as in write.
    if (!isLeftForLaterVersion(display))
        QFile::remove(pathFor(display));
}

std::vector<DisplayMarks> SessionFiles::readAll(const std::function<void(const QString&)>& warn) {
    // A null callback silences the warnings.
    const auto tell = [&warn](const QString& line) {
        if (warn)
            warn(line);
    };
    // Out of the way of the files read, under a name that says why.
    const auto asideName = [](const QString& path) {
        // The UTC time down to milliseconds keeps repeated set-asides of one file apart.
        return path + QStringLiteral(".unreadable-") +
               QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz"));
    };
    std::vector<DisplayMarks> result;
    QStringList later;
    const QDir dir(m_folder);
    // Listed by name, so the results come in file-name order.
    const QStringList names =
        dir.entryList({filePrefix + QLatin1Char('*') + fileSuffix}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        QFile file(path);
        QString reason;
        // The size is checked before opening, so an oversized file is never read into memory; it
        // is then set aside like an unreadable one.
        if (file.size() > m_sizeLimit)
            reason = QStringLiteral("too large");
        else if (!file.open(QIODevice::ReadOnly))
            reason = file.errorString();
        if (reason.isEmpty()) {
            const QByteArray text = file.readAll();
            DecodedDisplayMarks decoded = decodeDisplayMarks(text);
            // Later-version files are neither returned nor moved, and each name is noted once so
            // that later writes skip it.
            if (decoded.laterVersion) {
                later << path;
                if (!m_laterVersionFiles.contains(name))
                    m_laterVersionFiles << name;
                continue;
            }
            if (decoded.marks) {
                // A partly readable file still yields its readable marks.
                if (decoded.droppedMarks > 0) {
                    // The next save writes the file without them: the text as it was stays.
                    const QString copy = asideName(path);
                    tell(QStringLiteral("markora: %1 of the saved drawings in %2 could not be "
                                        "read (%3) and are left out; the file as it was is "
                                        "copied to %4")
                             .arg(decoded.droppedMarks)
                             .arg(path, decoded.error,
                                  QFile::copy(path, copy) ? copy : QStringLiteral("nowhere")));
                }
                result.push_back(std::move(*decoded.marks));
                continue;
            }
            // Undecodable content takes the set-aside path, with the decoder's error as the
            // reason.
            reason = decoded.error;
        }
        file.close();
        if (!file.exists())
            continue; // gone since the folder was listed: nothing to set aside
        const QString aside = asideName(path);
        // QFile::rename does not overwrite an existing file; when the rename fails, the file is
        // deleted so the next launch does not meet it again.
        const bool moved = QFile::rename(path, aside);
        if (!moved)
            QFile::remove(path);
        tell(moved ? QStringLiteral("markora: saved drawings in %1 could not be read (%2); "
                                    "moved aside to %3")
                         .arg(path, reason, aside)
                   : QStringLiteral("markora: saved drawings in %1 could not be read (%2); "
                                    "removed")
                         .arg(path, reason));
    }
    // All later-version files are reported together in one line.
    if (!later.isEmpty())
        tell(QStringLiteral("markora: the saved drawings in %1 come from a later version of "
                            "Markora; they are left as they are for it")
                 .arg(later.join(QStringLiteral(", "))));
    return result;
}

// Deletes every display file in the folder except those of the kept displays and those from a
// later version.
void SessionFiles::removeAll(const std::vector<DisplayKey>& kept) const {
    QStringList keep;
    for (const DisplayKey& display : kept)
        keep << fileNameFor(display);
    keep << m_laterVersionFiles;
    QDir dir(m_folder);
    for (const QString& name :
         dir.entryList({filePrefix + QLatin1Char('*') + fileSuffix}, QDir::Files))
        if (!keep.contains(name))
            dir.remove(name);
}

} // namespace markora
