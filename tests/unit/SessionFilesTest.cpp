/*
 * Tests for saving each display's marks to its own JSON file in a session folder and reading them
 * back. Files are keyed by display name and geometry, and an empty list removes a display's file.
 * One size limit applies to both writing and reading. A file that cannot be read is moved aside
 * with one warning line, while an unreadable mark is dropped and the file is copied aside. Files
 * of a later format version are never read, rewritten, moved or removed, and removeAll clears the
 * session except the displays it is told to keep and files set aside.
 */
#include "session/SessionFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace markora {
// Lets gtest print outcomes by name in failure messages instead of as raw numbers.
void PrintTo(SessionFiles::WriteOutcome outcome, std::ostream* out) {
    switch (outcome) {
    case SessionFiles::WriteOutcome::written:
        *out << "written";
        return;
    case SessionFiles::WriteOutcome::tooLarge:
        *out << "too large";
        return;
    case SessionFiles::WriteOutcome::failed:
        *out << "failed";
        return;
    case SessionFiles::WriteOutcome::leftForLaterVersion:
        *out << "left for a later version";
        return;
    }
}
} // namespace markora

using namespace markora;

namespace {

constexpr auto written = SessionFiles::WriteOutcome::written;

class SessionFilesTest : public ::testing::Test {
protected:
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    std::vector<DisplayMarks> readAll() {
        // Collects each warning line from readAll so tests can count and inspect them.
        return files.readAll([this](const QString& line) { warnings << line; });
    }
    // Builds count red pen strokes of two points each, so more strokes give a larger encoded file.
    static DisplayMarks marksOn(const QString& name, QRect geometry, int count) {
        DisplayMarks marks{{name, geometry}, {}};
        for (int i = 0; i < count; ++i)
            marks.annotations.push_back(
                Annotation::make(Tool::pen, Qt::red, 4, {QPointF(i, i), QPointF(i + 1, i)}));
        return marks;
    }

    QTemporaryDir dir;
    // Members are built in declaration order, so dir exists before files takes its path; each test
    // gets a fresh folder.
    SessionFiles files{dir.path()};
    QStringList warnings;
};

} // namespace

