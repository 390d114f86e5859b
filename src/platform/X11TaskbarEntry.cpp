#include "platform/TaskbarEntry.h"
#include "platform/X11Connection.h"

#include <QWindow>

namespace markora::platform {
namespace {

constexpr std::uint32_t netWmStateRemove = 0;
constexpr std::uint32_t netWmStateAdd = 1;
constexpr std::uint32_t sourceApplication = 1;

class X11TaskbarEntry final : public TaskbarEntry {
public:
    void setShownInTaskbar(QWindow& window, bool shown) override {
        xcb_connection_t* connection = x11::connection();
        if (!connection || !window.isVisible())
            return;
        // The window manager owns the state of a mapped window: ask it, as EWMH says.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = x11::nativeWindow(window);
        message.type = x11::atom(connection, "_NET_WM_STATE");
        message.data.data32[0] = shown ? netWmStateRemove : netWmStateAdd;
        message.data.data32[1] = x11::atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
        message.data.data32[2] = x11::atom(connection, "_NET_WM_STATE_SKIP_PAGER");
        message.data.data32[3] = sourceApplication;
        xcb_send_event(connection, false, x11::rootWindow(connection),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
    }
};

} // namespace

std::unique_ptr<TaskbarEntry> createX11TaskbarEntry() {
    return std::make_unique<X11TaskbarEntry>();
}

} // namespace markora::platform
