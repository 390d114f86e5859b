/*
 * Exercises SessionKeeper against real files in a temporary folder. Each test builds keepers and
 * canvases through the fixture, draws pen strokes, and reads the folder back through the same
 * SessionFiles to see what reached the disk. A keeper is handed its canvases with canvasesBuilt,
 * and a restore needs loadSaved called before that. Saves wait 20 ms, the keeper's clock reads the
 * fixture's now so tests can age saved files by days, and warnings and shown messages are gathered
 * in lists that tests count.
 */
#include "session/SessionKeeper.h"
#include "canvas/CanvasView.h"
#include "model/ToolController.h"
#include "shared/NotificationCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace markora;
using namespace std::chrono_literals;

namespace {

// Two side-by-side halves of a 1920-wide area. The restore test shows that a display with the same
// name but another rectangle no longer matches.
const DisplayKey left{QStringLiteral("L"), QRect(0, 0, 960, 1080)};
const DisplayKey right{QStringLiteral("R"), QRect(960, 0, 960, 1080)};

class SessionKeeperTest : public ::testing::Test {
protected:
    // Each canvas shares the fixture's tool controller and notification center, so the tool set in
    // stroke applies to whichever canvas is drawn on.
    std::unique_ptr<CanvasView> makeCanvas() {
        auto canvas = std::make_unique<CanvasView>(tools, center, CaptionEditorFactory{});
        canvas->resize(400, 300);
        return canvas;
    }
    std::unique_ptr<SessionKeeper> makeKeeper() { return makeKeeper(files); }
    // Every keeper gets a 20 ms save delay so tests wait only briefly, the fixture's now as its
    // clock so age can move forward without waiting, and its warning lines and shown messages
    // appended to warnings and told.
    std::unique_ptr<SessionKeeper> makeKeeper(const SessionFiles& where) {
        auto keeper = std::make_unique<SessionKeeper>(
            where, [this](const QString& line) { warnings << line; });
        keeper->setSaveDelay(20ms);
        keeper->setClock([this] { return now; });
        keeper->onShowMessage = [this](const QString& message) { told << message; };
        return keeper;
    }
    // One pen stroke from (x, 10) dragged to (x + 30, 40); x only shifts where it lies, so strokes
    // at 10 and 100 are distinct annotations.
    void stroke(CanvasView& canvas, qreal x) {
        tools.setTool(Tool::pen);
        canvas.pointerDown(QPointF(x, 10));
        canvas.pointerDragged(QPointF(x + 30, 40), {});
        canvas.pointerUp();
    }
    // Reads the folder afresh on every call, ignoring read warnings, and answers 0 both when the
    // display has no file and when its file holds no annotations.
    std::size_t savedCount(const DisplayKey& display) {
        for (const DisplayMarks& m : files.readAll([](const QString&) {}))
            if (m.display == display)
                return m.annotations.size();
        return 0;
    }
    // Polls for up to 3 seconds, since saves land after the delay on the keeper's own schedule
    // rather than during the stroke.
    bool waitForSaved(const DisplayKey& display, std::size_t count) {
        return QTest::qWaitFor([&] { return savedCount(display) == count; }, 3000);
    }

    QTemporaryDir dir;
    // Files go in a Markora folder inside the temporary directory, so that folder can be missing
    // or replaced by a plain file, as the failed-write test does.
    SessionFiles files{QDir(dir.path()).filePath(QStringLiteral("Markora"))};
    NotificationCenter center;
    ToolController tools{center};
    QStringList warnings;
    QStringList told;
    // The time the keepers read; tests move it with addDays to age what was saved.
    QDateTime now = QDateTime::currentDateTimeUtc();
};

} // namespace

// Undo and clearing count as changes too: the saved count goes 2, then 1, and a cleared canvas
// leaves no saved display at all.
TEST_F(SessionKeeperTest, EveryChangeReachesTheDiskShortlyAfter) {
    auto keeper = makeKeeper();
    auto canvas = makeCanvas();
    keeper->canvasesBuilt({{left, canvas.get()}});
    stroke(*canvas, 10);
    stroke(*canvas, 100);
    EXPECT_TRUE(waitForSaved(left, 2));
    canvas->undoManager().undo();
    EXPECT_TRUE(waitForSaved(left, 1));
    canvas->clearAll();
    EXPECT_TRUE(QTest::qWaitFor([&] { return files.readAll({}).empty(); }, 3000));
}

