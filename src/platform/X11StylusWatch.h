#pragma once

#include "platform/StylusTracker.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <optional>
#include <vector>

namespace markora::platform {

// Reads a pen tablet's stylus beside core pointer events, which carry neither pressure nor
// which end touched: XInput 2 raw events name the device behind each press and carry a
// stylus's axes, and the server sends a device's raw event before the core events it makes,
// so the latest raw press names the device of the press and of the drag that follows, and
// the latest raw motion of that device its pressure. Raw events are asked for only while a
// stylus is plugged in (a device added or removed makes the watch look again), motions only
// of the stylus: a display with a mouse alone sends nothing more, and a mouse's motions
// never. What the events say is kept by a `StylusTracker`.
class X11StylusWatch {
public:
    // Needs XInput 2.2; without it the watch reads nothing.
    X11StylusWatch(xcb_connection_t* connection, xcb_window_t root);

    // Takes an event of the connection; true when it was the watch's own.
    bool take(const xcb_generic_event_t& event);
    // A core press was taken: the stroke it begins is drawn with the device of that press.
    void beginStroke() { m_tracker.beginStroke(); }
    // The stylus of the stroke, with its latest pressure; nothing for a mouse.
    std::optional<StylusReading> stroke() const { return m_tracker.stroke(); }

private:
    void lookForStyluses();

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    uint8_t m_opcode = 0;
    bool m_available = false;
    xcb_atom_t m_pressureLabel = XCB_ATOM_NONE;
    StylusTracker m_tracker;
};

// The axis values a raw pointer event carries, as the device reported them.
std::vector<AxisValue> axisValuesOf(const xcb_input_raw_button_press_event_t& event);

} // namespace markora::platform