TEST_F(SessionFilesTest, KeepsDisplaysApartByNameAndGeometry) {
    const QRect left(0, 0, 960, 1080);
    ASSERT_EQ(written, files.write(marksOn(QStringLiteral("L"), left, 1)));
    // The same name with a different geometry must get a second file, not overwrite the first.
    ASSERT_EQ(written, files.write(marksOn(QStringLiteral("L"), QRect(0, 0, 1920, 1080), 2)));
    // Names that tame to the same file name still get files of their own.
    ASSERT_EQ(written, files.write(marksOn(QStringLiteral("a/b"), left, 3)));
    ASSERT_EQ(written, files.write(marksOn(QStringLiteral("a_b"), left, 4)));
    std::vector<std::size_t> counts;
    for (const DisplayMarks& m : readAll())
        counts.push_back(m.annotations.size());
    // Sorting removes any dependence on the order readAll returns; the counts 1 to 4 show that all
    // four files survived.
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 3, 4}));
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(SessionFilesTest, AnEmptyListRemovesTheDisplaysFile) {
    const DisplayMarks two = marksOn(QStringLiteral("A"), QRect(0, 0, 10, 10), 2);
    ASSERT_EQ(written, files.write(two));
    ASSERT_EQ(entries().size(), 1);
    // Writing the display with no annotations deletes its file rather than writing an empty one.
    ASSERT_EQ(written, files.write({two.display, {}}));
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(SessionFilesTest, UnreadableFilesAreMovedAsideWithOneLineEach) {
    const DisplayMarks good = marksOn(QStringLiteral("A"), QRect(0, 0, 10, 10), 1);
    ASSERT_EQ(written, files.write(good));
    const QByteArray text = encodeDisplayMarks(marksOn(QStringLiteral("B"), QRect(), 1));
    const auto plant = [&](const char* name, const QByteArray& content) {
        QFile file(QDir(dir.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // Half of a valid file is cut-off JSON.
    plant("display-truncated-1.json", text.left(text.size() / 2));
    // These bytes are not JSON at all; the length is given so the zero bytes are kept.
    plant("display-garbage-2.json", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
    plant("display-later-3.json", QByteArray(text).replace("\"version\":1", "\"version\":2"));

    const std::vector<DisplayMarks> read = readAll();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.front().annotations, good.annotations);
    ASSERT_EQ(warnings.size(), 3);
    for (const QString& line : warnings) {
        EXPECT_FALSE(line.contains(QLatin1Char('\n')));
        EXPECT_TRUE(line.contains(QStringLiteral("moved aside"))) << line.toStdString();
    }
    // Set aside, not read again, not deleted.
    EXPECT_EQ(entries().filter(QStringLiteral(".unreadable-")).size(), 3);
    warnings.clear();
    // A second read finds only the good file, so files moved aside are not read again and give no
    // warnings.
    EXPECT_EQ(readAll().size(), 1u);
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(SessionFilesTest, AMarkThatCannotBeReadCostsThatMarkAloneAndTheFileIsCopiedAside) {
    const DisplayMarks saved = marksOn(QStringLiteral("A"), QRect(0, 0, 10, 10), 3);
    ASSERT_EQ(written, files.write(saved));
    // pathFor gives the file that the display's marks were written to, so the test can edit it
    // directly.
    const QString path = files.pathFor(saved.display);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    QJsonArray list = root.value(QStringLiteral("marks")).toArray();
    QJsonObject middle = list[1].toObject();
    // A tool name the reader does not know damages the middle mark alone.
    middle.insert(QStringLiteral("tool"), QStringLiteral("spray"));
    list[1] = middle;
    root.insert(QStringLiteral("marks"), list);
    const QByteArray damaged = QJsonDocument(root).toJson();
    // Truncating first replaces the whole contents, since the damaged JSON may be shorter than
    // before.
    file.resize(0);
    file.write(damaged);
    file.close();

    const std::vector<DisplayMarks> read = readAll();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.front().annotations,
              (std::vector<Annotation>{saved.annotations[0], saved.annotations[2]}));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.front().contains(QStringLiteral("\"tool\" has an unknown value")))
        << warnings.front().toStdString();
    const QStringList aside = entries().filter(QStringLiteral(".unreadable-"));
    ASSERT_EQ(aside.size(), 1);
    QFile copy(QDir(dir.path()).filePath(aside.front()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged) << "the file as it was";
    EXPECT_TRUE(QFile::exists(path)) << "the marks that were read stay where they are";
}

TEST_F(SessionFilesTest, AFileOfALaterVersionIsNeitherReadNorMovedWrittenOrRemoved) {
    const DisplayMarks mine = marksOn(QStringLiteral("A"), QRect(0, 0, 10, 10), 1);
    const DisplayMarks theirs = marksOn(QStringLiteral("B"), QRect(10, 0, 10, 10), 2);
    ASSERT_EQ(written, files.write(mine));
    ASSERT_EQ(written, files.write(theirs));
    const QString path = files.pathFor(theirs.display);
    QByteArray later;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Only the version field changes, so the file is otherwise valid.
        later = file.readAll().replace("\"version\":1", "\"version\":7");
        file.resize(0);
        file.write(later);
    }
    const auto contents = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Reading twice shows that the first read neither moved nor changed the file: each read warns
    // once with its path.
    for (int launch = 0; launch < 2; ++launch) {
        warnings.clear();
        const std::vector<DisplayMarks> read = readAll();
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read.front().display, mine.display);
        ASSERT_EQ(warnings.size(), 1) << "launch " << launch;
        EXPECT_TRUE(warnings.front().contains(path)) << warnings.front().toStdString();
        EXPECT_EQ(contents(), later);
    }
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"new marks",
         [&] {
             // A write for the display of a later-version file reports leftForLaterVersion instead
             // of replacing the file.
             EXPECT_EQ(files.write(marksOn(QStringLiteral("B"), QRect(10, 0, 10, 10), 5)),
                       SessionFiles::WriteOutcome::leftForLaterVersion);
         }},
        {"no marks",
         [&] {
             files.write({theirs.display, {}});
         }},
        {"removed", [&] { files.remove(theirs.display); }},
        {"the session forgotten", [&] { files.removeAll(); }},
    };
    // After each change, the later-version file must still hold the same bytes.
    for (const auto& c : cases) {
        c.change();
        EXPECT_EQ(contents(), later) << c.what;
    }
    // removeAll, the last case, still removes this session's own file.
    EXPECT_FALSE(QFile::exists(files.pathFor(mine.display))) << "the session's own files go";
    EXPECT_TRUE(entries().filter(QStringLiteral(".unreadable-")).isEmpty());
}

