#include "platform/WindowStacking.h"
#include "platform/X11Connection.h"
#include "platform/X11EventStream.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace markora::platform {
namespace {

// Window managers stack their clients in layers of their own (above, full screen) and raise
// a client over its peers when it is clicked, so stay-on-top hints alone do not hold our
// order. The floating windows are override-redirect instead and are restacked here
// whenever another window is mapped or restacked.
class X11WindowStacking final : public WindowStacking {
public:
    X11WindowStacking() {
        m_pending.setSingleShot(true);
        m_pending.setInterval(0);
        QObject::connect(&m_pending, &QTimer::timeout, [this] { restack(); });
    }

    void prepareFloatingWindow(QWindow& window) override {
        xcb_connection_t* connection = x11::connection();
        if (!connection)
            return;
        const uint32_t allDesktops = 0xFFFFFFFF;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, x11::nativeWindow(window),
                            x11::atom(connection, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                            &allDesktops);
        xcb_flush(connection);
    }

    void keepAbove(QWindow& window, StackingLayer layer) override {
        forget(window);
        m_entries.push_back({&window, layer, m_sequence++});
        startWatching();
    }

    void forget(QWindow& window) override {
        std::erase_if(m_entries, [&](const Entry& e) { return e.window == &window || !e.window; });
        std::erase_if(m_ordinary, [&](const QPointer<QWindow>& w) { return w == &window || !w; });
    }

    void keepOrdinary(QWindow& window) override {
        forget(window);
        m_ordinary.emplace_back(&window);
        startWatching();
    }

    void giveKeyboardFocus(QWindow& window) override {
        xcb_connection_t* connection = x11::connection();
        if (!connection || !window.isVisible())
            return;
        // Qt asks for the focus with the time of the last event it saw; the server ignores
        // that when another client has moved the focus since, as a window manager does
        // when ours was unmapped. Our floating windows bypass the window manager, so the
        // request goes straight to the server, timed now.
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, x11::nativeWindow(window),
                            XCB_CURRENT_TIME);
        xcb_flush(connection);
    }

    void restack() override {
        xcb_connection_t* connection = x11::connection();
        if (!connection)
            return;
        std::erase_if(m_entries, [](const Entry& e) { return !e.window; });
        std::vector<Entry> order = m_entries;
        std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
            return a.layer != b.layer ? a.layer < b.layer : a.sequence < b.sequence;
        });
        std::vector<xcb_window_t> bottomToTop;
        for (const Entry& entry : order)
            if (entry.window->isVisible())
                bottomToTop.push_back(x11::nativeWindow(*entry.window));
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            const bool registered =
                std::any_of(m_entries.begin(), m_entries.end(),
                            [&](const Entry& e) { return e.window == window; }) ||
                std::find(m_ordinary.begin(), m_ordinary.end(), window) != m_ordinary.end();
            if (!registered && window->isVisible() && window->handle())
                bottomToTop.push_back(x11::nativeWindow(*window));
        }
        m_ownWindows = bottomToTop;
        for (const xcb_window_t window : bottomToTop) {
            const uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        }
        xcb_flush(connection);
    }

private:
    struct Entry {
        QPointer<QWindow> window;
        StackingLayer layer;
        quint64 sequence;
    };

    void startWatching() {
        if (m_watcher)
            return;
        m_watcher = std::make_unique<x11::EventStream>(
            [this](const xcb_generic_event_t& event) { onRootEvent(event); });
        if (!m_watcher->isValid()) {
            m_watcher.reset();
            return;
        }
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_watcher->connection(), m_watcher->root(), XCB_CW_EVENT_MASK,
                                     &mask);
        xcb_flush(m_watcher->connection());
    }

    void onRootEvent(const xcb_generic_event_t& event) {
        xcb_window_t window = XCB_NONE;
        switch (event.response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
            window = reinterpret_cast<const xcb_map_notify_event_t&>(event).window;
            break;
        case XCB_CONFIGURE_NOTIFY:
            window = reinterpret_cast<const xcb_configure_notify_event_t&>(event).window;
            break;
        default:
            return;
        }
        // Our own restacking reports our windows; answering those would never end.
        if (std::find(m_ownWindows.begin(), m_ownWindows.end(), window) != m_ownWindows.end())
            return;
        m_pending.start();
    }

    std::vector<Entry> m_entries;
    std::vector<QPointer<QWindow>> m_ordinary;
    std::vector<xcb_window_t> m_ownWindows;
    quint64 m_sequence = 0;
    QTimer m_pending;
    std::unique_ptr<x11::EventStream> m_watcher;
};

} // namespace

std::unique_ptr<WindowStacking> createX11WindowStacking() {
    return std::make_unique<X11WindowStacking>();
}

} // namespace markora::platform
