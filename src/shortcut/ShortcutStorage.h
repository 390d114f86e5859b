#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QVariant>

#include <optional>

namespace markora {

// A key combination in the stored encoding: a virtual key code of the ANSI layout and a
// modifier mask in which Command is 256, Shift 512, Option 2048 and Control 4096. On this
// platform Command is the Ctrl key, Option is Alt and Control is the Super key.
struct KeyCombination {
    int carbonKeyCode = 0;
    int carbonModifiers = 0;

    bool operator==(const KeyCombination&) const = default;
};

namespace carbon {
inline constexpr int commandKey = 256;
inline constexpr int shiftKey = 512;
inline constexpr int optionKey = 2048;
inline constexpr int controlKey = 4096;
inline constexpr int knownModifiers = commandKey | shiftKey | optionKey | controlKey;
inline constexpr int keyCodeA = 0;
} // namespace carbon

// The named system-wide shortcut that switches annotating.
struct GlobalShortcutName {
    static constexpr QLatin1StringView toggleAnnotating{"toggleAnnotating"};
};

// Ctrl+Shift+A.
inline constexpr KeyCombination defaultToggleAnnotatingShortcut{
    carbon::keyCodeA, carbon::commandKey | carbon::shiftKey};

// What is stored under a shortcut's preference key.
class StoredShortcut {
public:
    enum class State {
        notRecorded, // nothing usable stored: the default applies
        cleared,     // the user cleared it: no shortcut at all
        recorded,
    };

    static StoredShortcut notRecorded() { return StoredShortcut(State::notRecorded, {}); }
    static StoredShortcut cleared() { return StoredShortcut(State::cleared, {}); }
    static StoredShortcut recorded(KeyCombination keys) {
        return StoredShortcut(State::recorded, keys);
    }

    // Reads a stored value; anything malformed reads as not recorded.
    static StoredShortcut fromStoredValue(const QVariant& stored);
    // The value to store: JSON text for a recording, the Boolean false for a cleared
    // shortcut, and an invalid variant (remove the key) when nothing is recorded.
    QVariant toStoredValue() const;

    State state() const { return m_state; }
    // The combination in force, given the name's default.
    std::optional<KeyCombination> effective(std::optional<KeyCombination> defaultKeys) const;

    bool operator==(const StoredShortcut&) const = default;

private:
    StoredShortcut(State state, KeyCombination keys)
        : m_state(state)
        , m_keys(keys) {}

    State m_state;
    KeyCombination m_keys;
};

// The preference key under which a named shortcut is stored.
QString shortcutPreferenceKey(QLatin1StringView name);

} // namespace markora