// keepForRelaunch before endSession keeps the files a normal end would forget. On the next launch
// left comes back wider, so only right matches; right's canvas gets the strokes drawn before, with
// no undo history, and left's marks are listed as unclaimed.
TEST_F(SessionKeeperTest, TheNextRunGetsTheMarksBackOnTheSameDisplayWithAFreshHistory) {
    std::vector<Annotation> drawn;
    {
        auto keeper = makeKeeper();
        auto l = makeCanvas(), r = makeCanvas();
        keeper->canvasesBuilt({{left, l.get()}, {right, r.get()}});
        stroke(*l, 10);
        stroke(*r, 20);
        stroke(*r, 30);
        drawn = r->store().annotations();
        keeper->keepForRelaunch();
        keeper->endSession();
    }
    // The displays came back the other way round; only the right one still matches.
    auto keeper = makeKeeper();
    const DisplayKey movedLeft{left.name, QRect(0, 0, 1920, 1080)};
    EXPECT_TRUE(keeper->loadSaved({movedLeft, right}));
    auto first = makeCanvas(), second = makeCanvas();
    // Canvases are matched by display, not by the order they are handed over: right comes first
    // here.
    keeper->canvasesBuilt({{right, first.get()}, {movedLeft, second.get()}});
    EXPECT_EQ(first->store().annotations(), drawn);
    EXPECT_TRUE(second->store().annotations().empty());
    EXPECT_FALSE(first->undoManager().canUndo());
    ASSERT_EQ(keeper->unclaimed().size(), 1u);
    EXPECT_EQ(keeper->unclaimed().front().display, left);
    EXPECT_TRUE(warnings.isEmpty());
    // Adopted marks are kept as they change.
    stroke(*first, 50);
    // Three: the two restored strokes plus the new one.
    EXPECT_TRUE(waitForSaved(right, 3));
}

// Saved for relaunch under left only: a launch offering right alone restores nothing, one offering
// left does.
TEST_F(SessionKeeperTest, NothingToRestoreWhenNoDisplayMatches) {
    {
        auto keeper = makeKeeper();
        auto canvas = makeCanvas();
        keeper->canvasesBuilt({{left, canvas.get()}});
        stroke(*canvas, 10);
        keeper->keepForRelaunch();
    }
    EXPECT_FALSE(makeKeeper()->loadSaved({right}));
    EXPECT_TRUE(makeKeeper()->loadSaved({left}));
}

// A normal end removes what was saved, including the stroke drawn just before it that had not yet
// been written.
TEST_F(SessionKeeperTest, ANormalEndForgetsTheSession) {
    auto keeper = makeKeeper();
    auto canvas = makeCanvas();
    keeper->canvasesBuilt({{left, canvas.get()}});
    stroke(*canvas, 10);
    ASSERT_TRUE(waitForSaved(left, 1));
    stroke(*canvas, 60);
    keeper->endSession();
    EXPECT_TRUE(files.readAll({}).empty());
    // A change after the end writes nothing. A keeper still running, changed right after
    // and slower to save, shows once it has written that the ended one's save would have
    // come by then.
    SessionFiles witnessFiles{QDir(dir.path()).filePath(QStringLiteral("Witness"))};
    SessionKeeper witness(witnessFiles, [](const QString&) {});
    witness.setSaveDelay(100ms);
    auto witnessCanvas = makeCanvas();
    witness.canvasesBuilt({{left, witnessCanvas.get()}});
    // Flushed before drawing, so what the witness writes next comes from the stroke below.
    witness.saveNow();
    witness.waitForWrites();
    stroke(*canvas, 90);
    stroke(*witnessCanvas, 90);
    // The witness saves after 100 ms, five times the ended keeper's 20 ms, so once its stroke is
    // on disk the ended keeper's write would be there too.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto saved = witnessFiles.readAll({});
            return saved.size() == 1 && saved.front().annotations.size() == 1;
        },
        3000));
    keeper->waitForWrites();
    EXPECT_TRUE(files.readAll({}).empty());
}

