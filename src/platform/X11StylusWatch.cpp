/*
 * Finds the stylus pens among an XInput 2.2 server's devices and passes their raw presses and
 * motions to a tracker. The constructor checks for the extension, notes its opcode and the
 * pressure axis atom, then scans the devices. Each scan rebuilds the stylus set and reselects
 * events to match it. take() is offered every event from the connection. It claims this
 * extension's hierarchy, raw-press and raw-motion events and returns false for the rest, which the
 * caller then handles.
 */
#include "platform/X11StylusWatch.h"

#include "platform/X11Connection.h"

#include <cstdlib>
#include <unordered_map>
#include <utility>

namespace markora::platform {
namespace {

// This is a signed 32.32 fixed-point value: integral 1 with frac 2147483648 gives 1.5.
double toDouble(const xcb_input_fp3232_t& value) {
    return double(value.integral) + double(value.frac) / 4294967296.0;
}

} // namespace

// Each set mask bit names an axis, and the packed values follow in bit order. A first mask word of
// 0b101 gives axis 0 with values[0] and axis 2 with values[1]. If the mask names more axes than
// there are values, the values present are returned.
std::vector<AxisValue> axisValuesOf(const xcb_input_raw_button_press_event_t& event) {
    const uint32_t* mask = xcb_input_raw_button_press_valuator_mask(&event);
    const int maskWords = xcb_input_raw_button_press_valuator_mask_length(&event);
    const xcb_input_fp3232_t* values = xcb_input_raw_button_press_axisvalues(&event);
    const int valueCount = xcb_input_raw_button_press_axisvalues_length(&event);
    std::vector<AxisValue> axes;
    int next = 0;
    for (int word = 0; word < maskWords; ++word)
        for (int bit = 0; bit < 32; ++bit)
            if ((mask[word] >> bit) & 1u) {
                if (next == valueCount)
                    return axes;
                axes.emplace_back(word * 32 + bit, toDouble(values[next++]));
            }
    return axes;
}

X11StylusWatch::X11StylusWatch(xcb_connection_t* connection, xcb_window_t root)
    : m_connection(connection)
    , m_root(root) {
    // Without XInput 2.2 nothing is selected and take() rejects every event.
    m_available = x11::hasXInput22(connection);
    if (!m_available)
        return;
    m_opcode = xcb_get_extension_data(connection, &xcb_input_id)->major_opcode;
    // Only the pressure axis matters.
    m_pressureLabel = x11::atom(connection, StylusDevice::pressureLabel);
    lookForStyluses();
}

void X11StylusWatch::lookForStyluses() {
    // The map is built afresh on each scan and replaces the tracker's earlier set.
    std::unordered_map<StylusTracker::DeviceId, StylusDevice> styluses;
    auto* reply = xcb_input_xi_query_device_reply(
        m_connection, xcb_input_xi_query_device(m_connection, XCB_INPUT_DEVICE_ALL), nullptr);
    if (reply) {
        for (auto info = xcb_input_xi_query_device_infos_iterator(reply); info.rem;
             xcb_input_xi_device_info_next(&info)) {
            // Master pointers and keyboards are skipped; only physical pointers are classed.
            if (info.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER)
                continue;
            std::vector<DeviceAxis> axes;
            for (auto it = xcb_input_xi_device_info_classes_iterator(info.data); it.rem;
                 xcb_input_device_class_next(&it)) {
                if (it.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_VALUATOR)
                    continue;
                const auto& valuator = *reinterpret_cast<const xcb_input_valuator_class_t*>(it.data);
                // Only the pressure axis gets a label. The NONE check stops an unlabelled axis
                // from matching when the pressure atom is itself NONE.
                axes.push_back({valuator.number,
                                valuator.label != XCB_ATOM_NONE && valuator.label == m_pressureLabel
                                    ? QByteArray(StylusDevice::pressureLabel)
                                    : QByteArray(),
                                toDouble(valuator.min), toDouble(valuator.max)});
            }
            const QString name = QString::fromUtf8(xcb_input_xi_device_info_name(info.data),
                                                   xcb_input_xi_device_info_name_length(info.data));
            const StylusDevice device = StylusDevice::describe(name, axes);
            if (device.isStylus())
                styluses.emplace(info.data->deviceid, device);
        }
        std::free(reply);
    }
    m_tracker.setStyluses(std::move(styluses));
    // Which device pressed comes with each press from any device (that is rare); the axes
    // of a stylus with each of its own motions alone, so that a mouse's motions never wake
    // the tap.
    const auto select = [this](xcb_input_device_id_t device, uint32_t events) {
        // The one mask word must sit right after its header, which declares mask_len 1.
        struct {
            xcb_input_event_mask_t head;
            uint32_t mask;
        } mask{{device, 1}, events};
        xcb_input_xi_select_events(m_connection, m_root, 1, &mask.head);
    };
    select(XCB_INPUT_DEVICE_ALL, XCB_INPUT_XI_EVENT_MASK_HIERARCHY);
    // With no styluses left, a mask of 0 clears the raw-press selection.
    select(XCB_INPUT_DEVICE_ALL_MASTER,
           m_tracker.styluses().empty() ? 0 : uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS));
    for (const auto& [device, stylus] : m_tracker.styluses())
        select(device, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION);
    xcb_flush(m_connection);
}

bool X11StylusWatch::take(const xcb_generic_event_t& event) {
    // The 0x7f mask clears the sent-event bit before the type is compared.
    if (!m_available || (event.response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (generic.extension != m_opcode)
        return false;
    switch (generic.event_type) {
    case XCB_INPUT_HIERARCHY:
        // A device added, removed or reattached can change the stylus set, so the whole scan runs
        // again.
        lookForStyluses();
        return true;
    case XCB_INPUT_RAW_MOTION:
    case XCB_INPUT_RAW_BUTTON_PRESS: {
        const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
        if (generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS)
            m_tracker.rawPress(raw.sourceid, axisValuesOf(raw));
        else
            m_tracker.rawMotion(raw.sourceid, axisValuesOf(raw));
        return true;
    }
    default:
        return false;
    }
}

} // namespace markora::platform
