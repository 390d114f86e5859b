#include "platform/DisplayProbes.h"
#include "platform/X11Connection.h"

#include <cstdlib>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

namespace markora::platform {
namespace {

class X11DisplayProbes final : public DisplayProbes {
public:
    bool hasCompositor() override {
        xcb_connection_t* connection = x11::connection();
        if (!connection)
            return false;
        const xcb_atom_t selection = x11::atom(connection, "_NET_WM_CM_S0");
        auto* reply = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, selection), nullptr);
        const bool owned = reply && reply->owner != XCB_NONE;
        std::free(reply);
        return owned;
    }

    bool isTrusted() override {
        if (!x11::connection())
            return false;
        // Neither extension comes or goes while the server runs. The version is asked on a
        // connection of our own: the server refuses a second, different version request on
        // the connection where Qt already negotiated its own.
        static const bool trusted = probeExtensions();
        return trusted;
    }

private:
    static bool acceptsSyntheticInput(xcb_connection_t* connection) {
        auto* reply = xcb_test_get_version_reply(connection,
                                                 xcb_test_get_version(connection, 2, 2), nullptr);
        const bool answered = reply != nullptr;
        std::free(reply);
        return answered;
    }

    static bool probeExtensions() {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        bool recent = false;
        if (!xcb_connection_has_error(connection)) {
            const auto* xtest = xcb_get_extension_data(connection, &xcb_test_id);
            // The server must also answer XTEST itself: some refuse synthetic input.
            recent = xtest && xtest->present && x11::hasXInput22(connection) &&
                     acceptsSyntheticInput(connection);
        }
        xcb_disconnect(connection);
        return recent;
    }
};

} // namespace

std::unique_ptr<DisplayProbes> createX11DisplayProbes() {
    return std::make_unique<X11DisplayProbes>();
}

} // namespace markora::platform
