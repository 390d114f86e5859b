#include "platform/DisplayProbes.h"
#include "platform/Permissions.h"
#include "platform/X11Connection.h"

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace markora::platform {
namespace {

// Under Xwayland the windows of native Wayland clients read back as black, so captures
// would show empty rectangles where those windows are.
bool isXwayland(xcb_connection_t* connection) {
    constexpr const char* name = "XWAYLAND";
    auto* reply = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, std::strlen(name), name), nullptr);
    const bool present = reply && reply->present;
    std::free(reply);
    return present;
}

// One pixel of the root window can be read back.
bool canReadRoot(xcb_connection_t* connection) {
    const xcb_window_t root = x11::rootWindow(connection);
    if (root == XCB_NONE)
        return false;
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, 1, 1,
                      ~0u),
        &error);
    const bool read = reply && !error;
    std::free(reply);
    std::free(error);
    return read;
}

class X11Permissions final : public Permissions {
public:
    X11Permissions()
        : m_probes(createX11DisplayProbes()) {}

    bool hasAccessibility() override { return m_probes->isTrusted(); }

    bool hasScreenRecording() override {
        xcb_connection_t* connection = x11::connection();
        return connection && !isXwayland(connection) && canReadRoot(connection);
    }

    // X11 has no prompt: every client may read the screen.
    void requestScreenRecording() override {}

    QString accessibilityAdvice() override {
        if (hasAccessibility())
            return {};
        return QStringLiteral("Passing input through needs the XTEST and XInput 2.2 extensions, "
                              "which this X server lacks. Run Markora on a standard Xorg server.");
    }

    QString screenRecordingAdvice() override {
        xcb_connection_t* connection = x11::connection();
        if (!connection)
            return QStringLiteral("Capturing needs an X display. Start Markora in an X11 session.");
        if (isXwayland(connection))
            return QStringLiteral("Captures need an X11 session: under Wayland, other "
                                  "windows read as black. Log in to an X11 session to capture.");
        if (!canReadRoot(connection))
            return QStringLiteral("This X server refuses to let Markora read the screen. Check "
                                  "its security settings, then restart Markora.");
        return {};
    }

private:
    std::unique_ptr<DisplayProbes> m_probes;
};

} // namespace

std::unique_ptr<Permissions> createX11Permissions() {
    return std::make_unique<X11Permissions>();
}

} // namespace markora::platform
