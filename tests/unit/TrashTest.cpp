/*
 * Checks moveToTrashAs. It moves a file into a given trash folder under an entry named after the
 * path it restores to, writes a matching info/<entry>.trashinfo record, and returns the entry
 * name, or nullopt when nothing moved. The small helpers write and read whole files.
 */
#include "update/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace markora::update;

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // The ASSERT returns only from this helper on failure, so the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    // Returns an empty array for a file that cannot be opened, so a missing entry shows up as a
    // content mismatch.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(Trash, AFileGoesInAsTheEntryOfThePathItRestoresTo) {
    QTemporaryDir folder;
    const QString trash = folder.filePath("Trash");
    const QString original = folder.filePath("My Apps/markora");
    QDir().mkpath(folder.filePath("My Apps"));

    struct Case {
        const char* kept; // the file as it lies before it goes
        const char* contents;
        const char* entry; // its name in the trash
    };
    // The second and third have the same original path: they are numbered in the trash's
    // own names only, and each still restores to that path.
    const Case cases[] = {
        {".markora-previous-11", "first", "markora"},
        {".markora-previous-12", "second", "markora.2"},
        {".markora-previous-13", "third", "markora.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const QString kept = folder.filePath(QString("My Apps/") + c.kept);
        write(kept, c.contents);
        // The entry takes the restore path's file name, and later entries with the same name
        // become name.2, then name.3.
        EXPECT_EQ(moveToTrashAs(kept, original, trash), QString(c.entry));
        EXPECT_FALSE(QFileInfo::exists(kept));
        EXPECT_EQ(readAll(trash + "/files/" + c.entry), c.contents);
        const QByteArray info = readAll(trash + "/info/" + c.entry + ".trashinfo");
        // Path= is percent-encoded, so the space in "My Apps" and any in the temporary folder's
        // path become %20. DeletionDate is only checked to follow.
        EXPECT_TRUE(info.startsWith(
            "[Trash Info]\nPath=" + QFile::encodeName(folder.path()).replace(" ", "%20") +
            "/My%20Apps/markora\nDeletionDate="))
            << info.constData();
    }
    // 0x0077 covers the group and other read, write and execute bits of a Qt permission value, so
    // none may be set on files/.
    EXPECT_EQ(QFileInfo(trash + "/files").permissions() & 0x0077, 0) << "the trash is the user's";
}

TEST(Trash, NothingMovesWhenTheTrashCannotBeMade) {
    QTemporaryDir folder;
    const QString kept = folder.filePath("kept");
    write(kept, "old copy");
    write(folder.filePath("not-a-folder"), "");
    // The trash path names an existing regular file, so its folders cannot be made. The call
    // returns nullopt, and the kept file stays with its contents.
    EXPECT_EQ(moveToTrashAs(kept, folder.filePath("markora"), folder.filePath("not-a-folder")),
              std::nullopt);
    EXPECT_EQ(readAll(kept), "old copy");
}
