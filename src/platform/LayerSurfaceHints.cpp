#include "platform/LayerSurfaceHints.h"

#include <QVariant>
#include <QWindow>

namespace markora::platform {

bool overlayTakesKeyboard(const QWindow& window, bool ownWindowOpen) {
    const QVariant wish = window.property(takesKeyboardProperty);
    return (!wish.isValid() || wish.toBool()) && !ownWindowOpen;
}

} // namespace markora::platform
