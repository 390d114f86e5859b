/*
 * Works out which parts of the first screen docks and panels reserve, and says when that may have
 * changed. reserved() gathers the top-level windows, reads each one's strut into a twelve-value
 * Strut, and hands them all, with the screen size, to reservedRegion. setChangeHandler stores the
 * callback and, on its first successful call, opens an event stream on the root window whose map,
 * unmap and property events trigger it. Later calls only swap the callback.
 */
#include "platform/ReservedAreas.h"
#include "platform/X11Connection.h"
#include "platform/X11EventStream.h"

#include <cstdlib>
#include <cstring>

namespace markora::platform {
namespace {

// The window manager's _NET_CLIENT_LIST comes first. Its bytes are read as whole window ids, so 10
// bytes give 2 windows and the 2 left over are dropped. A list shorter than one id falls back to
// the root's direct children.
std::vector<xcb_window_t> topLevelWindows(xcb_connection_t* connection, xcb_window_t root) {
    std::vector<xcb_window_t> windows;
    const QByteArray list = x11::propertyBytes(
        connection, root, x11::atom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    if (list.size() >= static_cast<qsizetype>(sizeof(xcb_window_t))) {
        windows.resize(static_cast<std::size_t>(list.size()) / sizeof(xcb_window_t));
        std::memcpy(windows.data(), list.constData(), windows.size() * sizeof(xcb_window_t));
        return windows;
    }
    if (auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)) {
        const xcb_window_t* data = xcb_query_tree_children(tree);
        windows.assign(data, data + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    return windows;
}

// Docks and panels name their strips in _NET_WM_STRUT_PARTIAL, older ones only the widths
// (whole edges) in _NET_WM_STRUT. Qt does not leave them out of a screen's available
// geometry once there is more than one screen, so they are read here.
class X11ReservedAreas final : public ReservedAreas {
public:
    QRegion reserved() override {
        xcb_connection_t* connection = x11::connection();
        if (!connection)
            return {};
        // Only the first root in the setup is used, and its pixel size bounds the region.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t root = screen->root;
        const QSize size(screen->width_in_pixels, screen->height_in_pixels);
        std::vector<Strut> struts;
        for (const xcb_window_t window : topLevelWindows(connection, root)) {
            Strut strut{};
            QByteArray bytes = x11::propertyBytes(connection, window,
                                                  x11::atom(connection, "_NET_WM_STRUT_PARTIAL"),
                                                  XCB_ATOM_CARDINAL, 12);
            // 48 bytes are the 12 CARDINALs of the partial form. A shorter reply means there is no
            // partial strut, and the window's older 4-value strut is tried instead.
            if (bytes.size() >= 48) {
                std::memcpy(strut.data(), bytes.constData(), 48);
            } else {
                bytes =
                    x11::propertyBytes(connection, window, x11::atom(connection, "_NET_WM_STRUT"),
                                       XCB_ATOM_CARDINAL, 4);
                // A window with neither property reserves nothing.
                if (bytes.size() < 16)
                    continue;
                std::memcpy(strut.data(), bytes.constData(), 16);
                // The older form holds only the left, right, top and bottom widths. Its start
                // fields stay zero from Strut{}, and the end fields are set to the last row or
                // column. On a 1920x1080 screen, the left and right edges span rows 0..1079 and
                // the top and bottom span columns 0..1919.
                const auto w = static_cast<std::uint32_t>(size.width() - 1);
                const auto h = static_cast<std::uint32_t>(size.height() - 1);
                strut[5] = strut[7] = h;
                strut[9] = strut[11] = w;
            }
            struts.push_back(strut);
        }
        return reservedRegion(struts, size);
    }

    void setChangeHandler(std::function<void()> handler) override {
        m_handler = std::move(handler);
        if (m_stream)
            return;
        // Maps and unmaps of the root's children, or changes to the work area or client list, can
        // move struts. The handler is read when each event arrives, so a later setChangeHandler
        // takes effect without a new stream.
        m_stream = std::make_unique<x11::EventStream>([this](const xcb_generic_event_t& event) {
            const uint8_t type = event.response_type & 0x7f;
            bool relevant = type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY;
            if (type == XCB_PROPERTY_NOTIFY) {
                // Atoms are the server's, the same on every connection.
                const xcb_atom_t changed =
                    reinterpret_cast<const xcb_property_notify_event_t&>(event).atom;
                xcb_connection_t* connection = x11::connection();
                relevant = connection && (changed == x11::atom(connection, "_NET_WORKAREA") ||
                                          changed == x11::atom(connection, "_NET_CLIENT_LIST"));
            }
            if (relevant && m_handler)
                m_handler();
        });
        // A stream that failed to open is dropped, so the next setChangeHandler call tries again.
        if (!m_stream->isValid()) {
            m_stream.reset();
            return;
        }
        // The selection is made on the stream's own connection, which is where the events are
        // delivered.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_stream->connection(), m_stream->root(), XCB_CW_EVENT_MASK,
                                     &mask);
        xcb_flush(m_stream->connection());
    }

private:
    std::function<void()> m_handler;
    std::unique_ptr<x11::EventStream> m_stream;
};

} // namespace

std::unique_ptr<ReservedAreas> createX11ReservedAreas() {
    return std::make_unique<X11ReservedAreas>();
}

} // namespace markora::platform
