#include "platform/SyntheticKeys.h"
#include "platform/X11Connection.h"

#include <cstdlib>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace markora::platform {
namespace {

class X11SyntheticKeys final : public SyntheticKeys {
public:
    bool sendKey(std::uint32_t keysym, bool isPress) override {
        xcb_connection_t* connection = x11::connection();
        if (!connection)
            return false;
        const auto* xtest = xcb_get_extension_data(connection, &xcb_test_id);
        if (!xtest || !xtest->present)
            return false;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : XCB_NO_SYMBOL;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        if (code == XCB_NO_SYMBOL)
            return false;
        xcb_test_fake_input(connection, isPress ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code,
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection);
        return true;
    }
};

} // namespace

std::unique_ptr<SyntheticKeys> createX11SyntheticKeys() {
    return std::make_unique<X11SyntheticKeys>();
}

} // namespace markora::platform
