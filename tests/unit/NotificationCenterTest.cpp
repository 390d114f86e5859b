/*
 * Tests for the notification center. Observers are matched by exact, case-sensitive name and, when
 * one is given, by sender, and they are called in the order they were added. Observers removed or
 * added during a post change which calls that post makes. A scoped observer unregisters when it is
 * destroyed, even after it has been moved.
 */
#include "shared/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace markora;

TEST(NotificationCenter, DeliversByExactNameAndSenderInRegistrationOrder) {
    NotificationCenter center;
    int sender = 0;
    int other = 0;
    QStringList log;
    // A null sender observes posts from any sender, so this observer sees both tick posts.
    center.addObserver("tick", nullptr, [&](const Notification& n) {
        log << "any:" + n.userInfo.value("n").toString();
    });
    center.addObserver("tick", &sender, [&](const Notification&) { log << "sender"; });
    center.addObserver("Tick", nullptr, [&](const Notification&) { log << "wrong case"; });

    center.post("tick", &sender, {{"n", 1}});
    center.post("tick", &other, {{"n", 2}});
    center.post("tock", &sender);
    EXPECT_EQ(log, (QStringList{"any:1", "sender", "any:2"}));
}

TEST(NotificationCenter, ObserversChangedDuringDeliveryAreHandledSafely) {
    NotificationCenter center;
    QStringList log;
    NotificationCenter::Token second;
    center.addObserver("n", nullptr, [&](const Notification&) {
        log << "first";
        center.removeObserver(second); // removed before its turn: not called
        // An observer added during delivery is not called by the post already under way, so "late"
        // never reaches the log.
        center.addObserver("n", nullptr, [&](const Notification&) { log << "late"; });
    });
    second = center.addObserver("n", nullptr, [&](const Notification&) { log << "second"; });
    center.post("n");
    EXPECT_EQ(log, QStringList{"first"});

    // An observer that removes itself while running completes normally.
    NotificationCenter::Token self;
    self = center.addObserver("self", nullptr, [&](const Notification&) {
        center.removeObserver(self);
        log << "self";
    });
    center.post("self");
    center.post("self");
    // The second post finds no observer left, so the count stays at one.
    EXPECT_EQ(log.count("self"), 1);
}

TEST(NotificationCenter, ScopedObserverStopsObservingWhenDestroyed) {
    NotificationCenter center;
    int calls = 0;
    {
        ScopedObserver observer(center, "n", nullptr, [&](const Notification&) { ++calls; });
        center.post("n");
        // Moving keeps the registration, so the second post still counts; only the moved-to
        // observer unregisters, at the end of the block.
        ScopedObserver moved = std::move(observer);
        center.post("n");
    }
    center.post("n");
    // The two calls come from the two posts inside the block, and the third post finds no
    // observer.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(center.observerCount(), 0u);
}
