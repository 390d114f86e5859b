/*
 * Covers the desktop-side pieces: the tray icon's contrast, the built-in SVG icon, quoting a path
 * for a desktop entry's Exec line, the autostart LoginItem, and MoveToApplications. MoveTest
 * points HOME into a temporary folder, creates a downloaded copy there, and routes
 * MoveToApplications's ask, failure and relaunch hooks into fixture fields, so tests read the
 * outcome without dialogs or a new process. Trash contents are listed before and after a test so
 * that only files this test sent there are reported. Moves are checked for classification,
 * copying, relaunch, failures, linked folders and the login item following the copy.
 */
#include "desktop/DesktopEntry.h"
#include "desktop/LoginItem.h"
#include "desktop/MoveToApplications.h"
#include "shared/Preferences.h"
#include "tray/StatusBarController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace markora;

namespace {

// Pixels of the icon that stand out from a panel of `background` colour.
int visiblePixels(const QIcon& icon, int size, const QColor& background) {
    QImage panel(size, size, QImage::Format_RGB32);
    panel.fill(background);
    QPainter painter(&panel);
    // The icon is painted over a panel already filled with the background colour, so transparent
    // parts of the icon show that colour.
    icon.paint(&painter, panel.rect());
    painter.end();
    int count = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const QColor c = panel.pixelColor(x, y);
            const int difference = std::abs(c.red() - background.red()) +
                                   std::abs(c.green() - background.green()) +
                                   std::abs(c.blue() - background.blue());
            // A pixel counts when its channel differences add up to more than 300: white on the
            // dark 0x24 panel gives 3 × 219 = 657 and counts, a nearby grey does not.
            count += difference > 3 * 100 ? 1 : 0;
        }
    return count;
}

QString readAll(const QString& path) {
    QFile file(path);
    // An empty string when the file cannot be opened, so content checks fail instead of reading
    // nothing silently.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(TrayIcon, StandsOutOnLightAndOnDarkPanels) {
    const QIcon icon = StatusBarController::makeIcon();
    for (const int size : {16, 22, 32}) {
        SCOPED_TRACE(size);
        // More than size pixels must stand out, so over 16 at 16 px.
        EXPECT_GT(visiblePixels(icon, size, QColor(0xf6, 0xf5, 0xf4)), size) << "light panel";
        EXPECT_GT(visiblePixels(icon, size, QColor(0x24, 0x24, 0x24)), size) << "dark panel";
    }
}

TEST(ApplicationIcon, TheBuiltInImageDraws) {
    const QIcon icon(QStringLiteral(":/markora/icons/markora.svg"));
    const QImage image = icon.pixmap(64, 64).toImage();
    ASSERT_FALSE(image.isNull()) << "the SVG icon plug-in (libqt6svg6) is missing";
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
    // More than a third of the 4096 pixels, 1365, must have alpha above 200.
    EXPECT_GT(opaque, 64 * 64 / 3);
}

TEST(DesktopEntry, ExecArgumentsStartExactlyThatFile) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/home/ann/Applications/markora", R"("/home/ann/Applications/markora")"},
        {"/home/ann/My Apps/markora", R"("/home/ann/My Apps/markora")"},
        {"/tmp/a\"b", R"("/tmp/a\\"b")"},
        {"/tmp/$HOME`id`", R"("/tmp/\\$HOME\\`id\\`")"},
        {"/tmp/back\\slash", R"("/tmp/back\\\\slash")"},
        {"/tmp/100%u", R"("/tmp/100%%u")"},
        {"/tmp/a;rm -rf ~", R"("/tmp/a;rm -rf ~")"},
    };
    // The cases show the path wrapped in double quotes, with ", $ and ` each preceded by two
    // backslashes, a backslash written as four, and % doubled; spaces and ; stay as they are
    // inside the quotes.
    for (const auto& c : cases)
        EXPECT_EQ(desktopentry::quoteExecArgument(QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.exec))
            << c.path;
    // A path with a newline or a tab gets no quoted form at all.
    EXPECT_FALSE(desktopentry::quoteExecArgument(QStringLiteral("/tmp/a\nExec=evil")));
    EXPECT_FALSE(desktopentry::quoteExecArgument(QStringLiteral("/tmp/tab\there")));
}

