#include "platform/ForeignWindows.h"
#include "platform/X11Connection.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace markora::platform {
namespace {

std::vector<xcb_window_t> windowList(const QByteArray& bytes) {
    std::vector<xcb_window_t> windows(static_cast<std::size_t>(bytes.size()) /
                                      sizeof(xcb_window_t));
    if (!windows.empty())
        std::memcpy(windows.data(), bytes.constData(), windows.size() * sizeof(xcb_window_t));
    return windows;
}

// Qt's logical global point to the server's pixels: screens keep their origin and scale
// about it.
QPoint toNative(QPoint point) {
    if (const QScreen* screen = QGuiApplication::screenAt(point)) {
        const QPoint origin = screen->geometry().topLeft();
        return origin + (point - origin) * screen->devicePixelRatio();
    }
    return point;
}

// Bottom to top, as the window manager stacks its clients; without one, the root's
// children in the server's stacking order.
std::vector<xcb_window_t> stackingOrder(xcb_connection_t* connection, xcb_window_t root) {
    const QByteArray list = x11::propertyBytes(
        connection, root, x11::atom(connection, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (!list.isEmpty())
        return windowList(list);
    std::vector<xcb_window_t> children;
    if (auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)) {
        const xcb_window_t* data = xcb_query_tree_children(tree);
        children.assign(data, data + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    return children;
}

bool isViewable(xcb_connection_t* connection, xcb_window_t window) {
    auto* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

bool isDesktopOrDock(xcb_connection_t* connection, xcb_window_t window) {
    const QByteArray bytes = x11::propertyBytes(
        connection, window, x11::atom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32);
    const xcb_atom_t desktop = x11::atom(connection, "_NET_WM_WINDOW_TYPE_DESKTOP");
    const xcb_atom_t dock = x11::atom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
    for (const xcb_atom_t type : windowList(bytes))
        if (type == desktop || type == dock)
            return true;
    return false;
}

std::optional<std::int64_t> ownerPid(xcb_connection_t* connection, xcb_window_t window) {
    const QByteArray bytes = x11::propertyBytes(
        connection, window, x11::atom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 1);
    if (bytes.size() < 4)
        return std::nullopt;
    std::uint32_t pid = 0;
    std::memcpy(&pid, bytes.constData(), sizeof pid);
    return pid;
}

bool frameContains(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                   QPoint nativePoint) {
    auto* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    auto* origin = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    bool inside = false;
    if (geometry && origin)
        inside = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height)
                     .contains(nativePoint);
    std::free(geometry);
    std::free(origin);
    return inside;
}

class X11ForeignWindows final : public ForeignWindows {
public:
    std::optional<ForeignWindow> windowAt(QPoint globalPoint) override {
        xcb_connection_t* connection = x11::connection();
        if (!connection)
            return std::nullopt;
        const xcb_window_t root = x11::rootWindow(connection);
        const QPoint point = toNative(globalPoint);
        const auto order = stackingOrder(connection, root);
        const std::int64_t ownPid = ::getpid();
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            const auto pid = ownerPid(connection, *it);
            if (!pid || *pid == ownPid)
                continue;
            if (!isViewable(connection, *it) || isDesktopOrDock(connection, *it))
                continue;
            if (frameContains(connection, root, *it, point))
                return ForeignWindow{*it, *pid};
        }
        return std::nullopt;
    }

    void activate(const ForeignWindow& target, std::function<void()> whenActive) override {
        xcb_connection_t* connection = x11::connection();
        if (!connection)
            return;
        const xcb_window_t root = x11::rootWindow(connection);
        if (x11::hasWindowManager(connection)) {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = target.window;
            message.type = x11::atom(connection, "_NET_ACTIVE_WINDOW");
            message.data.data32[0] = 2; // requested by a pager-like tool, not an application
            message.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(connection, 0, root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&message));
        } else {
            xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, target.window,
                                XCB_CURRENT_TIME);
        }
        xcb_flush(connection);
        if (whenActive)
            watchForFocus(target.window, std::move(whenActive));
    }

    void takeFocus(QWindow& ownWindow) override {
        xcb_connection_t* connection = x11::connection();
        if (!connection)
            return;
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, x11::nativeWindow(ownWindow),
                            XCB_CURRENT_TIME);
        xcb_flush(connection);
    }

private:
    // Keys sent before the window manager has granted the request would still go to the
    // previous window. The focus is looked at on a timer, so the main thread keeps running.
    void watchForFocus(xcb_window_t window, std::function<void()> whenActive) {
        auto* timer = new QTimer(&m_watches);
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, window, whenActive] {
            xcb_connection_t* connection = x11::connection();
            if (!connection)
                return;
            auto* focus =
                xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
            const bool focused = focus && focus->focus == window;
            std::free(focus);
            if (!focused && clock->elapsed() < focusBoundMs)
                return;
            timer->stop();
            timer->deleteLater();
            whenActive();
        });
        timer->start(focusPollMs);
    }

    static constexpr int focusPollMs = 5;
    static constexpr int focusBoundMs = 300;
    QObject m_watches;
};

} // namespace

std::unique_ptr<ForeignWindows> createX11ForeignWindows() {
    return std::make_unique<X11ForeignWindows>();
}

} // namespace markora::platform
