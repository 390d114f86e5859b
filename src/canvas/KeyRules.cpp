/*
 * Maps key descriptions to the canvas's keyboard actions as pure functions of the key and a
 * context snapshot, without touching the canvas itself. keyDownAction tests its rules in a fixed
 * order and returns the first match, so an earlier rule shadows later ones. keyUpAction only tells
 * a space release apart from everything else.
 */
#include "canvas/KeyRules.h"

#include <utility>

namespace markora {

namespace {
// Only these modifiers make a key not plain; any other modifier bit is ignored.
constexpr Qt::KeyboardModifiers relevantModifiers = Qt::ShiftModifier | Qt::ControlModifier |
                                                    Qt::AltModifier | Qt::MetaModifier |
                                                    Qt::KeypadModifier;
} // namespace

bool KeyDescription::isPlain() const {
    return !(modifiers & relevantModifiers) && !capsLock;
}

bool KeyDescription::isCommandOnly() const {
    return (modifiers & relevantModifiers) == Qt::ControlModifier && !capsLock;
}

std::optional<Tool> toolForKey(const QString& characters) {
    static constexpr std::pair<char16_t, Tool> toolKeys[] = {
        {u'v', Tool::cursor},  {u'p', Tool::pen},     {u'h', Tool::highlighter},
        {u'a', Tool::arrow},   {u'l', Tool::line},    {u'r', Tool::rectangle},
        {u'o', Tool::ellipse}, {u't', Tool::text},    {u'e', Tool::eraser},
        {u'k', Tool::laser},   {u'n', Tool::counter},
    };
    if (characters.size() != 1)
        return std::nullopt;
    // Case-blind, so "P" and "p" both map to the pen.
    const char16_t key = characters.at(0).toLower().unicode();
    for (const auto& [character, tool] : toolKeys) {
        if (character == key)
            return tool;
    }
    return std::nullopt;
}

KeyAction keyDownAction(const KeyDescription& key, const KeyContext& context) {
    using Kind = KeyAction::Kind;
    const bool editor = context.captionEditorOpen;
    const bool plain = key.isPlain();

    // With the cursor tool and no editor every key is swallowed, and none of the rules below
    // apply.
    if (context.tool == Tool::cursor && !editor)
        return {Kind::consume};
    // The preference source is called only when one is set; a repeat of a held space is swallowed,
    // so only the first press yields postSpaceHeld.
    if (key.key == Qt::Key_Space && plain && !editor && context.spacebarPanEnabled &&
        context.spacebarPanEnabled())
        return {key.autoRepeat ? Kind::consume : Kind::postSpaceHeld};
    if (key.key == Qt::Key_Tab && !editor && plain)
        return {Kind::toggleToolbar};
    if (!editor && plain) {
        if (const auto tool = toolForKey(key.characters))
            return {Kind::selectTool, *tool};
    }
    // Backspace or Delete with no modifier clears every mark, unless a caption is being typed.
    if ((key.key == Qt::Key_Backspace || key.key == Qt::Key_Delete) && !editor && plain)
        return {Kind::clearAll};

    const QString character = key.characters.toLower();
    // Copy and save need Control alone, so Ctrl+Shift+C falls through and passes on.
    if (key.isCommandOnly() && !editor) {
        if (character == QLatin1String("c"))
            return {Kind::captureCopy};
        if (character == QLatin1String("s"))
            return {Kind::captureSave};
    }
    // Shift turns the character upper-case, so compare it case-blind: Ctrl+Shift+Z is redo.
    if ((key.modifiers & Qt::ControlModifier) && character == QLatin1String("z"))
        return {(key.modifiers & Qt::ShiftModifier) ? Kind::redo : Kind::undo};
    // What the standard handling would do with the rest: Escape is the cancel command.
    if (key.key == Qt::Key_Escape)
        return {Kind::cancelOperation};
    // Anything unmatched goes to the parent, including all typing into an open editor apart from
    // Control+Z and Escape.
    return {Kind::passOn};
}

KeyUpAction keyUpAction(const KeyDescription& key, bool captionEditorOpen) {
    // A repeating space is swallowed; any other repeating key passes on.
    if (key.autoRepeat)
        return key.key == Qt::Key_Space ? KeyUpAction::consume : KeyUpAction::passOn;
    // A real space release with no editor open is reported whatever the modifiers or the pan
    // preference.
    if (key.key == Qt::Key_Space && !captionEditorOpen)
        return KeyUpAction::postSpaceReleased;
    return KeyUpAction::passOn;
}

} // namespace markora