TEST(LoginItem, WritesAndRemovesTheAutostartEntry) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("config/autostart");
    LoginItem item(folder, QStringLiteral("io.github.markora.Markora"),
                   QStringLiteral("/home/ann/My Apps/markora"));
    EXPECT_FALSE(item.isEnabled());
    QString error;
    // Switching off an entry that does not exist succeeds.
    EXPECT_TRUE(item.setEnabled(false, &error)) << "switching off what is off is fine";

    ASSERT_TRUE(item.setEnabled(true, &error)) << error.toStdString();
    // The entry is named after the id with a .desktop suffix in the given folder.
    EXPECT_EQ(item.entryPath(), folder + "/io.github.markora.Markora.desktop");
    EXPECT_TRUE(item.isEnabled());
    const QString entry = readAll(item.entryPath());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nExec=\"/home/ann/My Apps/markora\"\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nType=Application\n"));

    ASSERT_TRUE(item.setEnabled(false, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(item.entryPath()));
    EXPECT_FALSE(item.isEnabled());

    // A desktop's own settings switch the entry off with Hidden=true.
    ASSERT_TRUE(item.setEnabled(true, &error));
    QFile file(item.entryPath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Hidden=true appended to the file makes isEnabled false although the file is still there.
    file.write("Hidden=true\n");
    file.close();
    EXPECT_FALSE(item.isEnabled());
}

TEST(LoginItem, APathThatCannotBeWrittenIsRefusedAndAnUnwritableFolderSaysSo) {
    QTemporaryDir dir;
    QString error;
    LoginItem odd(dir.filePath("autostart"), QStringLiteral("id"), QStringLiteral("/tmp/a\nb"));
    // The path holds a newline, so it cannot be quoted: setEnabled fails, fills error and writes
    // no file.
    EXPECT_FALSE(odd.setEnabled(true, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(odd.entryPath()));

    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // "file" is a plain file, so no autostart folder can be made beneath it.
    LoginItem blocked(dir.filePath("file/autostart"), QStringLiteral("id"), QStringLiteral("/x"));
    error.clear();
    EXPECT_FALSE(blocked.setEnabled(true, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(LoginItem, TheDefaultFolderFollowsXdgConfigHome) {
    EXPECT_EQ(LoginItem::defaultAutostartFolder(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  "/autostart");
}

namespace {

class MoveTest : public ::testing::Test {
protected:
    // HOME is saved here and put back in TearDown, since the variable stays set for the whole
    // process.
    void SetUp() override {
        // The trash of a file on the disk of the home folder is the one under XDG_DATA_HOME:
        // with the test's home that holds wherever the machine keeps /tmp.
        savedHome = qgetenv("HOME");
        home = dir.filePath("home");
        qputenv("HOME", home.toLocal8Bit());
        // Taken after HOME changes, so newlyTrashed compares against the same trash folder the
        // test uses.
        trashedBefore = trashed();
        QDir().mkpath(home + "/Downloads");
        source = home + "/Downloads/Markora.AppImage";
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // Owner-executable, so the moved copy's executable bit can be checked.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void TearDown() override { qputenv("HOME", savedHome); }

    static QStringList trashed() {
        // Lists every entry of Trash/files, hidden and system ones included, so no trashed file is
        // missed.
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                    "/Trash/files")
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    // What went to the trash during the test, by name.
    std::string newlyTrashed() const {
        QStringList added = trashed();
        // removeOne drops one occurrence per earlier name, leaving only entries added since SetUp.
        for (const QString& name : trashedBefore)
            added.removeOne(name);
        return added.join(' ').toStdString();
    }

    // A fresh MoveToApplications on each call, sharing the fixture's preferences so a declined
    // move is remembered across calls; autostartFolder is empty unless a test sets it.
    MoveToApplications make() {
        MoveToApplications move(preferences,
                                {source, home, home + "/.local/share/applications",
                                 QStringLiteral("io.github.markora.Markora"), autostartFolder});
        // Counts each question and answers with the fixture's answer field.
        move.ask = [this] {
            ++asked;
            return answer;
        };
        move.showMoveFailure = [this](const QString& text) { failures << text; };
        move.relaunchFromNewLocation = [this](const QString& to, const QString& from) {
            relaunched << to << from;
        };
        return move;
    }

    QTemporaryDir dir;
    QByteArray savedHome;
    // dir is declared first, so it exists when the preferences file path is taken.
    Preferences preferences{dir.filePath("prefs.ini")};
    QString home;
    QString source;
    QString autostartFolder;
    QStringList trashedBefore;
    MoveToApplications::Answer answer = MoveToApplications::Answer::move;
    int asked = 0;
    QStringList failures;
    QStringList relaunched;
};

} // namespace

TEST_F(MoveTest, OnlyAPortableCopyOutsideTheApplicationFoldersIsOffered) {
    const QString h = "/home/ann";
    const struct {
        const char* path;
        bool inApplications;
    } cases[] = {
        {"/usr/bin/markora", true},
        {"/usr/local/bin/markora", true},
        {"/opt/Markora/markora", true},
        {"/home/ann/Applications/Markora.AppImage", true},
        {"/home/ann/Applications/sub/../markora", true},
        {"/home/ann/.local/bin/markora", true},
        {"/home/ann/Downloads/Markora.AppImage", false},
        {"/home/ann/Applications.AppImage", false},
        {"/home/ann/Applications/../Downloads/markora", false},
        {"/usr", false},
        {"/tmp/usr/bin/markora", false},
    };
    // The cases show paths normalised before matching ("sub/.." still inside, "../Downloads"
    // outside) and folders matched whole, so "Applications.AppImage", "/usr" alone and
    // "/tmp/usr/bin" are outside.
    for (const auto& c : cases)
        EXPECT_EQ(MoveToApplications::isInApplicationsFolder(c.path, h), c.inApplications) << c.path;

    // A CMakeCache.txt in build marks both build/markora and build/src/markora as development
    // builds; the copy in Downloads is not one.
    QDir().mkpath(dir.filePath("build/src"));
    QFile cache(dir.filePath("build/CMakeCache.txt"));
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.close();
    EXPECT_TRUE(MoveToApplications::isDevelopmentBuild(dir.filePath("build/src/markora")));
    EXPECT_TRUE(MoveToApplications::isDevelopmentBuild(dir.filePath("build/markora")));
    EXPECT_FALSE(MoveToApplications::isDevelopmentBuild(source));

    // The downloaded copy qualifies, so the question is asked once.
    make().promptToMoveIfNeeded();
    EXPECT_EQ(asked, 1);
}

TEST_F(MoveTest, MovingCopiesIntoApplicationsWritesTheEntryAndRelaunchesFromThere) {
    answer = MoveToApplications::Answer::move;
    make().promptToMoveIfNeeded();
    const QString destination = home + "/Applications/Markora.AppImage";
    EXPECT_TRUE(failures.isEmpty()) << failures.join(' ').toStdString();
    // Relaunch gets the new location first and the old one second.
    EXPECT_EQ(relaunched, (QStringList{destination, source}));
    EXPECT_TRUE(QFileInfo(destination).isExecutable());
    // The source stays, since the move leaves removing it to the relaunched copy.
    EXPECT_TRUE(QFileInfo::exists(source)) << "the source goes only once the new copy runs";
    // No leftover destination + ".partial" file remains after a successful copy.
    EXPECT_FALSE(QFileInfo::exists(destination + ".partial"));
    const QString entry = readAll(home + "/.local/share/applications/io.github.markora.Markora.desktop");
    EXPECT_TRUE(entry.contains("\nExec=\"" + destination + "\"\n")) << entry.toStdString();
}

TEST_F(MoveTest, DoNotMoveIsRememberedAndAnyOtherAnswerChangesNothing) {
    answer = MoveToApplications::Answer::other;
    make().promptToMoveIfNeeded();
    // Any answer other than move or doNotMove records no decline and relaunches nothing.
    EXPECT_FALSE(preferences.moveUserDeclined());
    EXPECT_TRUE(relaunched.isEmpty());

    answer = MoveToApplications::Answer::doNotMove;
    make().promptToMoveIfNeeded();
    EXPECT_TRUE(preferences.moveUserDeclined());
    EXPECT_EQ(asked, 2);
    make().promptToMoveIfNeeded();
    // Once doNotMove is stored in preferences, promptToMoveIfNeeded does not call ask.
    EXPECT_EQ(asked, 2) << "never asked again";
    EXPECT_FALSE(QFileInfo::exists(home + "/Applications/Markora.AppImage"));
}

TEST_F(MoveTest, FailuresSayWhyAndKeepTheSource) {
    // No writable Applications folder: a file is in its way.
    QFile blocker(home + "/Applications");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(MoveToApplications::applicationsDestination(home, "markora"));
    EXPECT_FALSE(make().moveToApplications());
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0], "Couldn't find a writable Applications folder.");
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_TRUE(relaunched.isEmpty());
    // The blocker is removed so the next part reaches the copy step.
    QFile::remove(home + "/Applications");

    // The copy fails (the source vanished): the prefix and the system's reason.
    failures.clear();
    const QString kept = source + ".kept";
    // With the source renamed away the copy fails, and the message is the fixed prefix plus the
    // system's reason.
    QFile::rename(source, kept);
    EXPECT_FALSE(make().moveToApplications());
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith("Couldn't move Markora: ")) << failures[0].toStdString();
    EXPECT_GT(failures[0].size(), QString("Couldn't move Markora: ").size());
    EXPECT_FALSE(QFileInfo::exists(home + "/Applications/Markora.AppImage"));
    EXPECT_TRUE(relaunched.isEmpty());
}

TEST_F(MoveTest, ACopyAlreadyInsideThroughALinkedFolderIsNeitherOfferedNorTrashed) {
    // Markora runs under its resolved path, which a linked home or Applications folder hides.
    const QString downloaded = source;
    const struct {
        const char* what;
        bool linkedHome;
    } layouts[] = {{"a linked Applications folder", false}, {"a linked home", true}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.what);
        const QString root =
            dir.filePath(layout.linkedHome ? "linked-home" : "linked-applications");
        const QString realHome = root + "/home";
        // Linked home: home is root/link pointing at realHome, and the source sits under
        // realHome/Applications, so its resolved path differs from home + "/Applications" although
        // it is the same folder.
        if (layout.linkedHome) {
            ASSERT_TRUE(QDir().mkpath(realHome + "/Applications"));
            ASSERT_TRUE(QFile::link(realHome, root + "/link"));
            home = root + "/link";
            source = realHome + "/Applications/Markora.AppImage";
        } else {
            // Linked Applications: realHome/Applications points at root/disk/apps, where the
            // source sits.
            ASSERT_TRUE(QDir().mkpath(root + "/disk/apps"));
            ASSERT_TRUE(QDir().mkpath(realHome));
            ASSERT_TRUE(QFile::link(root + "/disk/apps", realHome + "/Applications"));
            home = realHome;
            source = root + "/disk/apps/Markora.AppImage";
        }
        ASSERT_TRUE(QFile::copy(downloaded, source));

        make().promptToMoveIfNeeded();
        // asked is shared by both layouts, so it must still be 0 after the second one.
        EXPECT_EQ(asked, 0) << "offered to move a copy that is already in place";
        // Moving is refused, the running copy keeps its contents, and nothing goes to the trash.
        EXPECT_FALSE(make().moveToApplications());
        EXPECT_EQ(readAll(source), "#!/bin/sh\n") << "the running copy went";
        EXPECT_EQ(newlyTrashed(), "");
        EXPECT_TRUE(relaunched.isEmpty());
    }
}

TEST_F(MoveTest, AFailedCopyLeavesEverythingAsItWas) {
    // An older copy is in the way, and the disk fills up half-way through the new one.
    const QString destination = home + "/Applications/Markora.AppImage";
    ASSERT_TRUE(QDir().mkpath(home + "/Applications"));
    {
        QFile older(destination);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older copy");
    }
    MoveToApplications move = make();
    // Stands for a copy that writes part of the file and then fails with a system-style message.
    move.copyFile = [](const QString&, const QString& to, QString* error) {
        QFile half(to);
        if (half.open(QIODevice::WriteOnly))
            half.write("#!/b");
        *error = QStringLiteral("No space left on device");
        return false;
    };
    EXPECT_FALSE(move.moveToApplications());
    EXPECT_EQ(failures.join('|'), "Couldn't move Markora: No space left on device");
    EXPECT_EQ(readAll(source), "#!/bin/sh\n");
    EXPECT_EQ(readAll(destination), "older copy");
    // Hidden files are listed too, so any leftover partial file would show next to the older copy.
    EXPECT_EQ(QDir(home + "/Applications").entryList(QDir::Files | QDir::Hidden).join(' '),
              "Markora.AppImage");
    EXPECT_EQ(newlyTrashed(), "");
    EXPECT_TRUE(relaunched.isEmpty());
}

TEST_F(MoveTest, TheLoginItemFollowsTheMovedCopy) {
    autostartFolder = dir.filePath("config/autostart");
    const QString id = QStringLiteral("io.github.markora.Markora");
    QString error;
    // Switched off from the desktop's own settings: it moves along and stays off.
    ASSERT_TRUE(LoginItem(autostartFolder, id, source).setEnabled(true, &error));
    QFile entry(LoginItem(autostartFolder, id, source).entryPath());
    ASSERT_TRUE(entry.open(QIODevice::Append));
    entry.write("Hidden=true\n");
    entry.close();

    make().promptToMoveIfNeeded();
    ASSERT_TRUE(failures.isEmpty()) << failures.join(' ').toStdString();
    const QString destination = home + "/Applications/Markora.AppImage";
    const QString text = readAll(entry.fileName());
    EXPECT_TRUE(text.contains("\nExec=\"" + destination + "\"\n")) << text.toStdString();
    EXPECT_FALSE(text.contains(source)) << text.toStdString();
    // The rewritten entry points at the new copy and stays off.
    EXPECT_FALSE(LoginItem(autostartFolder, id, destination).isEnabled());
}

TEST_F(MoveTest, ALoginItemOfAnotherCopyStaysAsItIs) {
    autostartFolder = dir.filePath("config/autostart");
    const QString id = QStringLiteral("io.github.markora.Markora");
    const QString other = home + "/Other/markora";
    QString error;
    ASSERT_TRUE(LoginItem(autostartFolder, id, other).setEnabled(true, &error));
    const QString before = readAll(LoginItem(autostartFolder, id, other).entryPath());

    make().promptToMoveIfNeeded();
    ASSERT_TRUE(failures.isEmpty()) << failures.join(' ').toStdString();
    // An entry whose Exec names another copy is left byte for byte as it was.
    EXPECT_EQ(readAll(LoginItem(autostartFolder, id, other).entryPath()), before);
}
