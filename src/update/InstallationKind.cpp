/*
 * Decides where this copy runs from, so the updater knows whether it may replace it in place. The
 * order of precedence is a build folder, then a package-managed prefix, then an unwritable folder,
 * then portable. The existence and write checks are passed in, so `classifyInstallation` runs
 * without the file system; `currentInstallation` supplies the real ones. `whyNotUpdatedInPlace`
 * turns the result into a message, which is empty for portable.
 */
#include "update/InstallationKind.h"

#include "shared/ThisCopy.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace markora::update {
namespace {

// An empty `manager` makes the message name the system's package manager.
struct ManagedPlace {
    QLatin1StringView prefix;
    QLatin1StringView manager;
};

// Where package managers put what they install: an update written there fails, or is
// undone by the manager's next run.
constexpr ManagedPlace managedPlaces[] = {
    {QLatin1StringView("/usr/"), {}},
    {QLatin1StringView("/opt/"), {}},
    {QLatin1StringView("/app/"), QLatin1StringView("Flatpak")},
    {QLatin1StringView("/snap/"), QLatin1StringView("Snap")},
    {QLatin1StringView("/nix/store/"), QLatin1StringView("Nix")},
};

} // namespace

Installation classifyInstallation(const QString& copyPath,
                                  const std::function<bool(const QString&)>& exists,
                                  const std::function<bool(const QString&)>& canWrite) {
    // `cleanPath` removes `..` first, so "/home/u/x/../bin/app" becomes "/home/u/bin/app" before
    // the prefix checks.
    const QString clean = QDir::cleanPath(copyPath);
    // Walked as text: the folders need not exist for the answer (nor be read twice).
    for (QString folder = QFileInfo(clean).path();; folder = QFileInfo(folder).path()) {
        // For "/home/u/build/bin/app" this checks /home/u/build/bin, then /home/u/build, and so on
        // up to "/".
        if (exists(QDir(folder).filePath(QStringLiteral("CMakeCache.txt"))))
            return {InstallationKind::development, clean};
        // The parent of "/" is "/" and that of a bare relative name is ".", so without this break
        // the loop would never end.
        if (folder == QLatin1StringView("/") || folder == QLatin1StringView("."))
            break;
    }
    // The first match wins. The trailing slashes keep "/usrlocal/…" from matching "/usr/".
    for (const ManagedPlace& place : managedPlaces) {
        if (clean.startsWith(place.prefix))
            return {InstallationKind::package, clean, QString(place.manager)};
    }
    // The update is written beside the copy and renamed over it.
    if (!canWrite(QFileInfo(clean).path()))
        return {InstallationKind::readOnly, clean};
    return {InstallationKind::portable, clean};
}

Installation currentInstallation() {
    return classifyInstallation(
        thisCopyPath(), [](const QString& file) { return QFileInfo::exists(file); },
        [](const QString& folder) {
            // Creating and renaming a file in a folder needs both write and search permission on
            // it.
            return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
        });
}

QString whyNotUpdatedInPlace(const Installation& installation) {
    switch (installation.kind) {
    case InstallationKind::portable:
        return {};
    case InstallationKind::package:
        return QStringLiteral("This copy was installed by %1, which also installs its updates.")
            .arg(installation.manager.isEmpty() ? QStringLiteral("your system's package manager")
                                                : installation.manager);
    case InstallationKind::development:
        return QStringLiteral("This copy runs from a build folder and is not updated.");
    case InstallationKind::readOnly:
        return QStringLiteral("This copy does not update itself: Markora cannot write to %1.")
            .arg(QDir::toNativeSeparators(QFileInfo(installation.path).path()));
    }
    // Reached only for a kind that is none of the enumerators.
    return {};
}

} // namespace markora::update
