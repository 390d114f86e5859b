#include "update/UpdateInstaller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace markora::update {

std::optional<QString> replaceInPlace(VerifiedDownload& download, const QString& target) {
    const QFileInfo old(target);
    if (!old.exists())
        return QStringLiteral("%1 no longer exists.").arg(QDir::toNativeSeparators(target));
    QTemporaryFile& fresh = *download.file;
    if (!fresh.setPermissions(old.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner))
        return QStringLiteral("The new copy could not be made executable.");

    // A second name for the old copy keeps it alive past the rename, for the trash.
    const QString previous = QDir(old.absolutePath())
                                 .filePath(QStringLiteral(".markora-previous-%1")
                                               .arg(QCoreApplication::applicationPid()));
    QFile::remove(previous);
    const QByteArray targetBytes = QFile::encodeName(old.absoluteFilePath());
    const bool keptOld = ::link(targetBytes.constData(), QFile::encodeName(previous).constData()) == 0;

    if (::rename(QFile::encodeName(fresh.fileName()).constData(), targetBytes.constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (keptOld)
            QFile::remove(previous);
        return QStringLiteral("%1 could not be replaced (%2).")
            .arg(QDir::toNativeSeparators(target), reason);
    }
    fresh.setAutoRemove(false); // its name is now the target's
    if (keptOld && !QFile::moveToTrash(previous))
        QFile::remove(previous);
    return std::nullopt;
}

} // namespace markora::update
