#include "PrivateBus.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

// Widget tests share one application object on the offscreen platform, with a private
// home, private configuration, data and cache folders and a private session bus, so that
// no test touches the user's own files and nothing the caller's desktop runs (its tray, its
// portals, its notifications) takes part.
int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    QTemporaryDir home;
    for (const auto* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_RUNTIME_DIR", "XDG_STATE_HOME"}) {
        const QString path = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, path.toLocal8Bit());
    }
    const markora::testing::PrivateBus bus;
    if (bus.address().isEmpty()) {
        std::fprintf(stderr, "No private session bus for the widget tests: %s\n",
                     qPrintable(bus.error()));
        return 1;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
    QApplication::setOrganizationName(QStringLiteral("Markora"));
    QApplication::setApplicationName(QStringLiteral("Markora"));
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
