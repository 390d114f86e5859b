// System-wide hot key on X11: a passive key grab on the root window, in the four Caps Lock
// and Num Lock variants so that the lock keys do not get in the way.
#include "platform/GlobalHotKey.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <array>
#include <vector>

namespace markora::platform {
namespace {

constexpr std::array<uint16_t, 4> lockVariants{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                               XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr uint8_t badAccess = 10;

class NullGlobalHotKey final : public GlobalHotKey {
public:
    using GlobalHotKey::GlobalHotKey;
    GrabResult setKeys(std::optional<Keys> keys) override {
        return keys ? GrabResult::unavailable : GrabResult::cleared;
    }
};

class X11GlobalHotKey final : public GlobalHotKey, public QAbstractNativeEventFilter {
public:
    X11GlobalHotKey(xcb_connection_t* connection, QObject* parent)
        : GlobalHotKey(parent)
        , m_connection(connection)
        , m_symbols(xcb_key_symbols_alloc(connection)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        enableDetectableAutoRepeat();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~X11GlobalHotKey() override {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        ungrab();
        xcb_key_symbols_free(m_symbols);
    }

    GrabResult setKeys(std::optional<Keys> keys) override {
        ungrab();
        if (!keys)
            return GrabResult::cleared;

        uint16_t modifiers = 0;
        if (keys->control)
            modifiers |= XCB_MOD_MASK_CONTROL;
        if (keys->shift)
            modifiers |= XCB_MOD_MASK_SHIFT;
        if (keys->alt)
            modifiers |= XCB_MOD_MASK_1;
        if (keys->super)
            modifiers |= XCB_MOD_MASK_4;

        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keys->keysym);
        if (!codes || codes[0] == XCB_NO_SYMBOL) {
            free(codes);
            return GrabResult::unknownKey;
        }
        // A keysym can sit on several keys; the first is the one the user presses.
        const xcb_keycode_t code = codes[0];
        free(codes);

        bool conflict = false;
        // Not owner events: even while one of our own windows has the keyboard, the
        // combination arrives on the root window, where we look for it.
        for (const uint16_t lock : lockVariants) {
            const auto cookie =
                xcb_grab_key_checked(m_connection, 0, m_root, modifiers | lock, code,
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
                conflict = conflict || error->error_code == badAccess;
                free(error);
            } else {
                m_grabs.push_back({code, static_cast<uint16_t>(modifiers | lock)});
            }
        }
        if (conflict) {
            ungrab();
            return GrabResult::heldByAnotherClient;
        }
        m_keycode = code;
        return GrabResult::grabbed;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (m_keycode == 0 || eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const uint8_t type = event->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        if (key->event != m_root || key->detail != m_keycode)
            return false;
        if (type == XCB_KEY_PRESS) {
            m_isDown = true;
        } else if (std::exchange(m_isDown, false)) {
            // Matched by key code alone: the modifiers may already be up.
            emit released();
        }
        return true;
    }

private:
    struct Grab {
        xcb_keycode_t code;
        uint16_t modifiers;
    };

    void ungrab() {
        for (const auto& grab : m_grabs)
            xcb_ungrab_key(m_connection, grab.code, m_root, grab.modifiers);
        if (!m_grabs.empty())
            xcb_flush(m_connection);
        m_grabs.clear();
        m_keycode = 0;
        m_isDown = false;
    }

    // Without it a held key repeats as press/release pairs and would toggle repeatedly.
    void enableDetectableAutoRepeat() {
        const auto flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        auto* reply = xcb_xkb_per_client_flags_reply(
            m_connection,
            xcb_xkb_per_client_flags(m_connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
            nullptr);
        free(reply);
    }

    xcb_connection_t* m_connection;
    xcb_key_symbols_t* m_symbols;
    xcb_window_t m_root = XCB_NONE;
    std::vector<Grab> m_grabs;
    xcb_keycode_t m_keycode = 0;
    bool m_isDown = false;
};

} // namespace

std::unique_ptr<GlobalHotKey> createX11GlobalHotKey() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection())
        return std::make_unique<X11GlobalHotKey>(x11->connection(), nullptr);
    return std::make_unique<NullGlobalHotKey>();
}

} // namespace markora::platform
