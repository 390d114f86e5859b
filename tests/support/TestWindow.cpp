// A plain X client for end-to-end tests: one solid window that prints what it receives
// (presses, drags, releases, wheel turns, other buttons, plain motion, keys, focus) to
// standard output, one line each, flushed at once. The left button prints "press X Y",
// "drag X Y" and "release X Y"; the wheel "wheel up X Y" or "wheel down X Y"; other buttons
// "button N press X Y"; motion without a button "motion X Y".
// With --dock it is a dock strip that reserves its edge of the screen, like a panel; with
// --fullscreen it asks the window manager for the full-screen state.
//
// Usage: markora_test_window X Y WIDTH HEIGHT [--dock] [--fullscreen] [--colour 0xRRGGBB]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

void setCardinals(xcb_connection_t* c, xcb_window_t w, const char* name, xcb_atom_t type,
                  const uint32_t* values, uint32_t count) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, name), type, 32, count, values);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT [--dock] [--colour 0xRRGGBB]\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    bool dock = false;
    bool fullScreen = false;
    uint32_t colour = 0x2060c0;
    for (int i = 5; i < argc; ++i) {
        if (std::string(argv[i]) == "--dock")
            dock = true;
        else if (std::string(argv[i]) == "--fullscreen")
            fullScreen = true;
        else if (std::string(argv[i]) == "--colour" && i + 1 < argc)
            colour = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
    }

    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {colour, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                           XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS |
                                           XCB_EVENT_MASK_KEY_RELEASE |
                                           XCB_EVENT_MASK_FOCUS_CHANGE |
                                           XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const char title[] = "Markora Test Window";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    const uint32_t pid = static_cast<uint32_t>(::getpid());
    setCardinals(c, w, "_NET_WM_PID", XCB_ATOM_CARDINAL, &pid, 1);
    // Placed where asked, also under a window manager.
    const uint32_t hints[18] = {1u | 2u | 4u | 8u, static_cast<uint32_t>(x),
                                static_cast<uint32_t>(y), static_cast<uint32_t>(width),
                                static_cast<uint32_t>(height)};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    if (dock) {
        const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
        setCardinals(c, w, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, &type, 1);
        // Reserves the strip along the bottom edge of the screen.
        const uint32_t bottom = screen->height_in_pixels - static_cast<uint32_t>(y);
        const uint32_t strut[12] = {0,
                                    0,
                                    0,
                                    bottom,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    static_cast<uint32_t>(x),
                                    static_cast<uint32_t>(x + width - 1)};
        setCardinals(c, w, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, strut, 12);
        setCardinals(c, w, "_NET_WM_STRUT", XCB_ATOM_CARDINAL, strut, 4);
    }
    if (fullScreen) {
        const xcb_atom_t state = atom(c, "_NET_WM_STATE_FULLSCREEN");
        setCardinals(c, w, "_NET_WM_STATE", XCB_ATOM_ATOM, &state, 1);
    }
    xcb_map_window(c, w);
    xcb_flush(c);

    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
            std::printf("mapped %u\n", w);
            break;
        case XCB_BUTTON_PRESS: {
            auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
            if (e->detail == 1)
                std::printf("press %d %d\n", e->root_x, e->root_y);
            else if (e->detail == 4 || e->detail == 5)
                std::printf("wheel %s %d %d\n", e->detail == 4 ? "up" : "down", e->root_x,
                            e->root_y);
            else
                std::printf("button %d press %d %d\n", e->detail, e->root_x, e->root_y);
            break;
        }
        case XCB_BUTTON_RELEASE: {
            auto* e = reinterpret_cast<xcb_button_release_event_t*>(event);
            if (e->detail == 1)
                std::printf("release %d %d\n", e->root_x, e->root_y);
            else if (e->detail != 4 && e->detail != 5)
                std::printf("button %d release %d %d\n", e->detail, e->root_x, e->root_y);
            break;
        }
        case XCB_MOTION_NOTIFY: {
            auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(event);
            const bool buttonDown = e->state & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 |
                                                XCB_BUTTON_MASK_3);
            std::printf("%s %d %d\n", buttonDown ? "drag" : "motion", e->root_x, e->root_y);
            break;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            auto* e = reinterpret_cast<xcb_key_press_event_t*>(event);
            const bool down = (event->response_type & 0x7f) == XCB_KEY_PRESS;
            const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols, e->detail, 0);
            std::printf("key %s 0x%x\n", down ? "down" : "up", sym);
            break;
        }
        case XCB_FOCUS_IN:
            std::printf("focus in\n");
            break;
        case XCB_FOCUS_OUT:
            std::printf("focus out\n");
            break;
        default:
            break;
        }
        std::fflush(stdout);
        std::free(event);
    }
    xcb_key_symbols_free(symbols);
    xcb_disconnect(c);
    return 0;
}
