/*
 * Tests for SpacebarPassThrough, which passes a held space key to the foreign window under the
 * pointer while annotating is on. The fixture wires it to fake windows, synthetic keys and display
 * probes that record effects in one journal. It also supplies callbacks for the pointer position,
 * taking focus back ("self"), refreshing and showing a hint. A local press activates the target,
 * sends a key-down once the target has the keyboard, and refreshes. Its release sends the key-up,
 * takes focus back and refreshes. effects() returns the journal and empties it, so each check sees
 * only the effects since the last one.
 */
#include "overlay/SpacebarPassThrough.h"

#include "../support/FakePlatform.h"

#include <gtest/gtest.h>

using namespace markora;
using namespace markora::testing;

namespace {

// Builds the info map given to spaceHeldChanged. synth is left out unless given, so tests can
// check how a missing value is read.
QVariantMap held(bool isHeld, std::optional<bool> synth = std::nullopt) {
    QVariantMap info{{QStringLiteral("held"), isHeld}};
    if (synth)
        info.insert(QStringLiteral("synth"), *synth);
    return info;
}

struct PassThroughFixture : ::testing::Test {
    FakeJournal journal;
    FakeForeignWindows windows{journal};
    FakeSyntheticKeys keys{journal};
    FakeDisplayProbes probes;
    // The callbacks in order: the pointer position used to find the target, taking focus back,
    // refreshing, and showing the hint.
    SpacebarPassThrough pass{windows,
                             keys,
                             probes,
                             {[] { return QPoint(40, 50); },
                              [this] { journal.entries.push_back(QStringLiteral("self")); },
                              [this] { journal.entries.push_back(QStringLiteral("refresh")); },
                              [this] { journal.entries.push_back(QStringLiteral("hint")); }}};
    // The target whose activation the journal records as "activate 77".
    const platform::ForeignWindow target{77, 1234};
    std::vector<QString> effects() {
        auto out = journal.entries;
        journal.entries.clear();
        return out;
    }
};

using Effects = std::vector<QString>;

} // namespace

// Only a non-repeating space press without modifiers starts, with panning enabled and space not
// already held; each other row breaks one of these.
TEST(SpacebarPassThroughKeys, OnlyAPlainFirstSpacePressStarts) {
    struct Row {
        SpaceKeyPress key;
        bool panEnabled, spaceHeld, starts;
    } const rows[] = {
        {{true, false, false}, true, false, true},
        {{false, false, false}, true, false, false}, // another key
        {{true, true, false}, true, false, false},   // auto-repeat
        {{true, false, true}, true, false, false},   // with a modifier or Caps Lock
        {{true, false, false}, false, false, false}, // preference off
        {{true, false, false}, true, true, false},   // already held
    };
    for (const Row& r : rows)
        EXPECT_EQ(startsPassThrough(r.key, r.panEnabled, r.spaceHeld), r.starts)
            << r.key.isSpace << r.key.isRepeat << r.key.hasModifiers << r.panEnabled << r.spaceHeld;
}

TEST_F(PassThroughFixture, LocalPressActivatesTheTargetSendsSpaceAndGivesFocusBack) {
    windows.under = target;
    pass.spaceHeldChanged(held(true, true), true);
    EXPECT_EQ(effects(), (Effects{"activate 77", "key 20 down", "refresh"}));
    EXPECT_TRUE(pass.spaceHeld());
    EXPECT_TRUE(pass.panInitiatedLocally());
    EXPECT_EQ(pass.panTarget(), target);
    // The target is looked up at the position the first callback returns.
    EXPECT_EQ(windows.lastQuery, QPoint(40, 50));

    // A repeated report of a press already held adds no effect.
    pass.spaceHeldChanged(held(true, true), true); // the canvas reports the same press
    EXPECT_TRUE(effects().empty());

    pass.spaceHeldChanged(held(false), true);
    EXPECT_EQ(effects(), (Effects{"key 20 up", "self", "refresh"}));
    EXPECT_FALSE(pass.spaceHeld());
    EXPECT_FALSE(pass.panTarget());
    EXPECT_FALSE(pass.panInitiatedLocally());
}

// With holdActivation, the fake keeps the activation's completion in pendingActivation instead of
// calling it, so the key-down waits without spaceHeldChanged blocking.
TEST_F(PassThroughFixture, SpaceWaitsForTheTargetToTakeTheKeyboardWithoutBlocking) {
    windows.under = target;
    windows.holdActivation = true;
    pass.spaceHeldChanged(held(true, true), true);
    EXPECT_EQ(effects(), (Effects{"activate 77", "refresh"})) << "returned before the key";
    ASSERT_TRUE(windows.pendingActivation);
    // Completing the activation sends the key-down that was held back.
    windows.pendingActivation();
    EXPECT_EQ(effects(), (Effects{"key 20 down"}));

    // Released before the target took the keyboard: its key-down is never sent after the up.
    pass.spaceHeldChanged(held(false), true);
    pass.spaceHeldChanged(held(true, true), true);
    effects();
    pass.spaceHeldChanged(held(false), true);
    EXPECT_EQ(effects(), (Effects{"key 20 up", "self", "refresh"}));
    windows.pendingActivation();
    EXPECT_TRUE(effects().empty());
}

