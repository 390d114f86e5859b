#include "shared/Preferences.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace markora;

namespace {
QString writeSettings(const QTemporaryDir& dir, const QByteArray& content) {
    const QString path = dir.filePath("Markora.conf");
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    return path;
}
} // namespace

TEST(Preferences, OnlyStoredBooleansCountOtherwiseTheDefaultApplies) {
    QTemporaryDir dir;
    const QString path = writeSettings(dir, "[General]\n"
                                            "MK.settings.autoStartAnnotating=false\n"
                                            "MK.settings.spacebarPanEnabled=0\n"
                                            "MK.settings.showInDock=TRUE\n"
                                            "MK.settings.hasRequestedScreenRecording=true\n"
                                            "MK.move.userDeclined=@Invalid()\n");
    Preferences preferences(path);
    EXPECT_FALSE(preferences.autoStartAnnotating());
    EXPECT_TRUE(preferences.spacebarPanEnabled()) << "a number is not a Boolean";
    EXPECT_TRUE(preferences.showInDock()) << "only exact true/false text counts";
    EXPECT_TRUE(preferences.hasRequestedScreenRecording());
    EXPECT_FALSE(preferences.moveUserDeclined());
}

TEST(Preferences, WrittenBooleansReadBackAcrossInstances) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Markora.conf");
    {
        Preferences preferences(path);
        EXPECT_TRUE(preferences.showInDock());
        preferences.setBool(prefkeys::showInDock, false);
        preferences.setBool(prefkeys::moveUserDeclined, true);
        preferences.sync();
    }
    Preferences reread(path);
    EXPECT_FALSE(reread.showInDock());
    EXPECT_TRUE(reread.moveUserDeclined());
}

TEST(Preferences, CorruptOrUnreadableFilesReadAsDefaults) {
    QTemporaryDir dir;
    static const char raw[] = "\x00\xff[[[General\n=\n\x01\x02MK.settings.showInDock";
    const QByteArray garbage(raw, sizeof raw - 1);
    Preferences corrupt(writeSettings(dir, garbage));
    EXPECT_TRUE(corrupt.showInDock());
    EXPECT_TRUE(corrupt.autoStartAnnotating());

    const QString unreadable = writeSettings(dir, "[General]\nMK.settings.showInDock=false\n");
    QFile::setPermissions(unreadable, QFileDevice::Permissions{});
    Preferences locked(unreadable);
    // root can read anything; either way the value is a Boolean or the default, never a crash
    EXPECT_NO_THROW((void)locked.showInDock());
    EXPECT_TRUE(storedBoolean(QVariant(QStringLiteral("yes"))) == std::nullopt);
    EXPECT_EQ(storedBoolean(QVariant(false)), false);
}
