/*
 * Tests GlobalShortcut against a fake hot-key backend that records each requested key set and
 * answers with a chosen grab result. The fixture gives each test its own preferences file in a
 * temporary directory. A second GlobalShortcut built on the same Preferences stands for a restart
 * and reads what the first one stored. registerKeyUpHandler is what first asks the backend to
 * listen, store replaces the keys at once, and the conflict and desktop-binding callbacks are
 * checked to fire once per distinct cause.
 */
#include "shortcut/GlobalShortcut.h"
#include "shared/Preferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace markora;

namespace {

// Records what it is asked to listen to; answers with a chosen result.
class FakeHotKey : public platform::GlobalHotKey {
public:
    // Returned for every non-empty request; a nullopt request always reports cleared, whatever
    // this is set to.
    GrabResult answer = GrabResult::grabbed;
    bool desktopBinds = false;
    std::vector<std::optional<Keys>> requests;
    bool needsDesktopBinding() const override { return desktopBinds; }
    // Stands in for the desktop reporting later whether it binds keys itself: it changes the
    // answer first, then emits the change signal so GlobalShortcut reads the new value.
    void desktopAnswered(bool binds) {
        desktopBinds = binds;
        emit desktopBindingNeedChanged();
    }
    GrabResult setKeys(std::optional<Keys> keys) override {
        requests.push_back(keys);
        return keys ? answer : GrabResult::cleared;
    }
    // Emitting released stands for the combination being let go, which is what reaches the
    // registered key-up handler.
    void release() { emit released(); }
};

class GlobalShortcutTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // dir is declared first, and members initialise in declaration order, so the temporary
    // directory exists before its filePath names the preferences file.
    Preferences preferences{dir.filePath("Markora.conf")};
    FakeHotKey hotKey;
    // Constructed after preferences and hotKey because it takes both by reference.
    GlobalShortcut shortcut{preferences, hotKey};
    int toggles = 0;
    QStringList conflicts;

    void SetUp() override {
        shortcut.onConflict = [this](const QString& message) { conflicts << message; };
    }
};

} // namespace

// The first request is the default combination. Storing a recorded combination, or a clear, sends
// a new request without rebuilding anything, and a clear is persisted so that a fresh instance
// asks for nullopt rather than the default.
TEST_F(GlobalShortcutTest, TheDefaultListensUntilARecordingOrAClearReplacesItAtOnce) {
    shortcut.registerKeyUpHandler([this] { ++toggles; });
    ASSERT_EQ(hotKey.requests.size(), 1u);
    EXPECT_EQ(hotKey.requests.back(), GlobalShortcut::hotKeyFor(defaultToggleAnnotatingShortcut));
    hotKey.release();
    EXPECT_EQ(toggles, 1);

    const KeyCombination f5{96, 0};
    shortcut.store(StoredShortcut::recorded(f5));
    EXPECT_EQ(hotKey.requests.back(), GlobalShortcut::hotKeyFor(f5)) << "no restart needed";

    shortcut.store(StoredShortcut::cleared());
    EXPECT_EQ(hotKey.requests.back(), std::nullopt);
    // A later start reads the stored false and keeps the default away.
    FakeHotKey later;
    GlobalShortcut restarted(preferences, later);
    restarted.registerKeyUpHandler([] {});
    EXPECT_EQ(later.requests.back(), std::nullopt);
}

// Every grab is refused here. Storing notRecorded asks for the default again, yet only one
// conflict message is produced; a different combination then earns a second message.
TEST_F(GlobalShortcutTest, ACombinationHeldElsewhereIsReportedOnce) {
    hotKey.answer = platform::GlobalHotKey::GrabResult::heldByAnotherClient;
    shortcut.registerKeyUpHandler([this] { ++toggles; });
    shortcut.store(StoredShortcut::notRecorded()); // asks for the same combination again
    ASSERT_EQ(conflicts.size(), 1);
    EXPECT_TRUE(conflicts.first().contains("Ctrl+Shift+A")) << conflicts.first().toStdString();

    shortcut.store(StoredShortcut::recorded({96, carbon::commandKey}));
    EXPECT_EQ(conflicts.size(), 2) << "another combination is worth its own message";
}

// Advice is withheld while needsDesktopBinding is false. It is sent once when that turns true, and
// not again on a repeated signal or after a restart, yet desktopBindingAdvice keeps returning it
// for display.
TEST_F(GlobalShortcutTest, WhereTheDesktopBindsKeysItselfTheAdviceIsToldOnceEver) {
    QStringList told;
    shortcut.onDesktopBindingNeeded = [&](const QString& advice) { told << advice; };
    shortcut.setDesktop(DesktopKind::sway, QStringLiteral("markora --toggle"));
    shortcut.registerKeyUpHandler([] {});
    EXPECT_TRUE(told.isEmpty()) << "a desktop that listens needs no advice";
    EXPECT_TRUE(shortcut.desktopBindingAdvice().isEmpty());

    // The desktop answers later that it has no shortcut service.
    hotKey.desktopAnswered(true);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("bindsym Ctrl+Shift+a exec markora --toggle")))
        << told[0].toStdString();
    EXPECT_EQ(shortcut.desktopBindingAdvice(), told[0]) << "the Shortcuts pane shows the same";
    hotKey.desktopAnswered(true);
    EXPECT_EQ(told.size(), 1);

    FakeHotKey later;
    later.desktopBinds = true;
    GlobalShortcut restarted(preferences, later);
    restarted.setDesktop(DesktopKind::sway, QStringLiteral("markora --toggle"));
    // The callback is set after setDesktop and before registerKeyUpHandler. The backend already
    // reports that binding is needed, so only the remembered advice keeps the callback from firing
    // again.
    restarted.onDesktopBindingNeeded = [&](const QString& advice) { told << advice; };
    restarted.registerKeyUpHandler([] {});
    EXPECT_EQ(told.size(), 1) << "remembered across starts";
    EXPECT_FALSE(restarted.desktopBindingAdvice().isEmpty());
}
