#include "platform/DisplayProbes.h"
#include "platform/Permissions.h"
#include "platform/WindowInputRegion.h"
#include "platform/X11Connection.h"
#include "platform/X11XwaylandCommitGate.h"

#include <QHash>
#include <QObject>
#include <QWindow>

#include <cstdlib>
#include <memory>

namespace markora::platform {
namespace {

// X input shapes for Xwayland, their commits passed through a `CommitGate`. A pointer grab
// on the root window, the X11 way of taking presses, sees only presses that the compositor
// already gave to Xwayland and cannot replay one to a native window, so here the shape alone
// routes presses.
class XwaylandWindowInputRegion final : public WindowInputRegion {
public:
    void setInputRegion(QWindow& window, const QRegion& region) override {
        xcb_connection_t* connection = x11::connection();
        if (!connection)
            return;
        if (!m_gate)
            m_gate = std::make_unique<CommitGate>();
        // Qt may replace a window's native window; a new one starts out taking every press.
        const xcb_window_t id = x11::nativeWindow(window);
        const auto known = m_shapes.constFind(&window);
        if (known != m_shapes.constEnd() && known->window == id && known->region == region)
            return; // a re-map for nothing would flash the window
        if (known == m_shapes.constEnd())
            // Through a context of ours: a window that outlives this object forgets nothing.
            QObject::connect(&window, &QObject::destroyed, &m_context, [this, w = &window] {
                m_gate->forget(m_shapes.value(w).window);
                m_shapes.remove(w);
            });
        else if (known->window != id)
            m_gate->forget(known->window);
        m_shapes.insert(&window, {id, region});
        // Only a window that lets every press through is gated. One that takes some presses
        // commits freely, each commit widening it to all of it until its next shape: the
        // first buffer of a gated window would come after Mutter looked under the pointer
        // (below), so such a window would take no press until the pointer moved off what it
        // was over. Our panels' holes lie under our own floating windows, above them anyway.
        const bool gated = m_gate->isValid() && region.isEmpty();

        // Mutter looks again at what lies under the pointer only when a window is shown (or
        // something else moves), not when a shape changes: a changed shape is put on an
        // unmapped window, which is then mapped again.
        const bool remap = isMapped(connection, id);
        // An unmapped window loses the keyboard; given back at once, before Qt has noticed,
        // a held Space and typed keys stay with it. Mutter must not see the window it has
        // focused unmapped: it would give the keyboard to another window (the native one
        // underneath) and take no notice of ours taking it back. So the keyboard first goes
        // to PointerRoot, which Mutter counts as no window focused: the root window or None
        // would make it focus another window too.
        const bool focused = remap && hasFocus(connection, id);
        if (focused)
            xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT,
                                XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
        if (remap)
            xcb_unmap_window(connection, id);
        x11::setInputShape(connection, id, window.devicePixelRatio(), region);
        if (m_gate->isValid())
            m_gate->setGated(connection, id, gated);
        if (remap)
            xcb_map_window(connection, id);
        if (focused)
            xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
        // The gate works on a connection of its own: the answer proves all this is done.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        if (m_gate->isValid())
            m_gate->shapeChanged(id, gated, remap);
    }

private:
    static bool isMapped(xcb_connection_t* connection, xcb_window_t id) {
        auto* reply = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, id), nullptr);
        const bool mapped = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
        std::free(reply);
        return mapped;
    }

    static bool hasFocus(xcb_connection_t* connection, xcb_window_t id) {
        auto* reply =
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        const bool focused = reply && reply->focus == id;
        std::free(reply);
        return focused;
    }

    struct Shape {
        xcb_window_t window = XCB_NONE;
        QRegion region;
    };
    // The last shape set on each window.
    QHash<const QWindow*, Shape> m_shapes;
    std::unique_ptr<CommitGate> m_gate;
    QObject m_context;
};

// The X server's facts, but no tap: nothing Xwayland sees can be handed to a native window.
class XwaylandDisplayProbes final : public DisplayProbes {
public:
    explicit XwaylandDisplayProbes(std::unique_ptr<DisplayProbes> x11)
        : m_x11(std::move(x11)) {}
    bool hasCompositor() override { return m_x11->hasCompositor(); }
    bool isTrusted() override { return false; }
    bool routesPressesByInputRegion() override { return true; }

private:
    std::unique_ptr<DisplayProbes> m_x11;
};

class XwaylandPermissions final : public Permissions {
public:
    explicit XwaylandPermissions(std::unique_ptr<Permissions> x11)
        : m_x11(std::move(x11)) {}
    // Xwayland offers XTEST and XInput 2.2, but what they reach stays inside Xwayland: no
    // grant would let Markora hand input to the desktop's own windows. The input shape does
    // that, within the limits said here.
    bool hasAccessibility() override { return true; }
    QString accessibilityNotNeededReason() override {
        return QStringLiteral(
            "Not needed here: Markora runs through Xwayland and lets clicks and scrolls through "
            "to the app underneath with the cursor tool or while you hold Space. While a drawing "
            "tool is selected, right and middle clicks and the wheel stay with the overlay.");
    }
    QString accessibilityAdvice() override { return {}; }
    bool hasScreenRecording() override { return m_x11->hasScreenRecording(); }
    void requestScreenRecording() override { m_x11->requestScreenRecording(); }
    QString screenRecordingAdvice() override { return m_x11->screenRecordingAdvice(); }

private:
    std::unique_ptr<Permissions> m_x11;
};

} // namespace

std::unique_ptr<WindowInputRegion> createXwaylandWindowInputRegion() {
    return std::make_unique<XwaylandWindowInputRegion>();
}

std::unique_ptr<DisplayProbes> createXwaylandDisplayProbes() {
    return std::make_unique<XwaylandDisplayProbes>(createX11DisplayProbes());
}

std::unique_ptr<Permissions> createXwaylandPermissions() {
    return std::make_unique<XwaylandPermissions>(createX11Permissions());
}

} // namespace markora::platform
