/*
 * Turns one set of inputs into the pointer and keyboard decision with no stored state: the same
 * inputs always give the same decision.
 */
#include "overlay/InteractionPolicy.h"

namespace markora {
namespace {

// Checks run in order: an open caption beats the cursor tool, which beats the trust check.
// Example: pen, trusted flag false, Space held, routedByInputRegion false gives wholePanel.
PointerCapture decideCapture(const InteractionInputs& in) {
    if (in.captionOpen)
        return PointerCapture::wholePanel;
    if (in.tool == Tool::cursor)
        return PointerCapture::none;
    if (!in.trusted)
        return in.spaceHeld && in.routedByInputRegion ? PointerCapture::none
                                                      : PointerCapture::wholePanel;
    return in.spaceHeld ? PointerCapture::none : PointerCapture::throughTap;
}

FocusAction decideFocus(const InteractionInputs& in) {
    // Nothing changes focus while suspended, inactive or without panels, even with a caption open.
    if (in.wasSuspended || !in.isActive || !in.hasPanels)
        return FocusAction::none;
    if (in.captionOpen)
        return FocusAction::focusCaption;
    if (in.tool != Tool::cursor && !in.spaceHeld)
        return in.overlayIsKey ? FocusAction::none : FocusAction::focusFirstCanvas;
    // Reached with the cursor tool or Space held: the keyboard passes on only if the overlay has
    // it.
    return in.overlayIsKey ? FocusAction::activateAppUnderPointer : FocusAction::none;
}

} // namespace

InteractionDecision decideInteraction(const InteractionInputs& inputs) {
    const bool takeKeyboard =
        inputs.isActive && inputs.hasPanels && (inputs.captionOpen || inputs.tool != Tool::cursor);
    // Holding the keyboard requires taking it, so holdKeyboard never is true alone.
    const bool holdKeyboard = takeKeyboard && inputs.spaceHeld && inputs.routedByInputRegion;
    return {decideCapture(inputs), decideFocus(inputs), takeKeyboard, holdKeyboard};
}

} // namespace markora
