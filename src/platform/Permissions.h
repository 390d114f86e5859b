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
};

std::unique_ptr<Permissions> createX11Permissions();

} // namespace markora::platform
