#pragma once

#include "model/Tool.h"


namespace markora {

// Where the overlay panels take presses.
enum class PointerCapture {
    none,       // every press reaches the window underneath
    throughTap, // none on the panels themselves: the tap picks out presses meant for drawing
    wholePanel, // every press on the panel
};

// Who gets the keyboard after a change.
enum class FocusAction {
    none,
    focusCaption,            // first panel key; an open caption keeps its text focus
    focusFirstCanvas,        // this application active, first panel key, its canvas focused
    activateAppUnderPointer, // hand the keyboard to the application under the pointer
};

struct InteractionInputs {
    bool captionOpen = false;
    Tool tool = Tool::cursor;
    bool trusted = false;
    bool spaceHeld = false;
    bool isActive = false;
    bool wasSuspended = false;
    bool hasPanels = false;
    bool overlayIsKey = false;
    // No tap: presses reach the panels only through their input regions (Wayland).
    bool routedByInputRegion = false;
};

struct InteractionDecision {
    PointerCapture capture = PointerCapture::none;
    FocusAction focus = FocusAction::none;
    // The panels accept the keyboard at all; where the compositor hands it out (Wayland),
    // not accepting it gives it back to the window that had it.
    bool panelsTakeKeyboard = false;
    // They keep it even when a press passes to another window, which the compositor would
    // otherwise give the keyboard to: while held Space lets presses through input regions, so
    // that the panels still hear its release.
    bool panelsHoldKeyboard = false;
    bool operator==(const InteractionDecision&) const = default;
};

// With trust, the tap picks out the presses meant for drawing and the panels take none;
// without it the panels take the mouse whenever a drawing tool is selected. An open caption
// always makes the panels take the mouse. Where input regions alone route presses, held
// Space empties them, and the panels hold on to the keyboard until it is released. The
// panels want the keyboard while annotating with anything but the cursor tool, and while a
// caption is open.
InteractionDecision decideInteraction(const InteractionInputs& inputs);

} // namespace markora
