/*
 * Tests the annotation store together with the undo manager. Every change goes through a
 * DrawingAction applied to both, and undo and redo then replay the registered steps on the store.
 * The fixture's helpers wrap add, remove and clear so that each test reads as a sequence of user
 * actions, and ids() reports the store's order by id. Later tests check that the store normalises
 * stroke pressures however a mark gets into it, and separately how the undo manager groups
 * registrations into steps.
 */
#include "model/AnnotationStore.h"
#include "model/DrawingAction.h"
#include "model/UndoManager.h"

#include <gtest/gtest.h>

#include <limits>

using namespace markora;

namespace {

class AnnotationStoreTest : public ::testing::Test {
protected:
    Annotation mark(qreal x) { return Annotation::make(Tool::pen, Qt::red, 4, {QPointF(x, x)}); }
    void add(const Annotation& a) { DrawingAction::add(a).apply(store, undo); }
    void remove(const Annotation& a) { DrawingAction::remove(a).apply(store, undo); }
    // Clears whatever the store holds at this moment, so the action keeps that list for its undo.
    void clear() { DrawingAction::clear(store.annotations()).apply(store, undo); }
    std::vector<QUuid> ids() const {
        std::vector<QUuid> result;
        for (const auto& a : store.annotations())
            result.push_back(a.id());
        return result;
    }

    AnnotationStore store;
    UndoManager undo;
    Annotation a = mark(1);
    Annotation b = mark(2);
};

} // namespace

TEST_F(AnnotationStoreTest, UndoneEraseBringsTheMarkBackOnTop) {
    add(a);
    add(b);
    remove(a);
    EXPECT_EQ(ids(), (std::vector{b.id()}));
    undo.undo();
    // Undoing the erase puts a back at the end, not at its old first position.
    EXPECT_EQ(ids(), (std::vector{b.id(), a.id()}));
    undo.redo();
    EXPECT_EQ(ids(), (std::vector{b.id()}));
}

