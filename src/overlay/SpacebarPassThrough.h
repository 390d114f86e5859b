#pragma once

#include "platform/ForeignWindows.h"

#include <QPoint>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace markora {

namespace platform {
class DisplayProbes;
class SyntheticKeys;
} // namespace platform

inline constexpr std::uint32_t spaceKeysym = 0x20;

// A key as the space-bar monitors see it.
struct SpaceKeyPress {
    bool isSpace = false;
    bool isRepeat = false;
    bool hasModifiers = false; // Shift, Control, Alt, Super, Caps Lock or keypad
};

// A plain, first press of Space starts the pass-through when the preference allows it and
// none is in progress.
bool startsPassThrough(const SpaceKeyPress& key, bool panEnabled, bool spaceHeld);

// Holding Space hands the pointer to the application under it: that application gets the
// keyboard (and a Space press of its own when the press was seen by us), the overlay lets
// presses through, and releasing Space gives everything back.
class SpacebarPassThrough {
public:
    struct Hooks {
        std::function<QPoint()> pointerPosition; // Qt's global coordinates
        std::function<void()> activateSelf;      // give the keyboard back to the overlay
        std::function<void()> refreshInteraction;
        std::function<void()> showAccessibilityHint; // called when the keys cannot be sent
    };

    SpacebarPassThrough(platform::ForeignWindows& windows, platform::SyntheticKeys& keys,
                        platform::DisplayProbes& probes, Hooks hooks);

    // "MK.overlaySpaceHeldChanged": "held" (missing or not a Boolean: false) and "synth"
    // (missing or not a Boolean: true).
    void spaceHeldChanged(const QVariantMap& userInfo, bool isActive);
    // A window lost the keyboard; clears a held state whose release we would never see.
    void windowResignedKey(bool wasOverlayPanel);
    // Annotating switched off: release the target's Space and give the focus back.
    void endForDeactivation();

    bool spaceHeld() const { return m_spaceHeld; }
    const std::optional<platform::ForeignWindow>& panTarget() const { return m_panTarget; }
    bool panInitiatedLocally() const { return m_panInitiatedLocally; }

private:
    void beginPan(bool synth);
    void endPan();
    void releaseTarget();

    platform::ForeignWindows& m_windows;
    platform::SyntheticKeys& m_keys;
    platform::DisplayProbes& m_probes;
    Hooks m_hooks;
    bool m_spaceHeld = false;
    std::optional<platform::ForeignWindow> m_panTarget;
    bool m_panInitiatedLocally = false;
    // Alive from a pass-through's start to its end; a key-down still waiting for the
    // target to take the keyboard is sent only while it lives.
    std::shared_ptr<int> m_pan;
};

} // namespace markora
