#include "desktop/MoveToApplications.h"

#include "desktop/DesktopEntry.h"
#include "desktop/LoginItem.h"
#include "platform/Relaunch.h"
#include "shared/AppInfo.h"
#include "shared/Preferences.h"
#include "shared/ThisCopy.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <cstdio>
#include <unistd.h>

namespace markora {
namespace {

const QString windowTitle = QStringLiteral("Markora");

MoveToApplications::Answer askWithAlert() {
    QMessageBox alert;
    alert.setWindowTitle(windowTitle);
    alert.setIcon(QMessageBox::Information);
    alert.setText(QStringLiteral("Move Markora to the Applications folder?"));
    alert.setInformativeText(QStringLiteral(
        "Markora works best from the Applications folder in your home: it appears in your "
        "applications menu and can update itself there. We'll move it there now and reopen "
        "from the new location."));
    QPushButton* move =
        alert.addButton(QStringLiteral("Move to Applications Folder"), QMessageBox::AcceptRole);
    // Not a reject button, so that Escape or closing the window answers nothing; Alt+N
    // reaches it from the keyboard.
    QPushButton* stay = alert.addButton(QStringLiteral("Do &Not Move"), QMessageBox::ActionRole);
    alert.setDefaultButton(move);
    alert.setWindowModality(Qt::ApplicationModal);
    alert.show();
    alert.raise();
    alert.activateWindow();
    alert.exec();
    if (alert.clickedButton() == move)
        return MoveToApplications::Answer::move;
    if (alert.clickedButton() == stay)
        return MoveToApplications::Answer::doNotMove;
    return MoveToApplications::Answer::other;
}

void alertMoveFailed(const QString& informativeText) {
    std::fprintf(stderr, "markora: Move failed: %s\n", qPrintable(informativeText));
    QMessageBox alert;
    alert.setWindowTitle(windowTitle);
    alert.setIcon(QMessageBox::Warning);
    alert.setText(QStringLiteral("Move failed"));
    alert.setInformativeText(informativeText);
    alert.addButton(QMessageBox::Ok);
    alert.setWindowModality(Qt::ApplicationModal);
    alert.exec();
}

// The file `path` names itself: its folder resolved, a link at the end not followed. What
// the trash would take when given `path`.
QString entryItself(const QString& path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(info.fileName());
}

// Whether sending `path` to the trash would take the file `running` runs from.
bool isTheRunningFile(const QString& path, const QString& running) {
    const QString file = QFileInfo(running).canonicalFilePath();
    return !file.isEmpty() && entryItself(path) == file;
}

void relaunchFrom(const QString& newExecutable, const QString& oldExecutable) {
    platform::relaunchFrom(newExecutable, [newExecutable, oldExecutable] {
        // A copy that cannot go to the trash simply stays; one that is the moved copy under
        // another name (through a link) always does.
        if (!isTheRunningFile(oldExecutable, newExecutable))
            QFile::moveToTrash(oldExecutable);
    });
}

// Puts back what `moveToTrash` sent to `pathInTrash`, with its record in the trash.
void restoreFromTrash(const QString& pathInTrash, const QString& originalPath) {
    if (!QFile::rename(pathInTrash, originalPath))
        return;
    const QFileInfo trashed(pathInTrash);
    QFile::remove(QDir::cleanPath(trashed.absolutePath() + QStringLiteral("/../info/") +
                                  trashed.fileName() + QStringLiteral(".trashinfo")));
}

bool copyWhole(const QString& from, const QString& to, QString* error) {
    QFile original(from);
    if (original.copy(to))
        return true;
    *error = original.errorString();
    return false;
}

QString cleanAbsolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

MoveToApplications::MoveToApplications(Preferences& preferences, Places places)
    : ask(askWithAlert)
    , showMoveFailure(alertMoveFailed)
    , relaunchFromNewLocation(relaunchFrom)
    , copyFile(copyWhole)
    , m_preferences(preferences)
    , m_places(std::move(places)) {}

MoveToApplications::Places MoveToApplications::placesOfThisCopy() {
    return {thisCopyPath(), QDir::homePath(),
            QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                .filePath(QStringLiteral("applications")),
            QString::fromLatin1(appinfo::applicationId), LoginItem::defaultAutostartFolder()};
}

bool MoveToApplications::isDevelopmentBuild(const QString& executable) {
    // A build tree has a CMakeCache.txt in one of the folders above the executable.
    QDir folder = QFileInfo(cleanAbsolute(executable)).dir();
    while (true) {
        if (folder.exists(QStringLiteral("CMakeCache.txt")))
            return true;
        if (!folder.cdUp())
            return false;
    }
}

bool MoveToApplications::isInApplicationsFolder(const QString& executable, const QString& home) {
    // A linked home or Applications folder gives one place two names; Markora runs under
    // the resolved one. Both the written and the resolved names count.
    QStringList paths{cleanAbsolute(executable)};
    if (const QString resolved = QFileInfo(executable).canonicalFilePath(); !resolved.isEmpty())
        paths << resolved;
    const QString cleanHome = QDir::cleanPath(home);
    QStringList folders{QStringLiteral("/usr"), QStringLiteral("/opt"),
                        cleanHome + QStringLiteral("/Applications"),
                        cleanHome + QStringLiteral("/.local/bin")};
    for (const QString& folder : QStringList(folders)) {
        if (const QString resolved = QFileInfo(folder).canonicalFilePath();
            !resolved.isEmpty() && resolved != folder)
            folders << resolved;
    }
    for (const QString& path : paths) {
        for (const QString& folder : folders) {
            if (path.startsWith(folder + QLatin1Char('/')))
                return true;
        }
    }
    return false;
}

std::optional<QString> MoveToApplications::applicationsDestination(const QString& home,
                                                                   const QString& name) {
    const QString folder = QDir(home).filePath(QStringLiteral("Applications"));
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder); // a failure shows in the check below
    const QFileInfo info(folder);
    if (!info.isDir() || ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return std::nullopt;
    return QDir(folder).filePath(name);
}

bool MoveToApplications::shouldPrompt() const {
    return !m_preferences.moveUserDeclined() && !isDevelopmentBuild(m_places.executable) &&
           !isInApplicationsFolder(m_places.executable, m_places.home);
}

void MoveToApplications::promptToMoveIfNeeded() {
    if (!shouldPrompt())
        return;
    switch (ask()) {
    case Answer::move:
        moveToApplications();
        break;
    case Answer::doNotMove:
        m_preferences.setBool(prefkeys::moveUserDeclined, true);
        m_preferences.sync();
        break;
    case Answer::other:
        break;
    }
}

bool MoveToApplications::moveToApplications() {
    const QString source = cleanAbsolute(m_places.executable);
    const QString name = QFileInfo(source).fileName();
    const QString folder = QDir(m_places.home).filePath(QStringLiteral("Applications"));
    const bool hadFolder = QFileInfo::exists(folder) || QFileInfo(folder).isSymLink();
    const auto fail = [&](const QString& informativeText) {
        // Only a folder this move made, and only while it is empty.
        if (!hadFolder)
            QDir().rmdir(folder);
        showMoveFailure(informativeText);
        return false;
    };
    const auto destination = applicationsDestination(m_places.home, name);
    if (!destination)
        return fail(QStringLiteral("Couldn't find a writable Applications folder."));
    // Through a link the destination can be the very file that runs: never trash that.
    if (isTheRunningFile(*destination, source))
        return fail(QStringLiteral("Markora is already in the Applications folder."));

    const QString failurePrefix = QStringLiteral("Couldn't move Markora: ");
    // Copied beside the destination under a passing name, so that until the copy is whole
    // nothing else changes and a failed copy never leaves half a file where Markora is
    // expected.
    const QString partial = *destination + QStringLiteral(".partial");
    QFile::remove(partial);
    QString reason;
    if (!copyFile(source, partial, &reason)) {
        QFile::remove(partial);
        return fail(failurePrefix + reason);
    }
    QFile copy(partial);
    const auto executable = QFile::ExeOwner | QFile::ExeUser;
    if (!copy.setPermissions(QFile(source).permissions() | QFile::ReadOwner | QFile::WriteOwner |
                             executable)) {
        reason = copy.errorString();
        QFile::remove(partial);
        return fail(failurePrefix + reason);
    }
    // Only now does an item in the way go to the trash, and it comes back if the copy
    // cannot take its place.
    QString trashedAs;
    if (QFileInfo(*destination).exists() || QFileInfo(*destination).isSymLink()) {
        QFile existing(*destination);
        if (!existing.moveToTrash()) {
            reason = existing.errorString();
            QFile::remove(partial);
            return fail(failurePrefix + reason);
        }
        trashedAs = existing.fileName();
    }
    if (!copy.rename(*destination)) {
        reason = copy.errorString();
        if (!trashedAs.isEmpty())
            restoreFromTrash(trashedAs, *destination);
        QFile::remove(partial);
        return fail(failurePrefix + reason);
    }

    // The applications menu and a login item that started the old place learn of the new
    // one; an entry that cannot be written does not stop the move.
    QString error;
    if (const auto entry =
            desktopentry::applicationEntry(*destination, m_places.applicationId, false);
        !entry ||
        !desktopentry::writeEntry(QDir(m_places.applicationsDir)
                                      .filePath(m_places.applicationId + QStringLiteral(".desktop")),
                                  *entry, &error))
        std::fprintf(stderr, "markora: no menu entry for %s: %s\n", qPrintable(*destination),
                     qPrintable(error));
    if (!m_places.autostartFolder.isEmpty() &&
        !LoginItem(m_places.autostartFolder, m_places.applicationId, *destination)
             .takeOverFrom(source, &error))
        std::fprintf(stderr, "markora: the login item still starts %s: %s\n", qPrintable(source),
                     qPrintable(error));
    relaunchFromNewLocation(*destination, source);
    return true;
}

} // namespace markora
