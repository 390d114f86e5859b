/*
 * Reads how an overlay panel should take the keyboard from its window's dynamic properties.
 */
#include "platform/LayerSurfaceHints.h"

#include <QVariant>
#include <QWindow>

namespace markora::platform {

OverlayKeyboard overlayKeyboard(const QWindow& window, bool ownWindowOpen) {
    const QVariant wish = window.property(takesKeyboardProperty);
    // A missing takes-keyboard property counts as accepting: only a property set to false, or an
    // open window of ours, gives none.
    if (ownWindowOpen || (wish.isValid() && !wish.toBool()))
        return OverlayKeyboard::none;
    return window.property(grabsKeyboardProperty).toBool() ? OverlayKeyboard::held
                                                           : OverlayKeyboard::onDemand;
}

} // namespace markora::platform
