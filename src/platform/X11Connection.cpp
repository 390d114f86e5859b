/*
 * Small XCB helpers over Qt's own X connection: finding it, the root window, atoms cached by name,
 * native window ids, raw property bytes, and probes for XInput 2.2 and a window manager. Each
 * request waits for its reply at once, and each reply is released with free after reading.
 */
#include "platform/X11Connection.h"

#include <QGuiApplication>
#include <QHash>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <xcb/xinput.h>

namespace markora::platform::x11 {

xcb_connection_t* connection() {
    auto* app = qGuiApp;
    // Null without a QGuiApplication, or on a platform other than X11.
    if (!app)
        return nullptr;
    auto* native = app->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // The root of the first screen only.
    return xcb_setup_roots_iterator(setup).data->root;
}

xcb_atom_t atom(xcb_connection_t* connection, const QByteArray& name) {
    // Atoms never change for the life of the server; one cache per connection is enough
    // since an application has one display.
    static QHash<QByteArray, xcb_atom_t> cache;
    if (const auto found = cache.constFind(name); found != cache.cend())
        return *found;
    auto* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()),
        nullptr);
    // A failed request yields XCB_ATOM_NONE, which is not cached, so a later call asks the server
    // again.
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    if (result != XCB_ATOM_NONE)
        cache.insert(name, result);
    return result;
}

xcb_window_t nativeWindow(QWindow& window) {
    // Narrows Qt's pointer-sized id to the 32-bit X window id.
    return static_cast<xcb_window_t>(window.winId());
}

QByteArray propertyBytes(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                         xcb_atom_t type, std::uint32_t maxLongs) {
    auto* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, maxLongs), nullptr);
    QByteArray bytes;
    // A reply type of NONE means the property is absent. maxLongs counts 32-bit units, so a value
    // of 1 reads at most 4 bytes.
    if (reply && reply->type != XCB_ATOM_NONE) {
        const int length = xcb_get_property_value_length(reply);
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), length);
    }
    std::free(reply);
    return bytes;
}

bool hasXInput22(xcb_connection_t* connection) {
    const auto* extension = xcb_get_extension_data(connection, &xcb_input_id);
    if (!extension || !extension->present)
        return false;
    auto* version = xcb_input_xi_query_version_reply(
        connection, xcb_input_xi_query_version(connection, 2, 2), nullptr);
    // A missing reply counts as not recent.
    const bool recent = version && (version->major_version > 2 || (version->major_version == 2 &&
                                                                   version->minor_version >= 2));
    std::free(version);
    return recent;
}

bool hasWindowManager(xcb_connection_t* connection) {
    const QByteArray check =
        propertyBytes(connection, rootWindow(connection),
                      atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1);
    // Four bytes hold one WINDOW id; the window it names is not checked further.
    return check.size() >= 4;
}

} // namespace markora::platform::x11
