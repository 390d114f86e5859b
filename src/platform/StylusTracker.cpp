/*
 * Keeps the plugged-in styluses and each one's latest pressure by device id. rawPress records the
 * pressing device, beginStroke fixes that device for the stroke, and stroke reads its stylus and
 * remembered pressure. The raw press must arrive before the core press that begins the stroke.
 */
#include "platform/StylusTracker.h"

#include <utility>

namespace markora::platform {

void StylusTracker::setStyluses(std::unordered_map<DeviceId, StylusDevice> styluses) {
    m_styluses = std::move(styluses);
    // Drops the pressure of devices that are gone or no longer report pressure, so a re-plugged
    // stylus reads 0 until it sends again.
    std::erase_if(m_lastPressure, [this](const auto& entry) {
        const auto stylus = m_styluses.find(entry.first);
        return stylus == m_styluses.end() || !stylus->second.reportsPressure();
    });
}

void StylusTracker::rawPress(DeviceId device, std::span<const AxisValue> axes) {
    m_latestPress = device;
    // The press carries axis values of its own, kept as a motion would keep them.
    rawMotion(device, axes);
}

void StylusTracker::rawMotion(DeviceId device, std::span<const AxisValue> axes) {
    const auto stylus = m_styluses.find(device);
    // Mice and other devices that are not styluses leave no pressure behind.
    if (stylus == m_styluses.end())
        return;
    if (const auto pressure = stylus->second.pressureIn(axes))
        m_lastPressure[device] = *pressure;
}

std::optional<StylusReading> StylusTracker::stroke() const {
    if (!m_strokeDevice)
        return std::nullopt;
    const auto stylus = m_styluses.find(*m_strokeDevice);
    if (stylus == m_styluses.end())
        return std::nullopt;
    StylusReading reading;
    reading.eraserEnd = stylus->second.isEraserEnd();
    if (stylus->second.reportsPressure()) {
        const auto last = m_lastPressure.find(*m_strokeDevice);
        // 0 until the stylus has sent any pressure.
        reading.pressure = last != m_lastPressure.end() ? last->second : 0.0f;
    }
    return reading;
}

} // namespace markora::platform
