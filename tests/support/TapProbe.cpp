// The display's pointer tap on its own, for end-to-end tests: takes the left presses inside
// a rectangle and prints what reaches its main thread, one line each (a drag with the number
// of positions it brings). With --stall the main thread stops for good at the first event, as
// a hung application would.
//
// Usage: markora_tap_probe X Y WIDTH HEIGHT [--stall]
#include "platform/PointerTap.h"

#include <QGuiApplication>
#include <QRect>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

class RectangleRule final : public markora::platform::PressRule {
public:
    explicit RectangleRule(QRect area)
        : m_area(area) {}
    bool takesPress(QPoint point) const override { return m_area.contains(point); }

private:
    const QRect m_area;
};

const char* nameOf(markora::platform::TappedEvent::Kind kind) {
    using Kind = markora::platform::TappedEvent::Kind;
    switch (kind) {
    case Kind::press:
        return "press";
    case Kind::drag:
        return "drag";
    case Kind::release:
        return "release";
    case Kind::letGo:
        return "let go";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT [--stall]\n", argv[0]);
        return 2;
    }
    const QRect area(std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]),
                     std::atoi(argv[4]));
    const bool stall = argc > 5 && std::strcmp(argv[5], "--stall") == 0;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);

    auto tap = markora::platform::createX11PointerTap();
    tap->publish(std::make_shared<RectangleRule>(area));
    const bool installed = tap->install([stall](const markora::platform::TappedEvent& event) {
        if (event.kind == markora::platform::TappedEvent::Kind::drag)
            std::printf("tapped drag %d %d through %zu\n", event.rootPoint.x(),
                        event.rootPoint.y(), std::max<std::size_t>(event.path.size(), 1));
        else
            std::printf("tapped %s %d %d\n", nameOf(event.kind), event.rootPoint.x(),
                        event.rootPoint.y());
        std::fflush(stdout);
        while (stall)
            std::this_thread::sleep_for(std::chrono::hours(1));
    });
    if (!installed)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
