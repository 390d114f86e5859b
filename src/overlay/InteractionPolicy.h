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
};

struct InteractionDecision {
    PointerCapture capture = PointerCapture::none;
    FocusAction focus = FocusAction::none;
    bool operator==(const InteractionDecision&) const = default;
};

// With trust, the tap picks out the presses meant for drawing and the panels take none;
// without it the panels take the mouse whenever a drawing tool is selected. An open caption
// always makes the panels take the mouse.
InteractionDecision decideInteraction(const InteractionInputs& inputs);

} // namespace markora
