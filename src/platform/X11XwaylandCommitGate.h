#pragma once

#include "platform/X11EventStream.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <xcb/xcb.h>

namespace markora::platform {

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
    CommitGate();

    bool isValid() const { return m_damageEvent != 0; }

    // Holds `id`'s commits back (`gated`) or lets them go; given Qt's connection, before the
    // requests that follow there.
    void setGated(xcb_connection_t* connection, xcb_window_t id, bool gated) const;

    // After `id`'s shape was set, and the window shown again (`shown`), through Qt's
    // connection and answered there: `gated` when it lets every press through.
    void shapeChanged(xcb_window_t id, bool gated, bool shown);

    void forget(xcb_window_t id);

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

    void handle(const xcb_generic_event_t& event);
    void schedule();
    void commitDue();

    // Lets one commit of `id` through, after news of a changed shape.
    void commit(xcb_window_t id, Window& window);

    static void sync(xcb_connection_t* c);

    x11::EventStream m_stream;
    uint8_t m_damageEvent = 0;
    xcb_atom_t m_opaqueRegion = XCB_NONE;
    xcb_atom_t m_allowCommits = XCB_NONE;
    QHash<xcb_window_t, Window> m_windows;
    QElapsedTimer m_clock;
    QTimer m_next;
};


} // namespace markora::platform
