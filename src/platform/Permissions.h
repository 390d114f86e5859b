#pragma once

#include <QString>

#include <memory>

namespace markora::platform {

// The two capabilities that unlock optional features. Drawing works without either.
// Both are read afresh on every call: they can change while Markora runs.
class Permissions {
public:
    virtual ~Permissions() = default;
    // Markora can hand input to the application underneath (Space pass-through, drawing
    // through the pointer grab).
    virtual bool hasAccessibility() = 0;
    // Why this desktop has no such permission to grant (its compositor routes input by the
    // overlay's input region); empty where it has one.
    virtual QString accessibilityNotNeededReason() { return {}; }
    // Captures show the screen behind the marks.
    virtual bool hasScreenRecording() = 0;
    // Asks the system for screen access where it has a prompt for it.
    virtual void requestScreenRecording() = 0;

    // What is missing and what the user can do about it; empty while granted.
    virtual QString accessibilityAdvice() = 0;
    virtual QString screenRecordingAdvice() = 0;
    // Said when the user asks for screen access that is already there; empty for the
    // general wording.
    virtual QString screenRecordingGrantedHint() { return {}; }
    // Whether a grant is used by the running process at once, so that no restart is due.
    virtual bool screenRecordingTakesEffectAtOnce() { return false; }
};

std::unique_ptr<Permissions> createX11Permissions();
// Nothing to grant for passing input through: the input regions do it. Screen access is
// reported missing until a Wayland way of capturing answers for it.
std::unique_ptr<Permissions> createWaylandPermissions();
// Through Xwayland: nothing to grant for passing input through (the input shapes do it, with
// the limits the reason says); screen access as on X11, until the portal answers for it.
std::unique_ptr<Permissions> createXwaylandPermissions();

class ScreenGrabber;
// Screen access as the grabber in use answers it where it has an answer of its own (the
// Wayland ways of capturing); everything else, and screen access otherwise, from `rest`.
std::unique_ptr<Permissions> withScreenAccessOf(ScreenGrabber& grabber,
                                                std::unique_ptr<Permissions> rest);

} // namespace markora::platform
