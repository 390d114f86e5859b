#include "platform/DisplayProbes.h"
#include "platform/Permissions.h"
#include "platform/WindowInputRegion.h"
#include "platform/X11Connection.h"
#include "platform/X11EventStream.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <xcb/damage.h>
#include <xcb/xfixes.h>

namespace markora::platform {
namespace {

// Under Xwayland the compositor, not the X server, picks the surface a press goes to: a
// press it gives to a native window never reaches Xwayland. Mutter 43 picks by an X window's
// input shape only as it stood at the window's first buffer commit after the shape changed
// (or after the window was shown); any later commit widens the window's input to all of it
// again. So a window that lets every press through commits only when told to here: Xwayland
// holds its commits back (_XWAYLAND_ALLOW_COMMITS), and once the window has been drawn into,
// Mutter is first told that the shape changed, then one commit is let through. Mutter takes
// X events before Wayland requests and may lag behind: news told before it has handled the
// previous commit would be spent on that one, so commits are let through well apart.
class CommitGate {
public:
    CommitGate()
        : m_stream([this](const xcb_generic_event_t& event) { handle(event); }) {
        xcb_connection_t* c = m_stream.connection();
        if (!c)
            return;
        const auto* damage = xcb_get_extension_data(c, &xcb_damage_id);
        const auto* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (!damage || !damage->present || !fixes || !fixes->present)
            return;
        // Both extensions serve a client only the version it asked for.
        std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        m_opaqueRegion = x11::atom(c, QByteArrayLiteral("_NET_WM_OPAQUE_REGION"));
        m_allowCommits = x11::atom(c, QByteArrayLiteral("_XWAYLAND_ALLOW_COMMITS"));
        m_clock.start();
        m_next.setSingleShot(true);
        QObject::connect(&m_next, &QTimer::timeout, [this] { commitDue(); });
    }

    bool isValid() const { return m_damageEvent != 0; }

    // Holds `id`'s commits back (`gated`) or lets them go; given Qt's connection, before the
    // requests that follow there.
    void setGated(xcb_connection_t* connection, xcb_window_t id, bool gated) const {
        if (gated) {
            const uint32_t no = 0;
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, m_allowCommits,
                                XCB_ATOM_CARDINAL, 32, 1, &no);
        } else {
            xcb_delete_property(connection, id, m_allowCommits);
        }
    }

    // After `id`'s shape was set, and the window shown again (`shown`), through Qt's
    // connection and answered there: `gated` when it lets every press through.
    void shapeChanged(xcb_window_t id, bool gated, bool shown) {
        xcb_connection_t* c = m_stream.connection();
        auto known = m_windows.find(id);
        if (known == m_windows.end()) {
            // Every drawing operation reported, so that ours are told apart by count.
            const xcb_damage_damage_t damage = xcb_generate_id(c);
            xcb_damage_create(c, damage, id, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
            known = m_windows.insert(id, {});
        }
        known->gated = gated;
        known->due = false;
        if (gated && shown) {
            // A new surface, shown at once with what it holds; Qt's drawing of it follows.
            known->lastCommit = -spacing;
            known->due = true;
            known->dueAt = m_clock.elapsed();
            known->draw = true;
            schedule();
        }
        xcb_flush(c);
    }

    void forget(xcb_window_t id) {
        // The server drops the damage object with the window.
        m_windows.remove(id);
    }

private:
    // Longer than Mutter takes to handle a commit on a busy machine.
    static constexpr qint64 spacing = 250;

    struct Window {
        bool gated = false;
        bool marked = false;  // whether the opaque-region property is set now
        int ownDrawings = 0;  // of ours, not yet reported back
        bool due = false;     // a commit is to be let through at `dueAt`
        bool draw = false;    // and nothing of Qt's may be waiting for it
        qint64 dueAt = 0;
        qint64 lastCommit = -spacing;
    };

    void handle(const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7f) != m_damageEvent)
            return;
        const auto& notice = reinterpret_cast<const xcb_damage_notify_event_t&>(event);
        const auto known = m_windows.find(notice.drawable);
        if (known == m_windows.end())
            return;
        if (known->ownDrawings > 0 && notice.area.x == 0 && notice.area.y == 0 &&
            notice.area.width == 1 && notice.area.height == 1) {
            --known->ownDrawings;
            return;
        }
        if (!known->gated)
            return;
        // Qt's drawing: let it through at the next turn of the event loop, or once the
        // previous commit lies far enough back.
        const qint64 at = std::max(m_clock.elapsed(), known->lastCommit + spacing);
        known->dueAt = known->due ? std::min(known->dueAt, at) : at;
        known->due = true;
        known->draw = false;
        schedule();
    }

    void schedule() {
        qint64 earliest = -1;
        for (const Window& window : std::as_const(m_windows))
            if (window.due && (earliest < 0 || window.dueAt < earliest))
                earliest = window.dueAt;
        if (earliest >= 0)
            m_next.start(static_cast<int>(std::max<qint64>(0, earliest - m_clock.elapsed())));
    }

    void commitDue() {
        const qint64 now = m_clock.elapsed();
        for (auto it = m_windows.begin(); it != m_windows.end(); ++it)
            if (it->due && it->dueAt <= now)
                commit(it.key(), *it);
        // Answers read above may have brought Qt's drawing along without waking the socket.
        m_stream.drain();
        schedule();
    }

    // Lets one commit of `id` through, after news of a changed shape.
    void commit(xcb_window_t id, Window& window) {
        xcb_connection_t* c = m_stream.connection();
        window.due = false;
        window.lastCommit = m_clock.elapsed();
        // Mutter counts a change of the opaque region as a change of shape; an empty one and
        // none mean the same to it, and to every other reader.
        window.marked = !window.marked;
        if (window.marked) {
            const uint32_t nothing[4] = {0, 0, 0, 0};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, m_opaqueRegion, XCB_ATOM_CARDINAL,
                                32, 4, nothing);
        } else {
            xcb_delete_property(c, id, m_opaqueRegion);
        }
        // The answer proves the server has passed the news on to Mutter, which takes X events
        // before Wayland requests: it has the news before the commit.
        sync(c);
        if (window.draw) {
            const xcb_rectangle_t pixel{0, 0, 1, 1};
            const xcb_xfixes_region_t region = xcb_generate_id(c);
            xcb_xfixes_create_region(c, region, 1, &pixel);
            xcb_damage_add(c, id, region);
            xcb_xfixes_destroy_region(c, region);
            ++window.ownDrawings;
        }
        setGated(c, id, false);
        // Xwayland commits what waits as soon as commits are allowed, before it answers.
        sync(c);
        setGated(c, id, true);
        xcb_flush(c);
    }

    static void sync(xcb_connection_t* c) {
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    x11::EventStream m_stream;
    uint8_t m_damageEvent = 0;
    xcb_atom_t m_opaqueRegion = XCB_NONE;
    xcb_atom_t m_allowCommits = XCB_NONE;
    QHash<xcb_window_t, Window> m_windows;
    QElapsedTimer m_clock;
    QTimer m_next;
};

// X input shapes for Xwayland, their commits passed through the gate above. A pointer grab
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
        // a held Space and typed keys stay with it.
        const bool focused = remap && hasFocus(connection, id);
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
