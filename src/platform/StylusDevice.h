#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace markora::platform {

// One axis of a pointing device, as the display describes it.
struct DeviceAxis {
    int number = 0;
    QByteArray label; // "Abs Pressure", "Abs X", …; empty when the driver names none
    double minimum = 0;
    double maximum = 0;
};

// An axis value of one event: (axis number, value).
using AxisValue = std::pair<int, double>;

// Whether a pointing device is a pen tablet's stylus, and how to read its pressure. Tablet
// drivers (wacom, libinput) and Xwayland label the pressure axis "Abs Pressure", and give the
// stylus's eraser end a device of its own with "eraser" in its name.
class StylusDevice {
public:
    static constexpr char pressureLabel[] = "Abs Pressure";

    static StylusDevice describe(const QString& name, const std::vector<DeviceAxis>& axes);

    bool isStylus() const { return m_pressure.has_value() || m_eraserEnd; }
    bool isEraserEnd() const { return m_eraserEnd; }
    bool reportsPressure() const { return m_pressure.has_value(); }

    // How hard the stylus pressed, 0 to 1, by the values of one event; nothing when the event
    // does not carry the pressure axis.
    std::optional<float> pressureIn(std::span<const AxisValue> values) const;

private:
    std::optional<DeviceAxis> m_pressure;
    bool m_eraserEnd = false;
};

} // namespace markora::platform
