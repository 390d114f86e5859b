#include "platform/X11WithdrawalWatch.h"

#include "platform/X11EventStream.h"

#include <QRegion>
#include <QWindow>

#include <xcb/damage.h>

#include <cstdlib>
#include <vector>

namespace markora::platform {
namespace {

template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;
template <typename Reply> ReplyPtr<Reply> owned(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

class X11WithdrawalWatch final : public WithdrawalWatch {
public:
    // Events are read only from the main loop, after the set-up below has been answered,
    // so everything the handler sees happened after the selections took effect.
    X11WithdrawalWatch()
        : m_stream([this](const xcb_generic_event_t& event) { handle(event); }) {}

    bool start(const QList<QWindow*>& shown) {
        xcb_connection_t* c = m_stream.connection();
        if (!c)
            return false;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
        if (!damage || !damage->present)
            return false;
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        owned(xcb_damage_query_version_reply(
            c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        const xcb_damage_damage_t damageId = xcb_generate_id(c);
        xcb_damage_create(c, damageId, m_stream.root(), XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);

        // Damage is reported only inside the screen: the part of a window beyond its edge
        // (a toolbar pushed past it, a shadow) is never drawn again.
        auto rootGeometry =
            owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, m_stream.root()), nullptr));
        if (!rootGeometry)
            return false;
        const QRect screenArea(0, 0, rootGeometry->width, rootGeometry->height);
        for (QWindow* window : shown) {
            const auto id = xcb_window_t(window->winId());
            const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
            auto attributes = owned(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
            auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
            auto origin = owned(xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, id, m_stream.root(), 0, 0), nullptr));
            // A window the server does not show needs no waiting for.
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !geometry ||
                !origin)
                continue;
            Window watched;
            watched.qwindow = window;
            watched.id = id;
            watched.area = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height)
                               .intersected(screenArea);
            m_windows.push_back(std::move(watched));
        }
        // The replies above prove the selections and the damage object are in place.
        m_stream.drain();
        return true;
    }

    void follow(const QList<QWindow*>& withdrawn, std::function<void()> drawnOver) override {
        for (Window& window : m_windows)
            window.followed = withdrawn.contains(window.qwindow);
        m_drawnOver = std::move(drawnOver);
    }

    bool allClear() const override {
        for (const Window& window : m_windows)
            if (window.followed && (!window.gone || !window.undrawn.isEmpty()))
                return false;
        return true;
    }

    void requireNewDrawing() override {
        for (Window& window : m_windows)
            if (window.gone)
                window.undrawn = QRegion(window.area);
    }

private:
    struct Window {
        QWindow* qwindow = nullptr;
        xcb_window_t id = XCB_NONE;
        QRect area; // in the root window's pixels
        bool followed = false;
        bool gone = false;
        QRegion undrawn; // what has not been drawn since the window went
    };

    void handle(const xcb_generic_event_t& event) {
        const uint8_t type = event.response_type & 0x7f;
        bool touched = false;
        if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) {
            // Both notices start with the event and window fields in the same places.
            const auto& notice = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
            for (Window& window : m_windows)
                if (window.id == notice.window && !window.gone) {
                    window.gone = true;
                    window.undrawn = QRegion(window.area);
                }
        } else if (type == m_damageEvent) {
            const auto& notice = reinterpret_cast<const xcb_damage_notify_event_t&>(event);
            const QRect drawn(notice.area.x, notice.area.y, notice.area.width, notice.area.height);
            for (Window& window : m_windows)
                if (window.gone && window.area.intersects(drawn)) {
                    window.undrawn -= drawn;
                    touched = touched || window.followed;
                }
        }
        if (touched && m_drawnOver)
            m_drawnOver();
    }

    x11::EventStream m_stream;
    uint8_t m_damageEvent = 0;
    std::vector<Window> m_windows;
    std::function<void()> m_drawnOver;
};

} // namespace

std::unique_ptr<WithdrawalWatch> createX11WithdrawalWatch(const QList<QWindow*>& shown) {
    auto watch = std::make_unique<X11WithdrawalWatch>();
    if (!watch->start(shown))
        return nullptr;
    return watch;
}

} // namespace markora::platform
