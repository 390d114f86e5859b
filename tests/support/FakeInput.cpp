// Pointer and keyboard for a KWin session that has no input devices: reads commands from
// standard input, one a line, and sends them through KWin's org_kde_kwin_fake_input.
//
//   move X Y       absolute position in the compositor's layout (logical pixels)
//   down / up / click [left|right|middle]   a button's press, release, or both (left
//                                           unless named)
//   wheel N        N notches of the wheel, down when positive, up when negative
//   key CODE 1|0   a Linux key code pressed (1) or released (0)
//
// Usage: markora_fake_input
// KWin serves the protocol only to a program whose own path is the Exec= of a desktop
// entry that names the interface (X-KDE-Wayland-Interfaces); the harness writes it.
// Each command is answered with "ok" on standard output once the compositor has processed
// it (after a round trip), so that a driver can wait for that instead of sleeping.

#include "fake-input-client-protocol.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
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
    org_kde_kwin_fake_input* input = nullptr;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    // Absolute motion came with version 3, keys with 4.
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        globals->input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener{onGlobal, onGlobalRemove};

bool answer(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
    return true;
}

} // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot connect to the Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.input) {
        std::fprintf(stderr, "the compositor offers no org_kde_kwin_fake_input (version 4) "
                             "to this program\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(globals.input, "Markora tests", "drives a test desktop");

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "move") {
            double x = -1, y = -1;
            words >> x >> y;
            if (!words || x < 0 || y < 0) {
                answer(("error: bad position in \"" + line + "\"").c_str());
                continue;
            }
            org_kde_kwin_fake_input_pointer_motion_absolute(globals.input, wl_fixed_from_double(x),
                                                            wl_fixed_from_double(y));
        } else if (command == "down" || command == "up" || command == "click") {
            std::string name;
            words >> name;
            const std::uint32_t button = buttonCode(name);
            if (button == 0) {
                answer(("error: unknown button in \"" + line + "\"").c_str());
                continue;
            }
            if (command != "up") {
                org_kde_kwin_fake_input_button(globals.input, button,
                                               WL_POINTER_BUTTON_STATE_PRESSED);
                wl_display_roundtrip(display);
            }
            if (command != "down")
                org_kde_kwin_fake_input_button(globals.input, button,
                                               WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (command == "wheel") {
            int notches = 0;
            words >> notches;
            if (!words || notches == 0) {
                answer(("error: bad wheel in \"" + line + "\"").c_str());
                continue;
            }
            // 15 units a notch, as libinput reports a mouse wheel.
            org_kde_kwin_fake_input_axis(globals.input, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                         wl_fixed_from_int(15 * notches));
        } else if (command == "key") {
            std::uint32_t code = 0, pressed = 0;
            words >> code >> pressed;
            if (!words) {
                answer(("error: bad key in \"" + line + "\"").c_str());
                continue;
            }
            org_kde_kwin_fake_input_keyboard_key(globals.input, code,
                                                 pressed ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                         : WL_KEYBOARD_KEY_STATE_RELEASED);
        } else if (!command.empty()) {
            answer(("error: unknown command \"" + command + "\"").c_str());
            continue;
        } else {
            continue;
        }
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "lost the Wayland display\n");
            return 1;
        }
        answer("ok");
    }
    org_kde_kwin_fake_input_destroy(globals.input);
    wl_display_disconnect(display);
    return 0;
}
