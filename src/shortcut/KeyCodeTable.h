#pragma once

#include "shortcut/ShortcutStorage.h"

#include <QtGlobal>

#include <optional>

namespace markora {

// Translation between the stored virtual key codes (ANSI layout) and what this platform
// speaks: X keysyms for grabbing, Qt keys for the recorder control.
struct KeyCodeEntry {
    int carbonKeyCode;
    quint32 keysym;
    int qtKey;
};

std::optional<KeyCodeEntry> keyForCarbonCode(int carbonKeyCode);
std::optional<KeyCodeEntry> keyForQtKey(int qtKey);

// Modifier masks between the stored encoding and Qt's.
int carbonModifiersFromQt(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers qtModifiersFromCarbon(int carbonModifiers);

// A readable form such as "Ctrl+Shift+A", for messages.
QString describe(const KeyCombination& keys);

} // namespace markora
