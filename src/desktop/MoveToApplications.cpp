#include "desktop/MoveToApplications.h"

#include "desktop/DesktopEntry.h"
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

void relaunchFrom(const QString& newExecutable, const QString& oldExecutable) {
    platform::relaunchFrom(newExecutable, [oldExecutable] {
        // A copy that cannot go to the trash simply stays.
        QFile::moveToTrash(oldExecutable);
    });
}

QString cleanAbsolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

MoveToApplications::MoveToApplications(Preferences& preferences, Places places)
    : ask(askWithAlert)
    , showMoveFailure(alertMoveFailed)
    , relaunchFromNewLocation(relaunchFrom)
    , m_preferences(preferences)
    , m_places(std::move(places)) {}

MoveToApplications::Places MoveToApplications::placesOfThisCopy() {
    return {thisCopyPath(), QDir::homePath(),
            QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                .filePath(QStringLiteral("applications")),
            QString::fromLatin1(appinfo::applicationId)};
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
    const QString path = cleanAbsolute(executable);
    const QString cleanHome = QDir::cleanPath(home);
    for (const QString& prefix :
         {QStringLiteral("/usr/"), QStringLiteral("/opt/"), cleanHome + QStringLiteral("/Applications/"),
          cleanHome + QStringLiteral("/.local/bin/")}) {
        if (path.startsWith(prefix))
            return true;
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
    const auto destination = applicationsDestination(m_places.home, name);
    if (!destination) {
        showMoveFailure(QStringLiteral("Couldn't find a writable Applications folder."));
        return false;
    }
    const QString failurePrefix = QStringLiteral("Couldn't move Markora: ");
    if (QFileInfo(*destination).exists() || QFileInfo(*destination).isSymLink()) {
        QFile existing(*destination);
        if (!existing.moveToTrash()) {
            showMoveFailure(failurePrefix + existing.errorString());
            return false;
        }
    }
    // Copied under a passing name and renamed into place, so that a failed copy never
    // leaves half a file where Markora is expected.
    const QString partial = *destination + QStringLiteral(".partial");
    QFile::remove(partial);
    QFile original(source);
    if (!original.copy(partial)) {
        const QString reason = original.errorString();
        QFile::remove(partial);
        showMoveFailure(failurePrefix + reason);
        return false;
    }
    QFile copy(partial);
    const auto executable = QFile::ExeOwner | QFile::ExeUser;
    if (!copy.setPermissions(original.permissions() | QFile::ReadOwner | QFile::WriteOwner |
                             executable) ||
        !copy.rename(*destination)) {
        const QString reason = copy.errorString();
        QFile::remove(partial);
        showMoveFailure(failurePrefix + reason);
        return false;
    }
    // The applications menu learns of the new place; a menu entry that cannot be written
    // does not stop the move.
    QString error;
    if (const auto entry =
            desktopentry::applicationEntry(*destination, m_places.applicationId, false);
        !entry ||
        !desktopentry::writeEntry(QDir(m_places.applicationsDir)
                                      .filePath(m_places.applicationId + QStringLiteral(".desktop")),
                                  *entry, &error))
        std::fprintf(stderr, "markora: no menu entry for %s: %s\n", qPrintable(*destination),
                     qPrintable(error));
    relaunchFromNewLocation(*destination, source);
    return true;
}

} // namespace markora
