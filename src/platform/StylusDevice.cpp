/*
 * Classifies a pointing device from its name and axes, and turns one event's raw pressure value
 * into a fraction from 0 to 1 using that axis's range.
 */
#include "platform/StylusDevice.h"

#include <algorithm>

namespace markora::platform {

StylusDevice StylusDevice::describe(const QString& name, const std::vector<DeviceAxis>& axes) {
    StylusDevice device;
    // The match ignores case, so "Eraser" counts too; the eraser end is a stylus even without a
    // pressure axis.
    device.m_eraserEnd = name.contains(QLatin1String("eraser"), Qt::CaseInsensitive);
    // When several axes qualify, the last one in the list wins.
    for (const DeviceAxis& axis : axes)
        // An axis without a range says nothing about how hard it is pressed.
        if (axis.label == pressureLabel && axis.maximum > axis.minimum)
            device.m_pressure = axis;
    return device;
}

std::optional<float> StylusDevice::pressureIn(std::span<const AxisValue> values) const {
    if (!m_pressure)
        return std::nullopt;
    for (const auto& [number, value] : values)
        if (number == m_pressure->number)
            return float(std::clamp((value - m_pressure->minimum) /
                                        (m_pressure->maximum - m_pressure->minimum),
                                    0.0, 1.0));
    return std::nullopt;
}

} // namespace markora::platform
