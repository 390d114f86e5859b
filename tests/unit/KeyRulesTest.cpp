/*
 * Tests keyDownAction and keyUpAction, which map a KeyDescription to what the canvas does with the
 * key. The mapping also reads a KeyContext holding the tool, whether an editor is open, and a
 * callback for the Space preference. The helpers build a described key, a letter with its code and
 * character, and a context whose callback returns a fixed answer. The cases cover the cursor tool
 * swallowing keys, plain single-letter tool keys, Space handling, command shortcuts and Escape.
 */
#include "canvas/KeyRules.h"

#include <gtest/gtest.h>

using namespace markora;
using Kind = KeyAction::Kind;

namespace {

// Describes a key by its Qt code, the text it types and the modifiers; autoRepeat and capsLock
// keep their defaults unless a test sets them.
KeyDescription key(int code, QString characters = {}, Qt::KeyboardModifiers modifiers = {}) {
    KeyDescription k;
    k.key = code;
    k.characters = std::move(characters);
    k.modifiers = modifiers;
    return k;
}

// Qt::Key_A to Qt::Key_Z are consecutive codes, so 'p' gives Qt::Key_A plus 15. The character
// stays lowercase, as typed without Shift.
KeyDescription letter(char c, Qt::KeyboardModifiers modifiers = {}) {
    return key(Qt::Key_A + (c - 'a'), QString(QChar(c)), modifiers);
}

// Defaults to the pen, no editor and the Space preference on. The callback captures pan by value,
// so it gives the same answer on every call.
KeyContext context(Tool tool = Tool::pen, bool editor = false, bool pan = true) {
    return {tool, editor, [pan] { return pan; }};
}

} // namespace

// Without an editor, every key under the cursor tool is consumed, including Escape, Space and
// Ctrl+Z.
TEST(KeyRules, TheCursorToolSwallowsEveryKeyWithoutAnEditor) {
    for (const KeyDescription& k : {letter('p'), key(Qt::Key_Escape),
                                    letter('z', Qt::ControlModifier), key(Qt::Key_Space, " ")})
        EXPECT_EQ(keyDownAction(k, context(Tool::cursor)), KeyAction{Kind::consume});
    // With an editor open the cursor rule does not apply.
    EXPECT_EQ(keyDownAction(letter('z', Qt::ControlModifier), context(Tool::cursor, true)),
              KeyAction{Kind::undo});
}

// Each plain mapping must turn into passOn with Caps Lock, with any single modifier, or with an
// editor open. x has no mapping, so it passes on even when plain.
TEST(KeyRules, SingleKeysActOnlyWhenPlainAndWithoutEditor) {
    struct Case {
        KeyDescription key;
        KeyAction expected;
    };
    const Case plain[] = {
        {key(Qt::Key_Space, " "), {Kind::postSpaceHeld}},
        {key(Qt::Key_Tab), {Kind::toggleToolbar}},
        {key(Qt::Key_Backspace), {Kind::clearAll}},
        {key(Qt::Key_Delete), {Kind::clearAll}},
        {letter('v'), {Kind::selectTool, Tool::cursor}},
        {letter('p'), {Kind::selectTool, Tool::pen}},
        {letter('h'), {Kind::selectTool, Tool::highlighter}},
        {letter('a'), {Kind::selectTool, Tool::arrow}},
        {letter('l'), {Kind::selectTool, Tool::line}},
        {letter('r'), {Kind::selectTool, Tool::rectangle}},
        {letter('o'), {Kind::selectTool, Tool::ellipse}},
        {letter('t'), {Kind::selectTool, Tool::text}},
        {letter('e'), {Kind::selectTool, Tool::eraser}},
        {letter('k'), {Kind::selectTool, Tool::laser}},
        {letter('n'), {Kind::selectTool, Tool::counter}},
        {letter('x'), {Kind::passOn}},
    };
    for (const Case& c : plain) {
        EXPECT_EQ(keyDownAction(c.key, context()), c.expected) << c.key.key;
        KeyDescription caps = c.key;
        caps.capsLock = true;
        EXPECT_EQ(keyDownAction(caps, context()), KeyAction{Kind::passOn}) << "caps " << c.key.key;
        // KeypadModifier counts here too, so a key reported from the keypad never triggers a
        // single-key action.
        for (auto modifier : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier,
                              Qt::MetaModifier, Qt::KeypadModifier}) {
            KeyDescription modified = c.key;
            modified.modifiers = modifier;
            EXPECT_EQ(keyDownAction(modified, context()), KeyAction{Kind::passOn})
                << c.key.key << " with " << modifier;
        }
        EXPECT_EQ(keyDownAction(c.key, context(Tool::pen, true)), KeyAction{Kind::passOn})
            << "editor " << c.key.key;
    }
}