// Handing over canvases for one display makes the keeper delete the file of the display no longer
// listed.
TEST_F(SessionKeeperTest, ADisplayThatWentAwayTakesItsFileAlong) {
    auto keeper = makeKeeper();
    auto l = makeCanvas(), r = makeCanvas();
    keeper->canvasesBuilt({{left, l.get()}, {right, r.get()}});
    stroke(*l, 10);
    stroke(*r, 10);
    ASSERT_TRUE(waitForSaved(right, 1));
    ASSERT_TRUE(waitForSaved(left, 1));
    // The overlay made its canvases anew for the one display left.
    auto again = makeCanvas();
    l.reset();
    r.reset();
    keeper->canvasesBuilt({{left, again.get()}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return files.readAll({}).empty(); }, 3000));
}

// A truncated JSON file: loadSaved returns false with exactly one warning, and the display is
// still saved normally afterwards.
TEST_F(SessionKeeperTest, ACorruptFileNeverStopsTheLaunch) {
    QDir().mkpath(files.folder());
    QFile broken(QDir(files.folder()).filePath(QStringLiteral("display-L-0.json")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"format\":\"markora-display-marks\",\"version\":1,\"scr");
    broken.close();
    auto keeper = makeKeeper();
    EXPECT_FALSE(keeper->loadSaved({left}));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.front().contains(QStringLiteral("could not be read")));
    auto canvas = makeCanvas();
    keeper->canvasesBuilt({{left, canvas.get()}});
    stroke(*canvas, 10);
    EXPECT_TRUE(waitForSaved(left, 1));
}

// A copy older than the one that saved the drawings (run again after an update, say) reads
// none of them, and leaves their file for the newer copy: not set aside, not written over,
// not removed at the end. The user hears once.
TEST_F(SessionKeeperTest, DrawingsOfALaterVersionAreLeftForIt) {
    // Real content re-encoded with its version raised from 1 to 3, so the file is well formed but
    // newer than this reader.
    DisplayMarks later{left,
                       {Annotation::make(Tool::pen, Qt::red, 4, {QPointF(1, 2), QPointF(3, 4)})}};
    QByteArray text = encodeDisplayMarks(later);
    text.replace("\"version\":1", "\"version\":3");
    ASSERT_TRUE(text.contains("\"version\":3"));
    ASSERT_TRUE(QDir().mkpath(files.folder()));
    const QString path = files.pathFor(left);
    const auto contents = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    auto keeper = makeKeeper();
    // One warning and one shown message; the file's bytes are then compared after each later step.
    EXPECT_FALSE(keeper->loadSaved({left, right}));
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.front().contains(QStringLiteral("later version")))
        << warnings.front().toStdString();
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(contents(), text) << "left where it was";

    auto onLeft = makeCanvas();
    auto onRight = makeCanvas();
    keeper->canvasesBuilt({{left, onLeft.get()}, {right, onRight.get()}});
    EXPECT_TRUE(onLeft->store().annotations().empty());
    stroke(*onLeft, 10);
    stroke(*onRight, 10);
    ASSERT_TRUE(waitForSaved(right, 1)) << "other displays are saved as ever";
    // saveNow and waitForWrites flush everything pending, so any write over left's file would have
    // happened before the next check.
    keeper->saveNow();
    keeper->waitForWrites();
    QCoreApplication::processEvents(); // the writer's answers
    EXPECT_EQ(contents(), text) << "not written over";
    keeper->endSession();
    EXPECT_EQ(contents(), text) << "not removed at the end";
    // Only left's file remains: right's was removed by the normal end.
    EXPECT_EQ(QDir(files.folder()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(told.size(), 1);
}

// Once the blocking file is removed, the stroke is saved with no new drawing, and the repeated
// failures leave the warning count at one.
TEST_F(SessionKeeperTest, AFailedWriteIsTriedAgainWithoutAnotherChange) {
    // A file where the folder belongs fails every write, as a full disk would.
    QFile blocker(files.folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto keeper = makeKeeper();
    auto canvas = makeCanvas();
    keeper->canvasesBuilt({{left, canvas.get()}});
    stroke(*canvas, 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !warnings.isEmpty(); }, 3000));
    EXPECT_TRUE(warnings.front().contains(QStringLiteral("cannot save")))
        << warnings.front().toStdString();
    ASSERT_TRUE(QFile::remove(files.folder()));
    EXPECT_TRUE(waitForSaved(left, 1));
    EXPECT_EQ(warnings.size(), 1);
}

