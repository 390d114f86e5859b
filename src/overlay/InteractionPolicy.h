#pragma once

#include "model/Tool.h"

#include <QRect>
#include <QRegion>

#include <vector>

namespace markora {

// Where the overlay panels take presses.
enum class PointerCapture {
    none,        // every press reaches the window underneath
    visibleArea, // presses meant for drawing: the screen's visible area, not our own windows
    wholePanel,  // every press on the panel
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

// With trust, presses are picked out for drawing exactly where the interception rule says
// "draw"; without it the panels take the mouse whenever a drawing tool is selected. An open
// caption always makes the panels take the mouse.
InteractionDecision decideInteraction(const InteractionInputs& inputs);

// The part of a panel (in its own coordinates) that takes presses meant for drawing: the
// screen's visible area without our own windows. Everything else is global.
QRegion interceptRegion(const QRect& panelGeometry, const QRegion& visibleArea,
                        const std::vector<QRect>& ownWindowFrames);

} // namespace markora
