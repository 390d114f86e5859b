/*
 * Chooses the Wayland role of each of our windows from the role it is marked with. Layer surfaces
 * are made here on zwlr_layer_shell_v1, while toplevels and their popups come from Qt's xdg-shell
 * integration, created in initialize. Popups of layer surfaces become LayerPopups on a separate
 * xdg_wm_base binding. Open toplevels are counted through the destruction of their shell surfaces,
 * and every change of that count makes each live layer surface work out its keyboard interactivity
 * again.
 */
#include "platform/wayland/shell/LayerShellIntegration.h"

#include "platform/WaylandWindowRole.h"
#include "platform/wayland/shell/LayerPopup.h"
#include "platform/wayland/shell/LayerSurface.h"

#include <QWindow>
#include <qpa/qplatformwindow.h>

namespace QtWaylandClient {
class QWaylandDisplay;
// Exported by QtWaylandClient; its private header would bring in the whole display class.
class Q_WAYLANDCLIENT_EXPORT QWaylandShellIntegrationFactory {
public:
    static QWaylandShellIntegration* create(const QString& name, QWaylandDisplay* display,
                                            const QStringList& args = QStringList());
};
} // namespace QtWaylandClient

namespace markora::platform::wayland {

// Version 4 brings on-demand keyboard interactivity.
LayerShellIntegration::LayerShellIntegration()
    : QWaylandShellIntegrationTemplate<LayerShellIntegration>(4) {}

// The layer shell is destroyed only if it was bound.
LayerShellIntegration::~LayerShellIntegration() {
    if (object())
        zwlr_layer_shell_v1_destroy(object());
}

bool LayerShellIntegration::initialize(QtWaylandClient::QWaylandDisplay* display) {
    // When the base cannot bind the layer shell, nothing else is set up and Qt gets false.
    if (!QWaylandShellIntegrationTemplate<LayerShellIntegration>::initialize(display))
        return false;
    // Qt's xdg-shell integration is built by name on the same display; a null result leaves
    // toplevels and their popups without a role.
    m_xdgShell.reset(QtWaylandClient::QWaylandShellIntegrationFactory::create(
        QStringLiteral("xdg-shell"), display));
    // The wm_base binding is made either way; layer popups use it only while it is active.
    m_wmBase = std::make_unique<XdgWmBase>();
    if (!m_xdgShell)
        qWarning("markora: Qt's xdg-shell integration is missing: settings and dialogs "
                 "will not show");
    return true;
}

QtWaylandClient::QWaylandShellSurface* LayerShellIntegration::createShellSurface(
    QtWaylandClient::QWaylandWindow* window) {
    // The base class is the public way from Qt's window object to the QWindow.
    QtWaylandClient::QWaylandShellSurface probe(window);
    switch (waylandWindowRole(*probe.platformWindow()->window())) {
    case WaylandWindowRole::layerSurface: {
        // The callback reads the count afresh on each call, so a panel made while a toplevel is
        // open starts without the keyboard.
        auto* surface = new LayerSurface(*this, window, [this] { return m_openToplevels > 0; });
        // Entries of deleted layer surfaces have turned null; they are pruned before each append
        // so the list does not grow with closed panels.
        m_layerSurfaces.removeAll(nullptr);
        m_layerSurfaces.append(surface);
        return surface;
    }
    case WaylandWindowRole::toplevel: {
        QtWaylandClient::QWaylandShellSurface* surface =
            m_xdgShell ? m_xdgShell->createShellSurface(window) : nullptr;
        if (surface) {
            // Qt deletes the shell surface when the window hides.
            ++m_openToplevels;
            // Each toplevel surface adds one and its destruction takes it away: with settings and
            // a dialog open the count is 2, and panels get the keyboard back only at 0.
            QObject::connect(surface, &QObject::destroyed, [this] {
                --m_openToplevels;
                updateOverlayKeyboards();
            });
            // Panels give up the keyboard as soon as a toplevel appears.
            updateOverlayKeyboards();
        }
        return surface;
    }
    case WaylandWindowRole::popup:
        return m_xdgShell ? m_xdgShell->createShellSurface(window) : nullptr;
    case WaylandWindowRole::layerPopup:
        // A layer popup needs its transient parent to be one of our live layer surfaces and a
        // bound wm_base; otherwise it falls through and gets no role.
        if (LayerSurface* parent = layerSurfaceOf(probe.platformWindow()->window()->transientParent());
            parent && m_wmBase && m_wmBase->isActive())
            return new LayerPopup(*m_wmBase, *parent, window);
        break;
    case WaylandWindowRole::hidden:
        break;
    }
    return nullptr;
}

LayerSurface* LayerShellIntegration::layerSurfaceOf(const QWindow* window) const {
    // Linear search; entries of deleted surfaces are skipped.
    for (const QPointer<LayerSurface>& surface : m_layerSurfaces)
        if (surface && surface->platformWindow()->window() == window)
            return surface;
    return nullptr;
}

void LayerShellIntegration::updateOverlayKeyboards() {
    for (const QPointer<LayerSurface>& surface : m_layerSurfaces)
        if (surface)
            surface->updateKeyboard();
}

void* LayerShellIntegration::nativeResourceForWindow(const QByteArray& resource,
                                                     QWindow* window) {
    // Without Qt's xdg-shell every native resource of a window comes back null.
    return m_xdgShell ? m_xdgShell->nativeResourceForWindow(resource, window) : nullptr;
}

} // namespace markora::platform::wayland
