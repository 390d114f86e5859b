#include "platform/wayland/layershellqt/LayerShellWindows.h"

#include "platform/LayerSurfaceHints.h"
#include "platform/WaylandWindowRole.h"
#include "platform/wayland/SurfaceCommit.h"

#include <LayerShellQt/Window>

#include <QDynamicPropertyChangeEvent>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QWindow>

#include <utility>

namespace markora::platform::wayland {
namespace {

using LayerWindow = LayerShellQt::Window;

bool fillsOutput(const QWindow& window) {
    return window.property(fillsOutputProperty).toBool();
}

} // namespace

LayerShellWindows::LayerShellWindows(QObject* parent)
    : QObject(parent) {}

bool LayerShellWindows::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::PlatformSurface:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::DynamicPropertyChange:
        break;
    default:
        return false;
    }
    if (!watched->isWindowType())
        return false;
    auto& window = *static_cast<QWindow*>(watched);
    switch (event->type()) {
    case QEvent::PlatformSurface:
        // As early as possible: LayerShellQt switches a window only before its surface gets
        // a role, and later versions warn about windows already marked visible, which a
        // window is by its show event.
        if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated &&
            waylandWindowRole(window) == WaylandWindowRole::layerSurface)
            LayerWindow::get(&window);
        break;
    case QEvent::Show:
        shown(window);
        break;
    case QEvent::Hide:
        forgetToplevel(&window);
        break;
    case QEvent::Move:
        if (m_floatingPanels.contains(&window)) {
            place(window);
            // LayerShellQt sends new margins without a commit.
            commitSurfaceState(window);
        }
        break;
    case QEvent::DynamicPropertyChange: {
        const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName();
        if ((name == takesKeyboardProperty || name == grabsKeyboardProperty) &&
            m_overlays.contains(&window))
            updateKeyboard(window);
        break;
    }
    default:
        break;
    }
    return false;
}

// The show event comes before Qt gives the window its surface's role: whatever is set here
// is what the layer surface is made with.
void LayerShellWindows::shown(QWindow& window) {
    switch (waylandWindowRole(window)) {
    case WaylandWindowRole::layerSurface:
        configureLayerSurface(window);
        break;
    case WaylandWindowRole::toplevel:
        m_openToplevels.insert(&window);
        connect(&window, &QObject::destroyed, this, &LayerShellWindows::forgetToplevel,
                Qt::UniqueConnection);
        updateOverlayKeyboards();
        break;
    case WaylandWindowRole::popup:
    case WaylandWindowRole::layerPopup:
    case WaylandWindowRole::hidden:
        break;
    }
}

void LayerShellWindows::configureLayerSurface(QWindow& window) {
    LayerWindow* layer = LayerWindow::get(&window);
    if (!layer)
        return;
    layer->setLayer(LayerWindow::LayerOverlay);
    layer->setScope(QStringLiteral("markora"));
    // The surface goes on the QWindow's own screen: LayerShellQt's default in every version
    // (6.6 deprecated the call that asked for it).
    // The compositor took the surface away (its output went): the window goes with it.
    layer->setCloseOnDismissed(true);
    m_overlays.removeAll(nullptr);
    m_floatingPanels.removeAll(nullptr);
    if (fillsOutput(window)) {
        layer->setAnchors(LayerWindow::Anchors(LayerWindow::AnchorTop) |
                          LayerWindow::AnchorBottom | LayerWindow::AnchorLeft |
                          LayerWindow::AnchorRight);
        // Other surfaces' exclusive zones (panels, docks) do not shrink the overlay.
        layer->setExclusiveZone(-1);
        layer->setMargins({});
        if (!m_overlays.contains(&window))
            m_overlays.append(&window);
        updateKeyboard(window);
    } else {
        layer->setAnchors(LayerWindow::Anchors(LayerWindow::AnchorTop) |
                          LayerWindow::AnchorLeft);
        layer->setExclusiveZone(0);
        layer->setKeyboardInteractivity(window.property(grabsKeyboardProperty).toBool()
                                            ? LayerWindow::KeyboardInteractivityExclusive
                                            : LayerWindow::KeyboardInteractivityNone);
        if (!m_floatingPanels.contains(&window))
            m_floatingPanels.append(&window);
        place(window);
    }
}

// A floating panel sits at its window's position within the output; its size follows the
// window through LayerShellQt.
void LayerShellWindows::place(QWindow& window) {
    LayerWindow* layer = LayerWindow::get(&window);
    const QScreen* screen = window.screen();
    const QPoint within = window.position() - (screen ? screen->geometry().topLeft() : QPoint());
    layer->setMargins(QMargins(within.x(), within.y(), 0, 0));
}

void LayerShellWindows::forgetToplevel(QObject* window) {
    if (m_openToplevels.remove(window))
        updateOverlayKeyboards();
}

void LayerShellWindows::updateOverlayKeyboards() {
    m_overlays.removeAll(nullptr);
    for (const QPointer<QWindow>& overlay : std::as_const(m_overlays))
        updateKeyboard(*overlay);
}

void LayerShellWindows::updateKeyboard(QWindow& overlay) {
    LayerWindow* layer = LayerWindow::get(&overlay);
    const auto wanted = [&] {
        switch (overlayKeyboard(overlay, !m_openToplevels.isEmpty())) {
        case OverlayKeyboard::held:
            return LayerWindow::KeyboardInteractivityExclusive;
        case OverlayKeyboard::onDemand:
            return LayerWindow::KeyboardInteractivityOnDemand;
        case OverlayKeyboard::none:
            break;
        }
        return LayerWindow::KeyboardInteractivityNone;
    }();
    if (layer->keyboardInteractivity() == wanted)
        return;
    layer->setKeyboardInteractivity(wanted);
    // LayerShellQt sends layer state without a commit.
    commitSurfaceState(overlay);
}

} // namespace markora::platform::wayland
