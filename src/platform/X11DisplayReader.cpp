#include "platform/X11DisplayReader.h"

#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

namespace markora::platform::x11 {
namespace {

template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;
template <typename Reply> ReplyPtr<Reply> owned(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

xcb_visualtype_t* visualOf(const xcb_screen_t& screen) {
    for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem;
         xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == screen.root_visual)
                return visuals.data;
    return nullptr;
}

} // namespace

DisplayReader::DisplayReader(xcb_connection_t* connection)
    : m_connection(connection) {
    if (m_connection)
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
}

DisplayReader::~DisplayReader() {
    detach();
}

bool DisplayReader::pixelsFit() const {
    // The read copies the server's words as they are: 0x??RRGGBB in this machine's order.
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    if (setup->image_byte_order !=
        (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? XCB_IMAGE_ORDER_LSB_FIRST
                                                        : XCB_IMAGE_ORDER_MSB_FIRST))
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (screen->root_depth != 24)
        return false;
    bool thirtyTwoBits = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats))
        if (formats.data->depth == 24)
            thirtyTwoBits = formats.data->bits_per_pixel == 32 && formats.data->scanline_pad == 32;
    const xcb_visualtype_t* visual = visualOf(*screen);
    return thirtyTwoBits && visual && visual->red_mask == 0xff0000 &&
           visual->green_mask == 0x00ff00 && visual->blue_mask == 0x0000ff;
}

bool DisplayReader::prepare() {
    if (!m_connection)
        return false;
    // The root window grows and shrinks with the displays.
    auto geometry =
        owned(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_root), nullptr));
    if (!geometry)
        return false;
    return ensure(std::size_t(geometry->width) * geometry->height * 4);
}

bool DisplayReader::ensure(std::size_t bytes) {
    if (!m_connection || m_unavailable)
        return false;
    if (m_segment && m_bytes >= bytes)
        return true;
    if (!m_checked) {
        m_checked = true;
        const xcb_query_extension_reply_t* shm =
            xcb_get_extension_data(m_connection, &xcb_shm_id);
        m_unavailable = !shm || !shm->present || !pixelsFit() ||
                        !owned(xcb_shm_query_version_reply(
                            m_connection, xcb_shm_query_version(m_connection), nullptr));
        if (m_unavailable)
            return false;
    }
    detach();
    if (!attach(bytes)) {
        // A server that cannot reach our memory (another machine, another IPC namespace)
        // will not reach it next time either.
        m_unavailable = true;
        return false;
    }
    return true;
}

bool DisplayReader::attach(std::size_t bytes) {
    m_id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_id < 0)
        return false;
    void* memory = shmat(m_id, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(m_id, IPC_RMID, nullptr);
        m_id = -1;
        return false;
    }
    m_memory = static_cast<std::uint8_t*>(memory);
    m_bytes = bytes;
    // Touches every page now, so that the first read pays no page faults.
    std::memset(m_memory, 0, m_bytes);
    const std::uint32_t segment = xcb_generate_id(m_connection);
    xcb_generic_error_t* error =
        xcb_request_check(m_connection, xcb_shm_attach_checked(m_connection, segment, m_id, 0));
    // Marked for removal at once: the segment goes with the last process attached to it,
    // even when this one is killed.
    shmctl(m_id, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        shmdt(m_memory);
        m_memory = nullptr;
        m_bytes = 0;
        m_id = -1;
        return false;
    }
    m_segment = segment;
    return true;
}

void DisplayReader::detach() {
    if (m_segment && m_connection && !xcb_connection_has_error(m_connection)) {
        xcb_shm_detach(m_connection, m_segment);
        xcb_flush(m_connection);
    }
    m_segment = 0;
    if (m_memory)
        shmdt(m_memory);
    m_memory = nullptr;
    m_bytes = 0;
    m_id = -1;
}

QImage DisplayReader::read(const QRect& area) {
    const std::size_t bytes = std::size_t(area.width()) * area.height() * 4;
    if (area.isEmpty() || !ensure(bytes))
        return {};
    xcb_generic_error_t* error = nullptr;
    auto reply = owned(xcb_shm_get_image_reply(
        m_connection,
        xcb_shm_get_image(m_connection, m_root, std::int16_t(area.x()), std::int16_t(area.y()),
                          std::uint16_t(area.width()), std::uint16_t(area.height()), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment, 0),
        &error));
    if (error || !reply || reply->size < bytes) {
        std::free(error);
        return {};
    }
    QImage image(area.size(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // The server leaves the unused top byte as it likes; Qt wants it opaque.
    const auto* from = reinterpret_cast<const std::uint32_t*>(m_memory);
    for (int y = 0; y < area.height(); ++y) {
        auto* to = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        const std::uint32_t* row = from + std::size_t(y) * area.width();
        for (int x = 0; x < area.width(); ++x)
            to[x] = row[x] | 0xff000000u;
    }
    return image;
}

} // namespace markora::platform::x11
