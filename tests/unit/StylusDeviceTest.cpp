/*
 * Checks how stylus input is recognised and read. StylusDevice::describe classifies a device from
 * its name and axes and turns axis values into pressure. axisValuesOf unpacks a raw XInput event
 * into axis numbers and values. StylusTracker ties raw presses and motions to the stroke that
 * beginStroke starts. Raw events are assembled byte by byte in the layout xcb uses, and devices
 * are built from DeviceAxis lists.
 */
#include "platform/StylusDevice.h"
#include "platform/StylusTracker.h"
#include "platform/X11StylusWatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

using namespace markora::platform;

namespace {

// A DeviceAxis is given as number, label, minimum and maximum. The relative axis has no range, −1
// to −1.
const DeviceAxis x{0, "Abs X", 0, 44704};
const DeviceAxis y{1, "Abs Y", 0, 27940};
const DeviceAxis relX{0, "Rel X", -1, -1};

// Which devices are styluses, as tablet drivers and Xwayland describe them.
TEST(StylusDevice, IsAStylusByItsPressureAxisOrByBeingTheEraserEnd) {
    struct Case {
        const char* name;
        std::vector<DeviceAxis> axes;
        bool stylus;
        bool eraser;
        bool pressure;
    };
    // By these cases, a device is a stylus if it has an "Abs Pressure" axis with a non-empty
    // range, or if its name marks it as the eraser end. An eraser end with no such axis still
    // counts but reports no pressure.
    const Case cases[] = {
        {"Wacom Intuos S Pen stylus", {x, y, {2, "Abs Pressure", 0, 2047}}, true, false, true},
        {"Wacom Intuos S Pen eraser", {x, y, {2, "Abs Pressure", 0, 2047}}, true, true, true},
        {"xwayland-tablet eraser:17", {x, y}, true, true, false},
        {"Logitech USB Optical Mouse", {relX, {1, "Rel Y", -1, -1}}, false, false, false},
        {"Virtual core XTEST pointer", {relX}, false, false, false},
        // A pressure axis with no range cannot say how hard.
        {"Odd pad", {x, y, {2, "Abs Pressure", 0, 0}}, false, false, false},
        // Another axis in the pressure axis's place is not pressure.
        {"Touchpad", {x, y, {2, "Abs MT Pressure", 0, 255}}, false, false, false},
    };
    for (const Case& c : cases) {
        const StylusDevice device = StylusDevice::describe(QString::fromUtf8(c.name), c.axes);
        EXPECT_EQ(device.isStylus(), c.stylus) << c.name;
        EXPECT_EQ(device.isEraserEnd(), c.eraser) << c.name;
        EXPECT_EQ(device.reportsPressure(), c.pressure) << c.name;
    }
}

TEST(StylusDevice, ReadsPressureAcrossTheAxisRangeAndNothingWhenTheEventLacksIt) {
    const StylusDevice pen =
        StylusDevice::describe(QStringLiteral("pen"), {x, y, {4, "Abs Pressure", 100, 1100}});
    // Pressure is (value − min) / (max − min) on the axis numbered 4: 350 gives 250 / 1000 = 0.25.
    // Event values are matched by axis number, not by place in the list.
    const std::vector<AxisValue> light{{0, 300}, {1, 200}, {4, 350}};
    EXPECT_FLOAT_EQ(*pen.pressureIn(light), 0.25f);
    EXPECT_FLOAT_EQ(*pen.pressureIn(std::vector<AxisValue>{{4, 1100}}), 1.0f);
    // Out of the announced range: held to it.
    EXPECT_FLOAT_EQ(*pen.pressureIn(std::vector<AxisValue>{{4, 50}}), 0.0f);
    EXPECT_FLOAT_EQ(*pen.pressureIn(std::vector<AxisValue>{{4, 4000}}), 1.0f);
    // An event without axis 4 yields no reading at all rather than 0.
    EXPECT_FALSE(pen.pressureIn(std::vector<AxisValue>{{0, 300}, {1, 200}}));
    const StylusDevice mouse = StylusDevice::describe(QStringLiteral("mouse"), {relX});
    // A device with no pressure axis yields nothing, even when the event has values.
    EXPECT_FALSE(mouse.pressureIn(light));
}

// A raw event as the server sends it: the header, a mask of the axes present, then each
// present axis's value and its untransformed value, as 32.32 fixed point.
TEST(StylusDevice, RawEventsGiveTheValuesOfTheAxesTheirMaskNames) {
    struct Fixed {
        int32_t integral;
        uint32_t frac;
    };
    // Axes 0, 2 and 33 present: two mask words.
    const uint32_t mask[2] = {0b101u, 0b10u};
    // The fraction 0x80000000 is half of 2^32, so the second value reads as 1023.5. −4 with a zero
    // fraction stays −4.
    const Fixed values[3] = {{120, 0}, {1023, 0x80000000u}, {-4, 0}};
    // Every untransformed value is 7, and the expected result has none, so only the transformed
    // values are read.
    const Fixed raw[3] = {{7, 0}, {7, 0}, {7, 0}};
    std::vector<unsigned char> bytes(sizeof(xcb_input_raw_button_press_event_t) + sizeof mask +
                                     sizeof values + sizeof raw);
    xcb_input_raw_button_press_event_t header{};
    // valuators_len counts 32-bit mask words, so two here. Axis 33 is bit 1 of the second word,
    // and the values start right after the mask.
    header.valuators_len = 2;
    std::memcpy(bytes.data(), &header, sizeof header);
    unsigned char* at = bytes.data() + sizeof header;
    std::memcpy(at, mask, sizeof mask);
    std::memcpy(at + sizeof mask, values, sizeof values);
    std::memcpy(at + sizeof mask + sizeof values, raw, sizeof raw);

    const auto axes =
        axisValuesOf(*reinterpret_cast<const xcb_input_raw_button_press_event_t*>(bytes.data()));
    const std::vector<AxisValue> expected{{0, 120.0}, {2, 1023.5}, {33, -4.0}};
    EXPECT_EQ(axes, expected);
}

// A stroke keeps the device of its own press to its end, whatever else the devices do
// meanwhile; a stroke that lost it would go on without pressure.
TEST(StylusTracker, AStrokeKeepsTheDeviceOfItsPressToItsEnd) {
    using Id = StylusTracker::DeviceId;
    // The ids are arbitrary; only pen and eraser are put into the stylus map, so pad, mouse and
    // newcomer have no stylus description.
    const Id pen = 10, eraser = 11, pad = 12, mouse = 5, newcomer = 13;
    const DeviceAxis pressure{2, "Abs Pressure", 0, 1000};
    // Builds the stylus map for the given ids, each with a 0..1000 pressure axis numbered 2. Only
    // the eraser id gets the eraser-end name.
    const auto styluses = [&](std::initializer_list<Id> ids) {
        std::unordered_map<Id, StylusDevice> devices;
        for (const Id id : ids)
            devices.emplace(id, StylusDevice::describe(id == eraser ? QStringLiteral("Pen eraser")
                                                                    : QStringLiteral("Pen stylus"),
                                                       {x, y, pressure}));
        return devices;
    };
    // An event carrying axis 2 only, so pressed(800) reads as 800 / 1000 = 0.8.
    const auto pressed = [](double value) { return std::vector<AxisValue>{{2, value}}; };
    struct Case {
        const char* what;
        // After the stroke's press was taken.
        std::function<void(StylusTracker&)> partWay;
        std::optional<StylusReading> expected;
    };
    // Each case starts from the pen's press at 500, read as 0.5. Motion of that same pen updates
    // the reading. Presses by other devices and re-plugging that keeps the pen change nothing.
    // Unplugging the pen leaves no reading.
    const Case cases[] = {
        {"its stylus moves on", [&](StylusTracker& t) { t.rawMotion(pen, pressed(800)); },
         StylusReading{0.8f, false}},
        {"a tablet pad's button is pressed",
         [&](StylusTracker& t) {
             t.rawPress(pad, {});
             t.rawMotion(pen, pressed(300));
         },
         StylusReading{0.3f, false}},
        {"another stylus presses", [&](StylusTracker& t) { t.rawPress(eraser, pressed(900)); },
         StylusReading{0.5f, false}},
        {"a mouse clicks", [&](StylusTracker& t) { t.rawPress(mouse, {}); },
         StylusReading{0.5f, false}},
        {"a device is plugged in",
         [&](StylusTracker& t) { t.setStyluses(styluses({pen, eraser, newcomer})); },
         StylusReading{0.5f, false}},
        {"its stylus is unplugged", [&](StylusTracker& t) { t.setStyluses(styluses({eraser})); },
         std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh tracker per case, prepared in the order the tracker needs: styluses known, raw
        // press, then beginStroke, which takes the device of that press.
        StylusTracker tracker;
        tracker.setStyluses(styluses({pen, eraser}));
        tracker.rawPress(pen, pressed(500));
        tracker.beginStroke();
        c.partWay(tracker);
        const std::optional<StylusReading> reading = tracker.stroke();
        EXPECT_EQ(reading.has_value(), c.expected.has_value()) << c.what;
        // Presence was compared above, so the fields are compared only when both sides have a
        // value.
        if (!reading || !c.expected)
            continue;
        EXPECT_EQ(reading->pressure, c.expected->pressure) << c.what;
        EXPECT_EQ(reading->eraserEnd, c.expected->eraserEnd) << c.what;
    }
}

TEST(StylusTracker, EachStrokeTakesTheDeviceOfTheLatestPress) {
    const StylusTracker::DeviceId stylus = 10, eraser = 11, mouse = 5;
    StylusTracker tracker;
    tracker.setStyluses(
        {{stylus, StylusDevice::describe(QStringLiteral("Pen stylus"),
                                         {x, y, {2, "Abs Pressure", 0, 1000}})},
         {eraser, StylusDevice::describe(QStringLiteral("Pen eraser"), {x, y})}});
    EXPECT_FALSE(tracker.stroke()) << "no stroke yet";

    // The mouse is not in the stylus map, so the stroke it begins has no reading.
    tracker.rawPress(mouse, {});
    tracker.beginStroke();
    EXPECT_FALSE(tracker.stroke()) << "a mouse's stroke";
    // A stylus pressing elsewhere (no core press taken) begins no stroke here.
    tracker.rawPress(stylus, std::vector<AxisValue>{{2, 250}});
    EXPECT_FALSE(tracker.stroke());

    // beginStroke takes the latest raw press, the stylus at 250, giving 250 / 1000 = 0.25.
    tracker.beginStroke();
    ASSERT_TRUE(tracker.stroke());
    EXPECT_EQ(tracker.stroke()->pressure, 0.25f);
    EXPECT_FALSE(tracker.stroke()->eraserEnd);

    // The eraser was described without a pressure axis, so its stroke has the eraser end set and
    // no pressure.
    tracker.rawPress(eraser, {});
    tracker.beginStroke();
    ASSERT_TRUE(tracker.stroke());
    EXPECT_TRUE(tracker.stroke()->eraserEnd);
    EXPECT_FALSE(tracker.stroke()->pressure) << "this end reports none";
}

} // namespace
