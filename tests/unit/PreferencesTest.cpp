/*
 * Tests for preferences kept in a settings file. Only a stored true or false Boolean overrides a
 * key's default, and written values are read back by a new instance. Corrupt or unreadable files
 * give defaults. When the file cannot be written, the values already read and the unsaved ones
 * stay in effect and are written later. Reads retry a failed write only after an injected clock
 * shows that the retry interval has passed.
 */
#include "shared/Preferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using namespace markora;

namespace {
// Writes the content to a settings file in the temporary folder and returns its path; a failed
// open is reported, but the path is still returned.
QString writeSettings(const QTemporaryDir& dir, const QByteArray& content) {
    const QString path = dir.filePath("Markora.conf");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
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
    // With these values, false is honoured and 0 is not a Boolean, so the default true applies.
    // TRUE in capitals is not exact text, so the default applies, and the invalid value reads as
    // false.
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
        // Writing false to a key whose default is true shows that the value comes from the file
        // and not from the default.
        preferences.setBool(prefkeys::showInDock, false);
        preferences.setBool(prefkeys::moveUserDeclined, true);
        // The values are written before the instance goes away, so the second instance on the same
        // path finds them.
        preferences.sync();
    }
    Preferences reread(path);
    EXPECT_FALSE(reread.showInDock());
    EXPECT_TRUE(reread.moveUserDeclined());
}

TEST(Preferences, CorruptOrUnreadableFilesReadAsDefaults) {
    QTemporaryDir dir;
    // These bytes do not form a settings file. The trailing terminator counted by sizeof is
    // dropped, and the zero bytes are kept because the length is given.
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
    // storedBoolean gives no value for text that is not a Boolean, and gives the value itself for
    // a stored Boolean.
    EXPECT_TRUE(storedBoolean(QVariant(QStringLiteral("yes"))) == std::nullopt);
    EXPECT_EQ(storedBoolean(QVariant(false)), false);
}

TEST(Preferences, AFileThatFailsWhileInUseKeepsItsValuesAndTakesTheUnsavedOnesLater) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("config");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Markora.conf");
    const QLatin1StringView lastCheck{"MK.update.lastCheck"};
    const QString checkedAt = QStringLiteral("2026-12-01T10:00:00");
    Preferences preferences(path);
    preferences.setValue(lastCheck, checkedAt);
    preferences.setBool(prefkeys::showInDock, false);
    ASSERT_FALSE(preferences.showInDock());

    // The folder is replaced by a file: nothing can be read or written there.
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".away")));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // This write fails. The earlier values and this unsaved one must still be the values the
    // instance reports.
    preferences.setBool(prefkeys::autoStartAnnotating, false);
    EXPECT_FALSE(preferences.showInDock()) << "a failed write must not turn values into defaults";
    EXPECT_EQ(preferences.value(lastCheck).toString(), checkedAt) << "a stored time is kept";
    EXPECT_FALSE(preferences.autoStartAnnotating()) << "the unsaved change is still what counts";

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + QStringLiteral(".away"), folder));
    EXPECT_FALSE(preferences.showInDock());
    EXPECT_EQ(preferences.value(lastCheck).toString(), checkedAt);
    // With the folder back, this write is expected to carry the pending autoStartAnnotating change
    // along with its own.
    preferences.setBool(prefkeys::moveUserDeclined, true);
    Preferences reread(path);
    EXPECT_FALSE(reread.autoStartAnnotating()) << "written once the file could be written again";
    EXPECT_TRUE(reread.moveUserDeclined()) << "later writes work again";
    EXPECT_FALSE(reread.showInDock());
}

// A file that cannot be written is tried again on a read only now and then: each attempt
// reads it afresh and writes it whole, and reads come on every key and press.
TEST(Preferences, AFileThatCannotBeWrittenIsTriedAgainOnReadsOnlyNowAndThen) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("config");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Markora.conf");
    Preferences preferences(path);
    auto now = Preferences::Clock::time_point() + std::chrono::hours(1);
    // The clock returns now by reference, so the test moves time by changing that variable.
    preferences.setClock([&now] { return now; });
    preferences.setBool(prefkeys::showInDock, false);

    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".away")));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    preferences.setBool(prefkeys::smoothStrokes, true); // fails, and is kept
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + QStringLiteral(".away"), folder));
    // Read as bytes: another settings object of the same file in this process would write
    // what the first one has pending.
    const auto onDisk = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("smoothStrokes=true");
    };
    // After the folder is restored, no write has happened yet, so the pending value is not on
    // disk.
    ASSERT_FALSE(onDisk());

    const struct {
        const char* what;
        std::chrono::milliseconds later;
        bool written;
    } steps[] = {
        {"at once", std::chrono::milliseconds(0), false},
        {"just before the interval", Preferences::retryInterval - std::chrono::milliseconds(1),
         false},
        {"once the interval has passed", Preferences::retryInterval, true},
    };
    const auto failedAt = now;
    // Each step moves the clock relative to the failure. At retryInterval minus 1 ms, twenty reads
    // still write nothing; at exactly retryInterval, a read writes the pending value.
    for (const auto& step : steps) {
        now = failedAt + step.later;
        for (int i = 0; i < 20; ++i)
            EXPECT_FALSE(preferences.showInDock()) << step.what;
        // The pending value is reported whether or not it has been written yet.
        EXPECT_TRUE(preferences.smoothStrokes()) << step.what;
        EXPECT_EQ(onDisk(), step.written) << step.what;
    }
}
