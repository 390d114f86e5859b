/*
 * Translates stored virtual key codes to the X keysym used for grabbing and the Qt key used by the
 * recorder, through one fixed table searched in order. It also converts modifier masks in both
 * directions. The two modifier functions are inverses over the four flags they know: Qt Control
 * with commandKey, Shift with shiftKey, Alt with optionKey and Meta with controlKey. describe
 * combines a table lookup with that conversion to build readable text for messages.
 */
#include "shortcut/KeyCodeTable.h"

#include <QKeySequence>

#include <array>

namespace markora {
namespace {

// Virtual key codes of the ANSI layout with the X keysym and Qt key of the same key.
constexpr KeyCodeEntry table[] = {
    {0, 0x61, Qt::Key_A},
    {1, 0x73, Qt::Key_S},
    {2, 0x64, Qt::Key_D},
    {3, 0x66, Qt::Key_F},
    {4, 0x68, Qt::Key_H},
    {5, 0x67, Qt::Key_G},
    {6, 0x7a, Qt::Key_Z},
    {7, 0x78, Qt::Key_X},
    {8, 0x63, Qt::Key_C},
    {9, 0x76, Qt::Key_V},
    {11, 0x62, Qt::Key_B},
    {12, 0x71, Qt::Key_Q},
    {13, 0x77, Qt::Key_W},
    {14, 0x65, Qt::Key_E},
    {15, 0x72, Qt::Key_R},
    {16, 0x79, Qt::Key_Y},
    {17, 0x74, Qt::Key_T},
    {18, 0x31, Qt::Key_1},
    {19, 0x32, Qt::Key_2},
    {20, 0x33, Qt::Key_3},
    {21, 0x34, Qt::Key_4},
    {22, 0x36, Qt::Key_6},
    {23, 0x35, Qt::Key_5},
    {24, 0x3d, Qt::Key_Equal},
    {25, 0x39, Qt::Key_9},
    {26, 0x37, Qt::Key_7},
    {27, 0x2d, Qt::Key_Minus},
    {28, 0x38, Qt::Key_8},
    {29, 0x30, Qt::Key_0},
    {30, 0x5d, Qt::Key_BracketRight},
    {31, 0x6f, Qt::Key_O},
    {32, 0x75, Qt::Key_U},
    {33, 0x5b, Qt::Key_BracketLeft},
    {34, 0x69, Qt::Key_I},
    {35, 0x70, Qt::Key_P},
    {36, 0xff0d, Qt::Key_Return},
    {37, 0x6c, Qt::Key_L},
    {38, 0x6a, Qt::Key_J},
    {39, 0x27, Qt::Key_Apostrophe},
    {40, 0x6b, Qt::Key_K},
    {41, 0x3b, Qt::Key_Semicolon},
    {42, 0x5c, Qt::Key_Backslash},
    {43, 0x2c, Qt::Key_Comma},
    {44, 0x2f, Qt::Key_Slash},
    {45, 0x6e, Qt::Key_N},
    {46, 0x6d, Qt::Key_M},
    {47, 0x2e, Qt::Key_Period},
    {48, 0xff09, Qt::Key_Tab},
    {49, 0x20, Qt::Key_Space},
    {50, 0x60, Qt::Key_QuoteLeft},
    {51, 0xff08, Qt::Key_Backspace},
    {53, 0xff1b, Qt::Key_Escape},
    {96, 0xffc2, Qt::Key_F5},
    {97, 0xffc3, Qt::Key_F6},
    {98, 0xffc4, Qt::Key_F7},
    {99, 0xffc0, Qt::Key_F3},
    {100, 0xffc5, Qt::Key_F8},
    {101, 0xffc6, Qt::Key_F9},
    {103, 0xffc8, Qt::Key_F11},
    {105, 0xffca, Qt::Key_F13},
    {107, 0xffcb, Qt::Key_F14},
    {109, 0xffc7, Qt::Key_F10},
    {111, 0xffc9, Qt::Key_F12},
    {113, 0xffcc, Qt::Key_F15},
    {115, 0xff50, Qt::Key_Home},
    {116, 0xff55, Qt::Key_PageUp},
    {117, 0xffff, Qt::Key_Delete},
    {118, 0xffc1, Qt::Key_F4},
    {119, 0xff57, Qt::Key_End},
    {120, 0xffbf, Qt::Key_F2},
    {121, 0xff56, Qt::Key_PageDown},
    {122, 0xffbe, Qt::Key_F1},
    {123, 0xff51, Qt::Key_Left},
    {124, 0xff53, Qt::Key_Right},
    {125, 0xff54, Qt::Key_Down},
    {126, 0xff52, Qt::Key_Up},
};

} // namespace

// Linear scan that returns the first row whose code matches. A code with no row gives none, which
// GlobalShortcut treats as an unsupported key or an empty shortcut.
std::optional<KeyCodeEntry> keyForCarbonCode(int carbonKeyCode) {
    for (const auto& entry : table) {
        if (entry.carbonKeyCode == carbonKeyCode)
            return entry;
    }
    return std::nullopt;
}

// Reverse lookup by Qt key, again returning the first match. Any Qt key without a row, including
// the modifier keys themselves, gives none.
std::optional<KeyCodeEntry> keyForQtKey(int qtKey) {
    for (const auto& entry : table) {
        if (entry.qtKey == qtKey)
            return entry;
    }
    return std::nullopt;
}

// Only these four Qt flags are carried over; any other bit, such as KeypadModifier, is dropped.
// For example, Ctrl+Shift gives commandKey|shiftKey.
int carbonModifiersFromQt(Qt::KeyboardModifiers modifiers) {
    int mask = 0;
    if (modifiers & Qt::ControlModifier)
        mask |= carbon::commandKey;
    if (modifiers & Qt::ShiftModifier)
        mask |= carbon::shiftKey;
    if (modifiers & Qt::AltModifier)
        mask |= carbon::optionKey;
    if (modifiers & Qt::MetaModifier)
        mask |= carbon::controlKey;
    return mask;
}

// Bits outside the four known flags are ignored, so
// qtModifiersFromCarbon(carbonModifiersFromQt(m)) returns m restricted to Ctrl, Shift, Alt and
// Meta.
Qt::KeyboardModifiers qtModifiersFromCarbon(int carbonModifiers) {
    Qt::KeyboardModifiers modifiers;
    if (carbonModifiers & carbon::commandKey)
        modifiers |= Qt::ControlModifier;
    if (carbonModifiers & carbon::shiftKey)
        modifiers |= Qt::ShiftModifier;
    if (carbonModifiers & carbon::optionKey)
        modifiers |= Qt::AltModifier;
    if (carbonModifiers & carbon::controlKey)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

// A code with no table row still yields text, "key code N", so a conflict message never shows an
// empty name.
QString describe(const KeyCombination& keys) {
    const auto entry = keyForCarbonCode(keys.carbonKeyCode);
    if (!entry)
        return QStringLiteral("key code %1").arg(keys.carbonKeyCode);
    const QKeySequence sequence(
        QKeyCombination(qtModifiersFromCarbon(keys.carbonModifiers), Qt::Key(entry->qtKey)));
    // PortableText gives the same English spelling on every platform; for example, code 0 with
    // commandKey|shiftKey gives "Ctrl+Shift+A".
    return sequence.toString(QKeySequence::PortableText);
}

} // namespace markora
