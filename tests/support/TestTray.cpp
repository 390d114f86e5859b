// A system tray for end-to-end tests: one window at a given place that owns the screen's tray
// selection and embeds the icons docked into it (the XEmbed system tray protocol), side by
// side from its left edge, each as tall as the tray. It prints "docked WINDOW" per icon.
// The same small tray on every release, where the tray programs Debian ships come and go.
//
// Usage: markora_test_tray X Y WIDTH HEIGHT
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
    auto* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.c_str()), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

void sendMessage(xcb_connection_t* c, xcb_window_t to, xcb_atom_t type, uint32_t mask,
                 const uint32_t (&data)[5]) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = to;
    event.type = type;
    std::memcpy(event.data.data32, data, sizeof data);
    xcb_send_event(c, 0, to, mask, reinterpret_cast<const char*>(&event));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);

    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    xcb_screen_t* screen = screens.data;

    // Override-redirect: exactly where the test put it, with or without a window manager.
    const xcb_window_t tray = xcb_generate_id(c);
    const uint32_t values[] = {0x303030, 1,
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, tray, screen->root, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const char wmClass[] = "markora-test-tray\0markora-test-tray";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, tray, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof wmClass, wmClass);
    const uint32_t horizontal = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, tray, atom(c, "_NET_SYSTEM_TRAY_ORIENTATION"),
                        XCB_ATOM_CARDINAL, 32, 1, &horizontal);
    xcb_map_window(c, tray);

    const xcb_atom_t selection = atom(c, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    xcb_set_selection_owner(c, tray, selection, XCB_CURRENT_TIME);
    auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = owner && owner->owner == tray;
    std::free(owner);
    if (!owned) {
        std::fprintf(stderr, "another tray owns the selection\n");
        return 1;
    }
    // Clients already waiting for a tray learn of this one.
    sendMessage(c, screen->root, atom(c, "MANAGER"), XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                {XCB_CURRENT_TIME, selection, tray, 0, 0});
    xcb_flush(c);
    std::printf("tray 0x%x\n", tray);
    std::fflush(stdout);

    const xcb_atom_t opcode = atom(c, "_NET_SYSTEM_TRAY_OPCODE");
    const xcb_atom_t xembed = atom(c, "_XEMBED");
    constexpr uint32_t requestDock = 0;
    constexpr uint32_t embeddedNotify = 0;
    std::vector<xcb_window_t> icons;
    auto layOut = [&] {
        for (std::size_t i = 0; i < icons.size(); ++i) {
            const uint32_t geometry[] = {static_cast<uint32_t>(i) * static_cast<uint32_t>(height),
                                         0, static_cast<uint32_t>(height),
                                         static_cast<uint32_t>(height)};
            xcb_configure_window(c, icons[i],
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                     XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 geometry);
        }
    };

    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE) {
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == opcode && message->data.data32[1] == requestDock) {
                const xcb_window_t icon = message->data.data32[2];
                xcb_reparent_window(c, icon, tray, 0, 0);
                icons.push_back(icon);
                layOut();
                xcb_map_window(c, icon);
                sendMessage(c, icon, xembed, XCB_EVENT_MASK_NO_EVENT,
                            {XCB_CURRENT_TIME, embeddedNotify, 0, tray, 0});
                std::printf("docked 0x%x\n", icon);
                std::fflush(stdout);
            }
        } else if (type == XCB_DESTROY_NOTIFY) {
            // An icon that goes frees its place.
            std::erase(icons, reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
            layOut();
        } else if (type == XCB_REPARENT_NOTIFY) {
            // So does one that leaves for another parent.
            auto* reparent = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
            if (reparent->parent != tray) {
                std::erase(icons, reparent->window);
                layOut();
            }
        } else if (type == XCB_SELECTION_CLEAR) {
            break;
        }
        std::free(event);
        xcb_flush(c);
    }
    xcb_disconnect(c);
    return 0;
}
