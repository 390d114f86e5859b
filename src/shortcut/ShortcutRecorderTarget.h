#pragma once

#include <QKeyCombination>
#include <QString>

#include <optional>

namespace markora {

// What a shortcut recorder edits: one named system-wide shortcut.
class ShortcutRecorderTarget {
public:
    enum class Outcome {
        accepted,
        heldByAnotherClient, // refused: the previous shortcut stays in force
        unsupportedKey,      // refused: the key cannot be stored
    };

    virtual ~ShortcutRecorderTarget() = default;
    // The combination in force; none when the shortcut is off.
    virtual std::optional<QKeyCombination> currentShortcut() const = 0;
    // Stores the combination and puts it in force at once; none turns the shortcut off.
    virtual Outcome recordShortcut(std::optional<QKeyCombination> keys) = 0;
    // While recording, the shortcut in force rests, so that typing it is recorded rather
    // than acted on.
    virtual void setRecording(bool recording) = 0;
    // Where no application can listen for a global shortcut: how to bind one in the
    // desktop's own settings, shown instead of a recorder. Empty where recording works.
    virtual QString desktopBindingAdvice() const { return {}; }
};

} // namespace markora
