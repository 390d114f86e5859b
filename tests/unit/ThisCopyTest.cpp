/*
 * Checks thisCopyPath, which chooses the path that stands for the running copy. That is the
 * AppImage named by APPIMAGE when the executable lies inside the APPDIR mount, and otherwise the
 * executable itself. The regular-file check is passed in, so the test answers it from a fixed set
 * of paths.
 */
#include "shared/ThisCopy.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace markora;

TEST(ThisCopy, TheAppImageCountsOnlyForTheProgramItsRuntimeMounted) {
    // Regular files on this imaginary disk; anything else is a folder or missing.
    const QSet<QString> files{"/home/ann/Apps/Markora.AppImage", "/home/ann/Apps/Terminal.AppImage",
                              "/home/ann/Downloads/markora"};
    const auto isRegularFile = [&](const QString& path) { return files.contains(path); };
    const QString mounted = "/tmp/.mount_MarkorXYZ/usr/bin/markora";
    const QString plain = "/home/ann/Downloads/markora";
    // The AppImage wins only when both variables are absolute, APPIMAGE names a regular file, and
    // the executable lies under APPDIR. Paths compare after tidying, so "../" and "./" parts and a
    // trailing slash still match. A mount whose name merely starts with APPDIR's does not match,
    // and neither does an APPDIR of "/".
    const struct {
        const char* what;
        QString executable;
        QString appImage;
        QString appDir;
        QString copy;
    } cases[] = {
        {"no runtime", plain, "", "", plain},
        {"our runtime", mounted, "/home/ann/Apps/Markora.AppImage", "/tmp/.mount_MarkorXYZ",
         "/home/ann/Apps/Markora.AppImage"},
        {"our runtime, untidy paths", "/tmp/.mount_MarkorXYZ/usr/bin/../bin/markora",
         "/home/ann/Apps/./Markora.AppImage", "/tmp/.mount_MarkorXYZ/",
         "/home/ann/Apps/Markora.AppImage"},
        {"inherited from a terminal in another AppImage", plain, "/home/ann/Apps/Terminal.AppImage",
         "/tmp/.mount_TerminABC", plain},
        {"inherited, without APPDIR", plain, "/home/ann/Apps/Terminal.AppImage", "", plain},
        {"a mount whose name only starts like ours", "/tmp/.mount_MarkorXYZ2/usr/bin/markora",
         "/home/ann/Apps/Markora.AppImage", "/tmp/.mount_MarkorXYZ",
         "/tmp/.mount_MarkorXYZ2/usr/bin/markora"},
        {"APPDIR at the root", plain, "/home/ann/Apps/Terminal.AppImage", "/", plain},
        {"APPDIR relative", mounted, "/home/ann/Apps/Markora.AppImage", "tmp/.mount_MarkorXYZ",
         mounted},
        {"APPIMAGE relative", mounted, "Apps/Markora.AppImage", "/tmp/.mount_MarkorXYZ", mounted},
        {"APPIMAGE missing", mounted, "/home/ann/Apps/Gone.AppImage", "/tmp/.mount_MarkorXYZ",
         mounted},
        {"APPIMAGE a folder", mounted, "/home/ann/Apps", "/tmp/.mount_MarkorXYZ", mounted},
        {"APPIMAGE empty, APPDIR set", mounted, "", "/tmp/.mount_MarkorXYZ", mounted},
    };
    // The same file check serves every case, so only the environment values and the executable
    // path decide each answer.
    for (const auto& c : cases)
        EXPECT_EQ(thisCopyPath(c.executable, c.appImage, c.appDir, isRegularFile), c.copy)
            << c.what;
}
