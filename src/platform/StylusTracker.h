#pragma once

#include "platform/StylusDevice.h"

#include <optional>
#include <span>
#include <unordered_map>

namespace markora::platform {

// What a stylus said of a pointer event: nothing came from a mouse.
struct StylusReading {
    std::optional<float> pressure;
    bool eraserEnd = false;
};

// Which device a stroke is drawn with, and what its stylus says, from the raw events of every
// pointing device. The latest raw press names the device of the core press that follows it;
// the stroke that press begins keeps that device to its end, so that a raw press of another
// device part way (a tablet pad's button, a mouse's click) or a device plugged in or out does
// not take the stroke's pressure away.
class StylusTracker {
public:
    using DeviceId = int;

    // The styluses plugged in now. The latest pressure of each that was already there stays.
    void setStyluses(std::unordered_map<DeviceId, StylusDevice> styluses);
    const std::unordered_map<DeviceId, StylusDevice>& styluses() const { return m_styluses; }

    // A raw press or motion of `device`, with the axis values it carried.
    void rawPress(DeviceId device, std::span<const AxisValue> axes);
    void rawMotion(DeviceId device, std::span<const AxisValue> axes);

    // A core press begins a stroke, drawn with the device of the latest raw press.
    void beginStroke() { m_strokeDevice = m_latestPress; }
    // The stroke's stylus with its latest pressure; nothing for a mouse, or once the stylus is
    // unplugged.
    std::optional<StylusReading> stroke() const;

private:
    std::unordered_map<DeviceId, StylusDevice> m_styluses;
    // A stylus sends its pressure when it changes; until then it stays as last sent.
    std::unordered_map<DeviceId, float> m_lastPressure;
    std::optional<DeviceId> m_latestPress;
    std::optional<DeviceId> m_strokeDevice;
};

} // namespace markora::platform
