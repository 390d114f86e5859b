/*
 * Tests for how a shortcut preference is stored and read back, and for the key-code mapping.
 * StoredShortcut has three states: recorded keys, cleared, and not recorded. A recorded shortcut
 * is stored as JSON text of its key code and modifiers, a cleared one as false, and an unrecorded
 * one as an invalid QVariant. Any value that cannot be read counts as not recorded, so effective()
 * falls back to the default it is given. The key-code tests check the default shortcut and the
 * conversions between Qt keys or modifiers and the stored codes.
 */
#include "shortcut/ShortcutStorage.h"
#include "shared/Preferences.h"
#include "shortcut/GlobalShortcut.h"
#include "shortcut/KeyCodeTable.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace markora;

TEST(StoredShortcut, RecordedShortcutsRoundTripAsJsonText) {
    const KeyCombination keys{14, carbon::commandKey | carbon::optionKey};
    // The stored form must be a QString of JSON with fixed key names, checked as text below.
    const QVariant stored = StoredShortcut::recorded(keys).toStoredValue();
    ASSERT_EQ(stored.typeId(), QMetaType::QString);
    EXPECT_TRUE(stored.toString().contains("\"carbonKeyCode\":14"));
    EXPECT_TRUE(stored.toString().contains("\"carbonModifiers\":2304"));
    EXPECT_EQ(StoredShortcut::fromStoredValue(stored), StoredShortcut::recorded(keys));
    // A recorded shortcut's effective keys are its own, whatever default is passed.
    EXPECT_EQ(StoredShortcut::fromStoredValue(stored).effective(defaultToggleAnnotatingShortcut),
              keys);
}

TEST(StoredShortcut, ClearedIsFalseAndKeepsTheDefaultAway) {
    EXPECT_EQ(StoredShortcut::cleared().toStoredValue(), QVariant(false));
    // The text "false" must read as cleared too, since a settings file may return a Boolean as
    // text.
    for (const QVariant& stored : {QVariant(false), QVariant(QStringLiteral("false"))}) {
        const auto shortcut = StoredShortcut::fromStoredValue(stored);
        EXPECT_EQ(shortcut.state(), StoredShortcut::State::cleared);
        // Cleared gives no shortcut at all, so the default cannot come back.
        EXPECT_EQ(shortcut.effective(defaultToggleAnnotatingShortcut), std::nullopt);
    }
    EXPECT_FALSE(StoredShortcut::notRecorded().toStoredValue().isValid());
}

TEST(StoredShortcut, MalformedValuesReadAsNotRecordedSoTheDefaultApplies) {
    // Each value fails in one way: a wrong type, empty or broken JSON, a list, or a missing key.
    // Others have a key code that is text, fractional, negative or too large, or modifiers outside
    // the accepted set.
    const QVariant malformed[] = {
        QVariant(),
        QVariant(true),
        QVariant(42),
        QVariant(QStringLiteral("")),
        QVariant(QStringLiteral("{")),
        QVariant(QStringLiteral("[1,2]")),
        QVariant(QStringLiteral("{\"carbonKeyCode\":0}")),
        QVariant(QStringLiteral("{\"carbonKeyCode\":\"0\",\"carbonModifiers\":768}")),
        QVariant(QStringLiteral("{\"carbonKeyCode\":0.5,\"carbonModifiers\":768}")),
        QVariant(QStringLiteral("{\"carbonKeyCode\":-1,\"carbonModifiers\":768}")),
        QVariant(QStringLiteral("{\"carbonKeyCode\":0,\"carbonModifiers\":1}")),
        QVariant(QStringLiteral("{\"carbonKeyCode\":1e300,\"carbonModifiers\":768}")),
        QVariant(QStringLiteral("{\"carbonKeyCode\":0,\"carbonModifiers\":-1e300}")),
        QVariant(QStringLiteral("{\"carbonKeyCode\":4294967296,\"carbonModifiers\":768}")),
        QVariant(QStringLiteral("{\"carbonKeyCode\":256,\"carbonModifiers\":768}")),
        QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")}),
    };
    for (const auto& value : malformed) {
        const auto shortcut = StoredShortcut::fromStoredValue(value);
        EXPECT_EQ(shortcut.state(), StoredShortcut::State::notRecorded)
            << value.toString().toStdString();
        EXPECT_EQ(shortcut.effective(defaultToggleAnnotatingShortcut),
                  defaultToggleAnnotatingShortcut);
    }
}

// Each Preferences is destroyed at the end of its block, and the next one opens the same path, so
// each value is read back from the file on disk.
TEST(StoredShortcut, SurvivesTheSettingsFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Markora.conf");
    const auto key = QLatin1StringView("KeyboardShortcuts_toggleAnnotating");
    // The preference key is derived from the shortcut's name and must match the literal written
    // below.
    EXPECT_EQ(shortcutPreferenceKey(GlobalShortcutName::toggleAnnotating), QString(key));
    const KeyCombination keys{8, carbon::commandKey | carbon::shiftKey};
    {
        Preferences preferences(path);
        preferences.setValue(key, StoredShortcut::recorded(keys).toStoredValue());
        preferences.sync();
    }
    {
        Preferences preferences(path);
        EXPECT_EQ(StoredShortcut::fromStoredValue(preferences.value(key)),
                  StoredShortcut::recorded(keys));
        preferences.setValue(key, StoredShortcut::cleared().toStoredValue());
        preferences.sync();
    }
    Preferences preferences(path);
    EXPECT_EQ(StoredShortcut::fromStoredValue(preferences.value(key)).state(),
              StoredShortcut::State::cleared);
}

TEST(KeyCodes, DefaultShortcutIsCtrlShiftAOnThisPlatform) {
    EXPECT_EQ(describe(defaultToggleAnnotatingShortcut), "Ctrl+Shift+A");
    // The default shortcut must map to a hot key with exactly control and shift set.
    const auto hotKey = GlobalShortcut::hotKeyFor(defaultToggleAnnotatingShortcut);
    ASSERT_TRUE(hotKey);
    EXPECT_EQ(hotKey->keysym, 0x61u);
    EXPECT_TRUE(hotKey->control && hotKey->shift);
    EXPECT_FALSE(hotKey->alt || hotKey->super);

    // Recorder input (Qt) and stored codes agree both ways.
    const auto entry = keyForQtKey(Qt::Key_F5);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->carbonKeyCode, 96);
    // Qt's Control maps to the command bit and Meta to the control bit, and the reverse conversion
    // maps them back.
    EXPECT_EQ(carbonModifiersFromQt(Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier),
              carbon::commandKey | carbon::controlKey | carbon::optionKey);
    EXPECT_EQ(qtModifiersFromCarbon(carbon::shiftKey | carbon::controlKey),
              Qt::ShiftModifier | Qt::MetaModifier);
    // A combination with no hot key gives an empty result rather than a guess.
    EXPECT_FALSE(GlobalShortcut::hotKeyFor({200, 0}));
}