TEST_F(AnnotationStoreTest, UndoAcrossAClearRestoresExactlyTheSavedList) {
    add(a);
    clear();
    add(b);
    // The first undo removes b, and the second brings back the list saved by clear, equal to a
    // field for field.
    undo.undo();
    EXPECT_TRUE(store.annotations().empty());
    undo.undo();
    ASSERT_EQ(store.annotations().size(), 1u);
    EXPECT_EQ(store.annotations()[0], a);
    // and forwards again: clear, then b on top
    undo.redo();
    EXPECT_TRUE(store.annotations().empty());
    // Redo replays in order, first the clear and then b's add, after which nothing is left to
    // redo.
    undo.redo();
    EXPECT_EQ(ids(), (std::vector{b.id()}));
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(AnnotationStoreTest, UndoThenRedoOfAClearEmptiesTheListAndExhaustsRedo) {
    add(a);
    add(b);
    clear();
    undo.undo();
    EXPECT_EQ(ids(), (std::vector{a.id(), b.id()}));
    undo.redo();
    EXPECT_TRUE(store.annotations().empty());
    EXPECT_FALSE(undo.canRedo());
    undo.undo();
    EXPECT_EQ(ids(), (std::vector{a.id(), b.id()}));
}

TEST_F(AnnotationStoreTest, EachApplyIsOneStepAndGroupingByEventGoesOff) {
    // Grouping by event starts on, and the first apply turns it off, so each later apply becomes
    // its own undo step instead of merging into one event group.
    EXPECT_TRUE(undo.groupsByEvent());
    add(a);
    EXPECT_FALSE(undo.groupsByEvent());
    add(b);
    EXPECT_EQ(undo.undoCount(), 2u);
    undo.undo();
    EXPECT_EQ(ids(), (std::vector{a.id()}));
    EXPECT_EQ(undo.redoCount(), 1u);
}

TEST_F(AnnotationStoreTest, RemovingAMissingMarkStillRecordsAStepWhoseUndoAddsIt) {
    add(a);
    // b was never added, yet the removal is still recorded, and undoing it puts b into the store.
    remove(b);
    EXPECT_EQ(ids(), (std::vector{a.id()}));
    EXPECT_EQ(undo.undoCount(), 2u);
    undo.undo();
    EXPECT_EQ(ids(), (std::vector{a.id(), b.id()}));
}

TEST_F(AnnotationStoreTest, RemoveTakesEveryMarkSharingTheIdAndKeepsTheOrderOfTheRest) {
    // twin shares a's id but has another point, and removing a takes both.
    auto twin = a;
    twin.points.push_back(QPointF(5, 5));
    const auto c = mark(3);
    add(a);
    add(b);
    add(twin);
    add(c);
    remove(a);
    EXPECT_EQ(ids(), (std::vector{b.id(), c.id()}));
}

TEST_F(AnnotationStoreTest, NewStepAfterUndoDiscardsRedo) {
    add(a);
    undo.undo();
    EXPECT_TRUE(undo.canRedo());
    // A new step after an undo drops the pending redo, so the redo that follows does nothing and
    // only b remains.
    add(b);
    EXPECT_FALSE(undo.canRedo());
    undo.redo();
    EXPECT_EQ(ids(), (std::vector{b.id()}));
}

TEST_F(AnnotationStoreTest, RevisionMovesOnEveryChange) {
    const auto before = store.revision();
    add(a);
    const auto afterAdd = store.revision();
    EXPECT_GT(afterAdd, before);
    undo.undo();
    // The revision rises on undo as well, so it counts changes rather than reflecting content.
    EXPECT_GT(store.revision(), afterAdd);
}

// However a mark was built, the store holds it with one pressure per point, each from 0 to
// 1: points a stylus gave none for, and values that are not numbers, are a full press.
TEST_F(AnnotationStoreTest, EveryStoredMarkHasOnePressurePerPoint) {
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const auto stroke = [](std::vector<qreal> pressures) {
        Annotation mark =
            Annotation::make(Tool::pen, Qt::red, 4, {QPointF(1, 1), QPointF(2, 2), QPointF(3, 1)});
        mark.pressures = std::move(pressures);
        return mark;
    };
    // Short lists are padded with 1 up to the point count, NaN becomes 1 and values are clamped to
    // [0, 1]; an empty list stays empty.
    const struct {
        const char* what;
        std::vector<qreal> pressures;
        std::vector<qreal> stored;
    } cases[] = {
        {"a mouse's", {}, {}},
        {"one per point", {0.25, 0.5, 0.75}, {0.25, 0.5, 0.75}},
        {"lost part way", {0.25}, {0.25, 1, 1}},
        {"not a number", {0.25, nan, 0.75}, {0.25, 1, 0.75}},
        {"out of range", {-1, 0.5, 2}, {0, 0.5, 1}},
    };
    for (const auto& c : cases) {
        const Annotation mark = stroke(c.pressures);
        // The same mark enters one store through an applied add and the other through adoptSaved,
        // and both must normalise it the same way.
        AnnotationStore added, adopted;
        UndoManager history;
        DrawingAction::add(mark).apply(added, history);
        adopted.adoptSaved({mark});
        for (const AnnotationStore* store : {&added, &adopted}) {
            ASSERT_EQ(store->annotations().size(), 1u) << c.what;
            EXPECT_EQ(store->annotations().front().pressures, c.stored) << c.what;
        }
        // A clear's undo puts back the list the clear was given.
        AnnotationStore restored;
        UndoManager undone;
        DrawingAction::clear({mark}).apply(restored, undone);
        undone.undo();
        ASSERT_EQ(restored.annotations().size(), 1u) << c.what;
        EXPECT_EQ(restored.annotations().front().pressures, c.stored) << c.what;
    }
}

TEST(UndoManagerGrouping, EventGroupCollectsRegistrationsUntilClosed) {
    UndoManager undo;
    int value = 0;
    // Each bump changes value and registers the matching subtraction, so undoing a step returns
    // value to what it was before that step.
    auto bump = [&](int delta) {
        value += delta;
        undo.registerUndo<int>(&value, [delta](int& v) { v -= delta; });
    };
    bump(1);
    bump(2);
    EXPECT_TRUE(undo.canUndo());
    undo.closeEventGroup();
    bump(4);
    undo.undo(); // closes the second event group first, then undoes it
    // Only bump(4) is undone, which leaves 1 + 2 = 3; the next undo removes both remaining bumps
    // together, because they shared one event group.
    EXPECT_EQ(value, 3);
    undo.undo();
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManagerGrouping, NestedGroupsFormOneStepAndEmptyGroupsNone) {
    UndoManager undo;
    // With event grouping off, only explicit begin and end pairs form steps.
    undo.setGroupsByEvent(false);
    int value = 0;
    undo.beginUndoGrouping();
    undo.endUndoGrouping();
    // A group with no registrations leaves no step behind.
    EXPECT_EQ(undo.undoCount(), 0u);
    undo.beginUndoGrouping();
    undo.registerUndo<int>(&value, [](int& v) { v += 1; });
    undo.beginUndoGrouping();
    undo.registerUndo<int>(&value, [](int& v) { v *= 10; });
    undo.endUndoGrouping();
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoCount(), 1u);
    // Undo runs the inner ×10 first and then +1, giving 0 × 10 + 1 = 1; the other order would give
    // 10.
    undo.undo();
    EXPECT_EQ(value, 1) << "handlers run in reverse order of registration";
}
