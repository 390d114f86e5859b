#include "update/InstallationKind.h"

#include "shared/ThisCopy.h"

#include <QDir>
#include <QFileInfo>

namespace markora::update {

Installation classifyInstallation(const QString& copyPath,
                                  const std::function<bool(const QString&)>& exists) {
    const QString clean = QDir::cleanPath(copyPath);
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
    return classifyInstallation(thisCopyPath(),
                                [](const QString& file) { return QFileInfo::exists(file); });
}

} // namespace markora::update