TEST_F(SessionFilesTest, OneLimitBoundsWhatIsWrittenAndWhatIsRead) {
    EXPECT_EQ(files.sizeLimit(), maxDisplayMarksFileSize);
    const DisplayMarks marks = marksOn(QStringLiteral("A"), QRect(0, 0, 10, 10), 3);
    const qsizetype size = encodeDisplayMarks(marks).size();
    // The limit is inclusive: a limit equal to the encoded size fits, and one byte less makes the
    // marks too large.
    for (const qsizetype limit : {size, size - 1}) {
        const bool fits = limit >= size;
        QTemporaryDir here;
        SessionFiles bounded(here.path(), limit);
        EXPECT_EQ(bounded.write(marks), fits ? written : SessionFiles::WriteOutcome::tooLarge)
            << "limit " << limit;
        // The same file, written without the limit, is read only where it would be written.
        ASSERT_EQ(written, SessionFiles(here.path()).write(marks));
        QStringList lines;
        // With the smaller limit, the file written without a limit is too large to read, so
        // nothing is returned and one warning is given.
        const auto read = bounded.readAll([&](const QString& line) { lines << line; });
        EXPECT_EQ(read.size(), fits ? 1u : 0u) << "limit " << limit;
        EXPECT_EQ(lines.size(), fits ? 0 : 1) << "limit " << limit;
    }
}

TEST_F(SessionFilesTest, MarksTooLargeToWriteLeaveThePreviousFileAsItWas) {
    const DisplayMarks one = marksOn(QStringLiteral("A"), QRect(0, 0, 10, 10), 1);
    const DisplayMarks many = marksOn(QStringLiteral("A"), QRect(0, 0, 10, 10), 40);
    // A limit four times a single-stroke file leaves room for one stroke but not for forty.
    SessionFiles bounded(dir.path(), encodeDisplayMarks(one).size() * 4);
    ASSERT_EQ(written, bounded.write(one));
    const auto contents = [&] {
        QFile file(bounded.pathFor(one.display));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    EXPECT_EQ(bounded.write(many), SessionFiles::WriteOutcome::tooLarge);
    EXPECT_TRUE(contents() == before) << "the previous file was replaced";
    // A rejected write must leave neither a changed file nor any extra file behind.
    EXPECT_EQ(entries().size(), 1) << entries().join(QLatin1Char(' ')).toStdString();
    const auto read = bounded.readAll([this](const QString& line) { warnings << line; });
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.front().annotations, one.annotations);
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(SessionFilesTest, RemoveAllForgetsTheSessionButWhatItIsToldToKeepAndFilesSetAside) {
    const DisplayMarks kept = marksOn(QStringLiteral("C"), QRect(20, 0, 10, 10), 1);
    ASSERT_EQ(written, files.write(marksOn(QStringLiteral("A"), QRect(0, 0, 10, 10), 1)));
    ASSERT_EQ(written, files.write(marksOn(QStringLiteral("B"), QRect(10, 0, 10, 10), 1)));
    ASSERT_EQ(written, files.write(kept));
    QFile aside(QDir(dir.path()).filePath(QStringLiteral("display-x.json.unreadable-1")));
    ASSERT_TRUE(aside.open(QIODevice::WriteOnly));
    aside.close();
    // Displays passed to removeAll are kept, and files set aside are kept in any case.
    files.removeAll({kept.display});
    const QString keptName = QFileInfo(files.pathFor(kept.display)).fileName();
    EXPECT_EQ(entries(), (QStringList{keptName, QStringLiteral("display-x.json.unreadable-1")}));
    files.removeAll();
    EXPECT_EQ(entries(), QStringList{QStringLiteral("display-x.json.unreadable-1")});
    // The file set aside is not read, so nothing comes back.
    EXPECT_TRUE(readAll().empty());
}

TEST_F(SessionFilesTest, TheFolderAndFilesAreTheUsersAlone) {
    // The nested folder does not exist yet, so the first write has to create it.
    SessionFiles nested(QDir(dir.path()).filePath(QStringLiteral("state/Markora")));
    ASSERT_EQ(written, nested.write(marksOn(QStringLiteral("A"), QRect(0, 0, 10, 10), 1)));
    const auto folder = QFile::permissions(nested.folder());
    // Neither group nor others may list the folder, and others may not enter it.
    EXPECT_FALSE(folder & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther));
    const QString path = nested.pathFor({QStringLiteral("A"), QRect(0, 0, 10, 10)});
    EXPECT_FALSE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther));
}

TEST(SessionFilesLocation, FollowsXdgStateHomeAndFallsBackForRelativePaths) {
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/somewhere/state");
    // An absolute XDG_STATE_HOME becomes the parent of the session folder.
    EXPECT_EQ(SessionFiles::defaultFolder(), QStringLiteral("/somewhere/state/Markora"));
    qputenv("XDG_STATE_HOME", "relative/state");
    // A relative value is ignored like an unset one, so the folder goes under .local/state in the
    // home folder.
    EXPECT_EQ(SessionFiles::defaultFolder(),
              QDir::home().filePath(QStringLiteral(".local/state/Markora")));
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(SessionFiles::defaultFolder(),
              QDir::home().filePath(QStringLiteral(".local/state/Markora")));
    // Puts the variable back if it was set before; if it was unset, it stays unset.
    if (!saved.isNull())
        qputenv("XDG_STATE_HOME", saved);
}
