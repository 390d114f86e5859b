/*
 * Checks that a preference set through the shared store is written, after a sync, to
 * Markora/Markora.conf under XDG_CONFIG_HOME, and that removing the key makes the getter read true
 * again.
 */
#include "shared/Preferences.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace markora;

TEST(PreferencesLocation, TheApplicationsPreferencesLiveInTheUsersConfigFolder) {
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(folder.isEmpty());
    const QString expected = QDir(folder).filePath("Markora/Markora.conf");
    // Removed first, so a file found after the sync can only come from this run.
    QFile::remove(expected);

    Preferences::standard().setBool(prefkeys::spacebarPanEnabled, false);
    Preferences::standard().sync();

    QFile file(expected);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << expected.toStdString();
    EXPECT_TRUE(file.readAll().contains("MK.settings.spacebarPanEnabled=false"));
    EXPECT_FALSE(Preferences::standard().spacebarPanEnabled());
    Preferences::standard().remove(prefkeys::spacebarPanEnabled);
    EXPECT_TRUE(Preferences::standard().spacebarPanEnabled());
}
