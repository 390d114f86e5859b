#include "shared/ThisCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace markora {

QString thisCopyPath(const QString& executable, const QString& appImage, const QString& appDir,
                     const std::function<bool(const QString&)>& isRegularFile) {
    const QString program = QDir::cleanPath(executable);
    if (appImage.isEmpty() || !QDir::isAbsolutePath(appImage) || appDir.isEmpty() ||
        !QDir::isAbsolutePath(appDir))
        return program;
    const QString mount = QDir::cleanPath(appDir);
    // The runtime never mounts at the root, where every program would be "inside".
    if (mount == QLatin1StringView("/") || !program.startsWith(mount + QLatin1Char('/')))
        return program;
    const QString image = QDir::cleanPath(appImage);
    return isRegularFile(image) ? image : program;
}

QString thisCopyPath() {
    // Qt's path is /proc/self/exe resolved; a resolved $APPDIR compares with it as text.
    const QString appDir = qEnvironmentVariable("APPDIR");
    return thisCopyPath(QCoreApplication::applicationFilePath(), qEnvironmentVariable("APPIMAGE"),
                        appDir.isEmpty() ? appDir : QFileInfo(appDir).canonicalFilePath(),
                        [](const QString& path) { return QFileInfo(path).isFile(); });
}

} // namespace markora
