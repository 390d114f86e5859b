#include "update/InstallationKind.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace markora::update {

Installation classifyInstallation(const QString& executablePath, const QString& appImagePath,
                                  const std::function<bool(const QString&)>& exists) {
    // An AppImage runs from a private mount; the file to replace is the image itself.
    const QString path = appImagePath.isEmpty() ? executablePath : appImagePath;
    const QString clean = QDir::cleanPath(path);
    // Walked as text: the folders need not exist for the answer (nor be read twice).
    for (QString folder = QFileInfo(clean).path();; folder = QFileInfo(folder).path()) {
        if (exists(QDir(folder).filePath(QStringLiteral("CMakeCache.txt"))))
            return {InstallationKind::development, clean};
        if (folder == QLatin1StringView("/") || folder == QLatin1StringView("."))
            break;
    }
    for (const QLatin1StringView system : {QLatin1StringView("/usr/"), QLatin1StringView("/opt/")}) {
        if (clean.startsWith(system))
            return {InstallationKind::package, clean};
    }
    return {InstallationKind::portable, clean};
}

Installation currentInstallation() {
    return classifyInstallation(QCoreApplication::applicationFilePath(),
                                qEnvironmentVariable("APPIMAGE"),
                                [](const QString& file) { return QFileInfo::exists(file); });
}

} // namespace markora::update