TEST_F(SessionKeeperTest, DrawingsTooLargeToSaveAreToldOnceAndTheLastThatFittedStays) {
    // Room for two strokes and the time they were saved, not for a third.
    std::vector<Annotation> two;
    {
        auto scratch = makeCanvas();
        stroke(*scratch, 10);
        stroke(*scratch, 100);
        two = scratch->store().annotations();
    }
    // The limit is 64 bytes over the bare encoding of two strokes on left.
    SessionFiles small(files.folder(), encodeDisplayMarks({left, two}).size() + 64);
    auto keeper = makeKeeper(small);
    auto canvas = makeCanvas();
    keeper->canvasesBuilt({{left, canvas.get()}});
    stroke(*canvas, 10);
    stroke(*canvas, 100);
    ASSERT_TRUE(waitForSaved(left, 2));
    // The third stroke no longer fits and the user is told; a fourth stroke after it does not tell
    // again.
    stroke(*canvas, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 3000));
    stroke(*canvas, 300);
    keeper->saveNow();
    keeper->waitForWrites();
    QCoreApplication::processEvents(); // the writer's answer
    EXPECT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    // The next launch reads the last drawings that fitted, and sets nothing aside.
    std::vector<DisplayMarks> read =
        small.readAll([this](const QString& line) { warnings << line; });
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.front().annotations.size(), 2u);
    EXPECT_EQ(warnings.size(), 1);
}

// Right's marks, unclaimed on a launch without it, survive that launch's normal end while left's
// are forgotten; when right returns three days later it gets them back.
TEST_F(SessionKeeperTest, MarksOfAMissingDisplayOutliveANormalEndUntilItReturns) {
    std::vector<Annotation> drawn;
    {
        auto keeper = makeKeeper();
        auto l = makeCanvas(), r = makeCanvas();
        keeper->canvasesBuilt({{left, l.get()}, {right, r.get()}});
        stroke(*l, 10);
        stroke(*r, 20);
        drawn = r->store().annotations();
        keeper->keepForRelaunch();
        keeper->endSession();
    }
    // Launched without the right display, then quit.
    {
        // Three days on, within the week that marks of a missing display are kept.
        now = now.addDays(3);
        auto keeper = makeKeeper();
        EXPECT_TRUE(keeper->loadSaved({left}));
        auto l = makeCanvas();
        keeper->canvasesBuilt({{left, l.get()}});
        EXPECT_EQ(l->store().annotations().size(), 1u);
        keeper->endSession();
        EXPECT_EQ(savedCount(left), 0u);
        EXPECT_EQ(savedCount(right), 1u);
    }
    // Launched with it again: its marks come back, and a normal quit forgets them.
    now = now.addDays(3);
    auto keeper = makeKeeper();
    EXPECT_TRUE(keeper->loadSaved({left, right}));
    auto l = makeCanvas(), r = makeCanvas();
    keeper->canvasesBuilt({{left, l.get()}, {right, r.get()}});
    EXPECT_EQ(r->store().annotations(), drawn);
    keeper->endSession();
    EXPECT_TRUE(files.readAll({}).empty());
    EXPECT_TRUE(warnings.isEmpty());
}

// Age counts from the save itself: six days leaves the unclaimed marks in place, one more day
// makes seven and the next launch drops them with their file.
TEST_F(SessionKeeperTest, MarksOfAMissingDisplayGoAWeekAfterTheyWereSaved) {
    {
        auto keeper = makeKeeper();
        auto r = makeCanvas();
        keeper->canvasesBuilt({{right, r.get()}});
        stroke(*r, 20);
        keeper->keepForRelaunch();
    }
    now = now.addDays(6);
    {
        auto keeper = makeKeeper();
        EXPECT_FALSE(keeper->loadSaved({left}));
        EXPECT_EQ(keeper->unclaimed().size(), 1u);
        keeper->endSession();
        EXPECT_EQ(savedCount(right), 1u);
    }
    // Waiting did not make them younger: a week after their save they are gone.
    now = now.addDays(1);
    auto keeper = makeKeeper();
    EXPECT_FALSE(keeper->loadSaved({left}));
    EXPECT_TRUE(keeper->unclaimed().empty());
    EXPECT_TRUE(files.readAll({}).empty());
}
