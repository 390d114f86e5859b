/*
 * Checks UnclaimedMarks, which loads saved marks from SessionFiles at launch. It keeps the marks
 * of displays not present, waiting to be claimed, and drops them a week after their save. The
 * fixture writes one pen mark per display into a temporary session folder, with or without a save
 * time. It then reads back what is left on disk after a load.
 */
#include "session/UnclaimedMarks.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

using namespace markora;

namespace {

const DisplayKey here{QStringLiteral("eDP-1"), QRect(0, 0, 1920, 1200)};
const DisplayKey away{QStringLiteral("DP-2"), QRect(1920, 0, 2560, 1440)};
const QDateTime launch(QDate(2026, 3, 27), QTime(9, 30), QTimeZone::utc());
// One day in seconds, for building save times relative to the launch.
constexpr qint64 day = 24 * 60 * 60;

class UnclaimedMarksTest : public ::testing::Test {
protected:
    // Leaves marks for `display` as a run would, saved `secondsBefore` the launch, or as an
    // earlier version would, without the time.
    void leave(const DisplayKey& display, std::optional<qint64> secondsBefore) {
        DisplayMarks marks{
            display, {Annotation::make(Tool::pen, Qt::red, 4, {QPointF(1, 2), QPointF(3, 4)})}};
        // Without a time, savedAt stays unset.
        if (secondsBefore)
            marks.savedAt = launch.addSecs(-*secondsBefore);
        ASSERT_EQ(files.write(marks), SessionFiles::WriteOutcome::written);
    }
    void load(UnclaimedMarks& marks, const QDateTime& now) {
        // Only `here` is reported present, and any line reported during loading fails the test.
        marks.load(files, {here}, now,
                   [](const QString& line) { ADD_FAILURE() << line.toStdString(); });
    }
    std::optional<QDateTime> savedAtOnDisk(const DisplayKey& display) {
        // Gives nullopt once the display's saved file is gone, and the stored time otherwise.
        for (const DisplayMarks& saved : files.readAll({}))
            if (saved.display == display)
                return saved.savedAt;
        return std::nullopt;
    }

    QTemporaryDir dir;
    SessionFiles files{dir.path()};
};

} // namespace

TEST_F(UnclaimedMarksTest, MarksOfAMissingDisplayWaitAWeekFromTheirSave) {
    const struct {
        const char* what;
        std::optional<qint64> secondsBefore;
        bool waits;
        QDateTime savedAtAfterwards;
    } cases[] = {
        {"saved a day ago", day, true, launch.addSecs(-day)},
        {"saved a second short of a week ago", 7 * day - 1, true, launch.addSecs(-7 * day + 1)},
        {"saved a week ago", 7 * day, false, {}},
        {"saved a month ago", 30 * day, false, {}},
        // Counting from the launch never drops them early.
        {"saved by an earlier version, without the time", std::nullopt, true, launch},
        {"saved tomorrow by a clock that was wrong", -day, true, launch},
    };
    // The week ends exactly at 7 × 86400 seconds: one second less still waits, and the file stays.
    // A missing time or one after the launch is written back as the launch time.
    for (const auto& c : cases) {
        // Cleared first so each case sees only the marks it leaves.
        files.removeAll();
        leave(away, c.secondsBefore);
        UnclaimedMarks marks;
        load(marks, launch);
        EXPECT_EQ(marks.marks().size(), c.waits ? 1u : 0u) << c.what;
        EXPECT_EQ(savedAtOnDisk(away), c.waits ? std::optional(c.savedAtAfterwards) : std::nullopt)
            << c.what;
        // The waiting marks belong to `away`, so the present display has none.
        EXPECT_FALSE(marks.anyFor({here})) << c.what;
    }
}

// Marks of a present display are handed over whatever their age. A second claim finds nothing, and
// the claimed display leaves marks().
TEST_F(UnclaimedMarksTest, ADisplayThatIsHereGetsItsMarksWhateverTheirAge) {
    leave(here, 30 * day);
    UnclaimedMarks marks;
    load(marks, launch);
    EXPECT_TRUE(marks.anyFor({here}));
    const auto claimed = marks.claim(here);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->size(), 1u);
    EXPECT_FALSE(marks.claim(here));
    EXPECT_TRUE(marks.marks().empty());
}

TEST_F(UnclaimedMarksTest, WhatStillWaitsAtAnEndIsCountedThenAndClaimedMarksNoLonger) {
    leave(away, 5 * day);
    leave(here, day);
    UnclaimedMarks marks;
    load(marks, launch);
    EXPECT_EQ(marks.waitingAt(launch), (std::vector<DisplayKey>{away, here}));
    ASSERT_TRUE(marks.claim(here));
    EXPECT_EQ(marks.waitingAt(launch), std::vector<DisplayKey>{away});
    // A run that lasts past the week lets them go at its end.
    EXPECT_EQ(marks.waitingAt(launch.addSecs(2 * day - 1)), std::vector<DisplayKey>{away});
    EXPECT_TRUE(marks.waitingAt(launch.addSecs(2 * day)).empty());
}

TEST_F(UnclaimedMarksTest, MarksWithoutTheTimeGoAWeekAfterTheFirstLaunchThatSawThem) {
    leave(away, std::nullopt);
    // Every load sees the same stored file, and the 7-day load below drops it, so the later loads
    // did not move the first launch's written time forward.
    for (const qint64 daysLater : {0, 3, 6}) {
        UnclaimedMarks marks;
        load(marks, launch.addSecs(daysLater * day));
        EXPECT_EQ(marks.marks().size(), 1u) << daysLater << " days later";
    }
    UnclaimedMarks marks;
    load(marks, launch.addSecs(7 * day));
    EXPECT_TRUE(marks.marks().empty());
    // Dropping the marks also deletes their file.
    EXPECT_TRUE(files.readAll({}).empty());
}
