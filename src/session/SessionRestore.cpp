/*
 * Joins the overlay to the keeper. The canvas callback is set before the saved marks are loaded.
 * Then each time the overlay builds canvases, the keeper gets every canvas with the key of the
 * screen it was built on.
 */
#include "session/SessionRestore.h"

#include "overlay/OverlayPanel.h"
#include "overlay/OverlayWindowController.h"
#include "session/SessionKeeper.h"

#include <QGuiApplication>
#include <QScreen>

namespace markora {
namespace {

DisplayKey keyOf(const QScreen& screen) {
    return DisplayKey{screen.name(), screen.geometry()};
}

} // namespace

bool restoreSavedSession(SessionKeeper& keeper, OverlayWindowController& overlay) {
    overlay.onCanvasesBuilt = [&keeper, &overlay] {
        std::vector<SessionKeeper::DisplayCanvas> canvases;
        // Panels and canvases share an index. A panel with no built screen is skipped, and the
        // keeper treats its display as gone.
        for (std::size_t i = 0; i < overlay.panels().size(); ++i)
            if (const QScreen* screen = overlay.panels()[i]->builtScreen())
                canvases.push_back({keyOf(*screen), overlay.canvases()[i]});
        keeper.canvasesBuilt(canvases);
    };
    std::vector<DisplayKey> displays;
    for (const QScreen* screen : QGuiApplication::screens())
        displays.push_back(keyOf(*screen));
    return keeper.loadSaved(displays);
}

} // namespace markora
