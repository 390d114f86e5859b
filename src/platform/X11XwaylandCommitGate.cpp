#include "platform/X11XwaylandCommitGate.h"

#include "platform/X11Connection.h"

#include <QObject>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <xcb/damage.h>
#include <xcb/xfixes.h>

namespace markora::platform {

CommitGate::CommitGate()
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

void CommitGate::setGated(xcb_connection_t* connection, xcb_window_t id, bool gated) const {
    if (gated) {
        const uint32_t no = 0;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, m_allowCommits,
                            XCB_ATOM_CARDINAL, 32, 1, &no);
    } else {
        xcb_delete_property(connection, id, m_allowCommits);
    }
}

void CommitGate::shapeChanged(xcb_window_t id, bool gated, bool shown) {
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

void CommitGate::forget(xcb_window_t id) {
    // The server drops the damage object with the window.
    m_windows.remove(id);
}

void CommitGate::handle(const xcb_generic_event_t& event) {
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

void CommitGate::schedule() {
    qint64 earliest = -1;
    for (const Window& window : std::as_const(m_windows))
        if (window.due && (earliest < 0 || window.dueAt < earliest))
            earliest = window.dueAt;
    if (earliest >= 0)
        m_next.start(static_cast<int>(std::max<qint64>(0, earliest - m_clock.elapsed())));
}

void CommitGate::commitDue() {
    const qint64 now = m_clock.elapsed();
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it)
        if (it->due && it->dueAt <= now)
            commit(it.key(), *it);
    // Answers read above may have brought Qt's drawing along without waking the socket.
    m_stream.drain();
    schedule();
}

void CommitGate::commit(xcb_window_t id, Window& window) {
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

void CommitGate::sync(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace markora::platform
