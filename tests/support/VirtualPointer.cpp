// A pointer for a Wayland seat that has no input devices: reads commands from standard
// input, one a line, and sends them through wlr's virtual-pointer protocol.
//
//   move X Y     absolute position in the compositor's layout (logical pixels)
//   down / up / click [left|right|middle]   a button's press, release, or both (left
//                                           unless named)
//   wheel N      N notches of the wheel, down when positive, up when negative
//
// Usage: markora_virtual_pointer LAYOUT_WIDTH LAYOUT_HEIGHT
// Each command is answered with "ok" on standard output once the compositor has processed
// it (after a round trip), so that a driver can wait for that instead of sleeping.

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// BTN_LEFT, BTN_RIGHT, BTN_MIDDLE; 0 for a word that names none.
std::uint32_t buttonCode(const std::string& word) {
    if (word.empty() || word == "left")
        return 0x110;
    if (word == "right")
        return 0x111;
    if (word == "middle")
        return 0x112;
    return 0;
}

struct Globals {
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_virtual_pointer_manager_v1_interface, version < 2 ? version : 2));
}
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener{onGlobal, onGlobalRemove};

std::uint32_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LAYOUT_WIDTH LAYOUT_HEIGHT\n", argv[0]);
        return 2;
    }
    const std::uint32_t extentX = static_cast<std::uint32_t>(std::atoi(argv[1]));
    const std::uint32_t extentY = static_cast<std::uint32_t>(std::atoi(argv[2]));
    if (extentX == 0 || extentY == 0) {
        std::fprintf(stderr, "the layout size must be positive\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot connect to the Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.manager) {
        std::fprintf(stderr, "the compositor offers no zwlr_virtual_pointer_manager_v1\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, nullptr);

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "move") {
            long x = -1, y = -1;
            words >> x >> y;
            if (!words || x < 0 || y < 0 || x >= extentX || y >= extentY) {
                std::printf("error: bad position in \"%s\"\n", line.c_str());
                std::fflush(stdout);
                continue;
            }
            zwlr_virtual_pointer_v1_motion_absolute(pointer, nowMs(), static_cast<std::uint32_t>(x),
                                                    static_cast<std::uint32_t>(y), extentX, extentY);
        } else if (command == "down" || command == "up" || command == "click") {
            std::string name;
            words >> name;
            const std::uint32_t button = buttonCode(name);
            if (button == 0) {
                std::printf("error: unknown button in \"%s\"\n", line.c_str());
                std::fflush(stdout);
                continue;
            }
            if (command != "up")
                zwlr_virtual_pointer_v1_button(pointer, nowMs(), button,
                                               WL_POINTER_BUTTON_STATE_PRESSED);
            if (command == "click") {
                zwlr_virtual_pointer_v1_frame(pointer);
                wl_display_roundtrip(display);
            }
            if (command != "down")
                zwlr_virtual_pointer_v1_button(pointer, nowMs(), button,
                                               WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (command == "wheel") {
            int notches = 0;
            words >> notches;
            if (!words || notches == 0) {
                std::printf("error: bad wheel in \"%s\"\n", line.c_str());
                std::fflush(stdout);
                continue;
            }
            // 15 units a notch, as libinput reports a mouse wheel.
            zwlr_virtual_pointer_v1_axis_source(pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
            zwlr_virtual_pointer_v1_axis_discrete(pointer, nowMs(),
                                                  WL_POINTER_AXIS_VERTICAL_SCROLL,
                                                  wl_fixed_from_int(15 * notches), notches);
        } else if (!command.empty()) {
            std::printf("error: unknown command \"%s\"\n", command.c_str());
            std::fflush(stdout);
            continue;
        } else {
            continue;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "lost the Wayland display\n");
            return 1;
        }
        std::printf("ok\n");
        std::fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