TEST_F(PassThroughFixture, RemotePressSendsNoDownButStillReleasesTheTarget) {
    windows.under = target;
    // A press with synth false is remote: nothing is activated or sent, yet a target is still
    // kept, so its release sends the key-up.
    pass.spaceHeldChanged(held(true, false), true);
    EXPECT_EQ(effects(), (Effects{"refresh"}));
    EXPECT_FALSE(pass.panInitiatedLocally());
    pass.spaceHeldChanged(held(false), true);
    EXPECT_EQ(effects(), (Effects{"key 20 up", "refresh"})) << "no focus taken back";
}

// Each row gives one press and its release, with the trust and routing that the probes report and
// whether a window lies under the pointer.
TEST_F(PassThroughFixture, StateTable) {
    struct Row {
        const char* name;
        bool trusted;
        bool hasTarget;
        QVariantMap press;
        bool active;
        Effects onPress;
        Effects onRelease;
        bool routedByRegion = false;
    } const rows[] = {
        {"untrusted local press shows the hint and sends nothing",
         false,
         true,
         held(true, true),
         true,
         {"hint", "refresh"},
         {"self", "refresh"}},
        {"presses routed by input regions: no hint, as nothing needs a permission",
         false,
         false,
         held(true, true),
         true,
         {"refresh"},
         {"self", "refresh"},
         true},
        {"trusted, nothing under the pointer",
         true,
         false,
         held(true, true),
         true,
         {"refresh"},
         {"self", "refresh"}},
        {"synth missing counts as a local press",
         true,
         true,
         held(true),
         true,
         {"activate 77", "key 20 down", "refresh"},
         {"key 20 up", "self", "refresh"}},
        {"synth not a Boolean counts as a local press",
         true,
         true,
         {{QStringLiteral("held"), true}, {QStringLiteral("synth"), QStringLiteral("no")}},
         true,
         {"activate 77", "key 20 down", "refresh"},
         {"key 20 up", "self", "refresh"}},
        {"held not a Boolean counts as a release: nothing",
         true,
         true,
         {{QStringLiteral("held"), 1}},
         true,
         {},
         {}},
        {"annotating off: ignored", true, true, held(true, true), false, {}, {}},
    };
    for (const Row& row : rows) {
        journal.entries.clear();
        // A fresh instance per row keeps held state out of the next row; its pointer callback
        // returns a null QPoint.
        SpacebarPassThrough fresh{windows,
                                  keys,
                                  probes,
                                  {[] { return QPoint(); },
                                   [this] { journal.entries.push_back(QStringLiteral("self")); },
                                   [this] { journal.entries.push_back(QStringLiteral("refresh")); },
                                   [this] { journal.entries.push_back(QStringLiteral("hint")); }}};
        probes.trusted = row.trusted;
        probes.routedByRegion = row.routedByRegion;
        windows.under = row.hasTarget ? std::optional(target) : std::nullopt;
        fresh.spaceHeldChanged(row.press, row.active);
        EXPECT_EQ(effects(), row.onPress) << row.name;
        // The release uses the same active flag as the press, so the "annotating off" row ignores
        // both.
        fresh.spaceHeldChanged(held(false), row.active);
        EXPECT_EQ(effects(), row.onRelease) << row.name;
        EXPECT_FALSE(fresh.spaceHeld()) << row.name;
    }
}

TEST_F(PassThroughFixture, ResigningKeyClearsAHeldStateWithoutTargetOnlyForOverlayPanels) {
    // No target under the pointer, so the press holds space with nothing to release later.
    windows.under.reset();
    pass.spaceHeldChanged(held(true, true), true);
    effects();
    // false is given when the window that resigned is not an overlay panel, and then the held
    // state stays.
    pass.windowResignedKey(false);
    EXPECT_TRUE(pass.spaceHeld()) << "another window of ours";
    pass.windowResignedKey(true);
    EXPECT_FALSE(pass.spaceHeld());
    // Without a target, no key-up is due, so clearing the state only refreshes.
    EXPECT_TRUE(pass.panInitiatedLocally()) << "no release is due, nothing is given back";
    EXPECT_EQ(effects(), (Effects{"refresh"}));

    windows.under = target;
    pass.spaceHeldChanged(held(true, false), true);
    effects();
    // With a target, the state stays held, because a later release still sends the target its
    // key-up.
    pass.windowResignedKey(true);
    EXPECT_TRUE(pass.spaceHeld()) << "with a target the release still comes";
}

TEST_F(PassThroughFixture, DeactivationReleasesTheTargetWithoutRefreshing) {
    windows.under = target;
    pass.spaceHeldChanged(held(true, true), true);
    effects();
    // Deactivation releases the target and takes focus back but does not refresh; a second call
    // finds nothing held and does nothing.
    pass.endForDeactivation();
    EXPECT_EQ(effects(), (Effects{"key 20 up", "self"}));
    EXPECT_FALSE(pass.spaceHeld());
    pass.endForDeactivation();
    EXPECT_TRUE(effects().empty());
}
