/*
 * Manages a single autostart entry, `<applicationId>.desktop` in the given folder, for a given
 * executable. `isEnabled` reads it, `setEnabled` writes a complete entry or deletes the file, and
 * `takeOverFrom` changes only the Exec lines that started an old path. Each method finds the file
 * through `entryPath`, so the folder and id chosen at construction decide which file they all
 * touch.
 */
#include "desktop/LoginItem.h"

#include "desktop/DesktopEntry.h"
#include "shared/AppInfo.h"
#include "shared/ThisCopy.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace markora {

LoginItem::LoginItem(QString autostartFolder, QString applicationId, QString executable)
    : m_folder(std::move(autostartFolder))
    , m_applicationId(std::move(applicationId))
    , m_executable(std::move(executable)) {}

LoginItem LoginItem::forThisCopy() {
    return LoginItem(defaultAutostartFolder(), QString::fromLatin1(appinfo::applicationId),
                     thisCopyPath());
}

QString LoginItem::defaultAutostartFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart"));
}

QString LoginItem::entryPath() const {
    return QDir(m_folder).filePath(m_applicationId + QStringLiteral(".desktop"));
}

// A missing or unreadable file counts as off, while a present file counts as on unless a line,
// trimmed of surrounding whitespace, is exactly one of the two switch-off markers.
bool LoginItem::isEnabled() const {
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Bounded: an entry is a few hundred bytes.
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    for (const QByteArray& line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed == "Hidden=true" || trimmed == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

bool LoginItem::takeOverFrom(const QString& oldExecutable, QString* error) {
    QFile file(entryPath());
    // Absent, or far larger than any entry of ours: nothing to take over.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
        return true;
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // Both paths are quoted as `applicationEntry` quotes them, so a line that entry wrote, such as
    // `Exec="/home/u/Downloads/markora"`, matches byte for byte.
    const auto oldExec = desktopentry::quoteExecArgument(oldExecutable);
    const auto newExec = desktopentry::quoteExecArgument(m_executable);
    // An old path that cannot be quoted could never have been written into an entry, so there is
    // nothing to find.
    if (!oldExec)
        return true;
    const QByteArray oldLine = "Exec=" + oldExec->toUtf8();
    bool changed = false;
    for (QByteArray& line : lines) {
        // Every other line, including any Hidden or X-GNOME-Autostart-enabled key, is kept, which
        // preserves the entry's on or off state.
        if (line.trimmed() != oldLine)
            continue;
        // An error arises only when a matching line exists and the new path cannot be quoted; then
        // nothing is written.
        if (!newExec) {
            *error = QStringLiteral("Markora's path cannot be written into a desktop entry: %1")
                         .arg(m_executable);
            return false;
        }
        line = "Exec=" + newExec->toUtf8();
        changed = true;
    }
    // An entry with no matching line is not rewritten; splitting and joining on '\n' gives back
    // the original line breaks, a trailing newline included.
    return !changed ||
           desktopentry::writeEntry(entryPath(), QString::fromUtf8(lines.join('\n')), error);
}

bool LoginItem::setEnabled(bool enabled, QString* error) {
    if (!enabled) {
        // Switching off something already absent succeeds without touching the disk.
        if (!QFile::exists(entryPath()))
            return true;
        QFile file(entryPath());
        if (file.remove())
            return true;
        *error = file.errorString();
        return false;
    }
    // The application id also serves as the icon name, and a fresh entry replaces the whole file,
    // so a Hidden=true written earlier by a desktop disappears.
    const auto entry = desktopentry::applicationEntry(m_executable, m_applicationId, true);
    if (!entry) {
        *error = QStringLiteral("Markora's path cannot be written into a desktop entry: %1")
                     .arg(m_executable);
        return false;
    }
    return desktopentry::writeEntry(entryPath(), *entry, error);
}

} // namespace markora
