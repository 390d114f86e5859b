#pragma once

#include "model/Tool.h"

#include <QString>
#include <Qt>

#include <functional>
#include <optional>

namespace markora {

// A key press or release as the canvas's keyboard rules see it, independent of any event
// class. The Command key of the shortcuts is Ctrl here.
struct KeyDescription {
    int key = 0;        // a Qt::Key value; Backspace is "Delete", Delete is "Forward Delete"
    QString characters; // the key's characters without Ctrl, Alt or Super applied
    Qt::KeyboardModifiers modifiers; // Shift, Ctrl, Alt, Meta (Super), Keypad
    bool capsLock = false;
    bool autoRepeat = false;

    // No Shift, Ctrl, Alt, Super or keypad flag, and Caps Lock off.
    bool isPlain() const;
    // Ctrl and nothing else, Caps Lock off.
    bool isCommandOnly() const;
};

// What the canvas does with a key press, decided by `keyDownAction`.
struct KeyAction {
    enum class Kind {
        consume,         // swallow the key and do nothing
        postSpaceHeld,   // "MK.overlaySpaceHeldChanged", held and synth true
        toggleToolbar,   // "MK.toolbarToggleCollapse"
        selectTool,      // set the controller's tool to `tool`
        clearAll,        // remove every mark as one undo step
        captureCopy,     // "MK.captureCopyRequested"
        captureSave,     // "MK.captureSaveRequested"
        undo,            // undo the canvas's last step and redraw
        redo,            // redo and redraw
        cancelOperation, // Escape: the platform's cancel command
        passOn,          // not the canvas's key: let the parent handle it
    };
    Kind kind = Kind::passOn;
    Tool tool = Tool::cursor;

    bool operator==(const KeyAction&) const = default;
};

// The state of the canvas the rules look at.
struct KeyContext {
    Tool tool = Tool::cursor;
    bool captionEditorOpen = false;
    // Read only when a plain Space arrives, so the preference is fresh on every press.
    std::function<bool()> spacebarPanEnabled;
};

// The tool a single plain key selects ("v", "p", "h", "a", "l", "r", "o", "t", "e", "k", "n").
std::optional<Tool> toolForKey(const QString& characters);

// The canvas's key-press rules, tried in order; the first that matches decides.
KeyAction keyDownAction(const KeyDescription& key, const KeyContext& context);

// A Space release with no caption editor open always reports "held" false; anything else is
// passed on. With detectable auto-repeat (on for this application) a held key repeats as
// presses alone, which the canvas recognises by the key being down already; without it the
// server repeats a held key as release and press pairs, which Qt marks as repeats: those
// releases are swallowed, so that a held Space is reported released once, when it really is.
enum class KeyUpAction { postSpaceReleased, consume, passOn };
KeyUpAction keyUpAction(const KeyDescription& key, bool captionEditorOpen);

} // namespace markora