// An auto-repeated Space is consumed. With the preference off, a first Space press passes on. A
// tool letter never calls the callback, so reads ends at 1.
TEST(KeyRules, SpaceRepeatsAreSwallowedAndThePreferenceIsReadPerPress) {
    KeyDescription space = key(Qt::Key_Space, " ");
    space.autoRepeat = true;
    EXPECT_EQ(keyDownAction(space, context()), KeyAction{Kind::consume});

    int reads = 0;
    const KeyContext off{Tool::pen, false, [&reads] {
                             ++reads;
                             return false;
                         }};
    EXPECT_EQ(keyDownAction(key(Qt::Key_Space, " "), off), KeyAction{Kind::passOn});
    EXPECT_EQ(keyDownAction(letter('p'), off), (KeyAction{Kind::selectTool, Tool::pen}));
    EXPECT_EQ(reads, 1);
}

// Ctrl+Z undoes, and adding Alt still undoes. Ctrl+Shift+Z redoes even with a text editor open,
// unlike the captures. Ctrl+X has no mapping.
TEST(KeyRules, CommandShortcuts) {
    EXPECT_EQ(keyDownAction(letter('c', Qt::ControlModifier), context()),
              KeyAction{Kind::captureCopy});
    EXPECT_EQ(keyDownAction(letter('s', Qt::ControlModifier), context()),
              KeyAction{Kind::captureSave});
    // Only Command may be held for the captures, and not with an editor open.
    EXPECT_EQ(keyDownAction(letter('c', Qt::ControlModifier | Qt::ShiftModifier), context()),
              KeyAction{Kind::passOn});
    EXPECT_EQ(keyDownAction(letter('s', Qt::ControlModifier), context(Tool::pen, true)),
              KeyAction{Kind::passOn});
    KeyDescription capsCopy = letter('c', Qt::ControlModifier);
    capsCopy.capsLock = true;
    EXPECT_EQ(keyDownAction(capsCopy, context()), KeyAction{Kind::passOn});

    EXPECT_EQ(keyDownAction(letter('z', Qt::ControlModifier), context()), KeyAction{Kind::undo});
    KeyDescription redo = letter('z', Qt::ControlModifier | Qt::ShiftModifier);
    // The redo key reports an uppercase character, as Shift would produce it.
    redo.characters = QStringLiteral("Z");
    EXPECT_EQ(keyDownAction(redo, context()), KeyAction{Kind::redo});
    EXPECT_EQ(keyDownAction(redo, context(Tool::text, true)), KeyAction{Kind::redo});
    EXPECT_EQ(keyDownAction(letter('z', Qt::ControlModifier | Qt::AltModifier), context()),
              KeyAction{Kind::undo});
    EXPECT_EQ(keyDownAction(letter('x', Qt::ControlModifier), context()), KeyAction{Kind::passOn});
}

// With a drawing tool Escape cancels the current operation; under the cursor tool it is swallowed
// like every other key.
TEST(KeyRules, EscapeCancelsWithADrawingTool) {
    EXPECT_EQ(keyDownAction(key(Qt::Key_Escape), context()), KeyAction{Kind::cancelOperation});
    EXPECT_EQ(keyDownAction(key(Qt::Key_Escape), context(Tool::cursor)), KeyAction{Kind::consume});
}

// The release of Space is reported even with Shift and Caps Lock held. With an editor open it
// passes on, an auto-repeated release is consumed, and any other key passes on.
TEST(KeyRules, SpaceReleaseIsReportedOnceWithoutAnEditor) {
    KeyDescription space = key(Qt::Key_Space, " ", Qt::ShiftModifier);
    space.capsLock = true;
    EXPECT_EQ(keyUpAction(space, false), KeyUpAction::postSpaceReleased);
    EXPECT_EQ(keyUpAction(space, true), KeyUpAction::passOn);
    space.autoRepeat = true;
    EXPECT_EQ(keyUpAction(space, false), KeyUpAction::consume);
    EXPECT_EQ(keyUpAction(letter('p'), false), KeyUpAction::passOn);
}
