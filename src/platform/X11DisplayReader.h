#pragma once

#include <QImage>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <xcb/xcb.h>

namespace markora::platform::x11 {

// Reads parts of the root window into images through one shared-memory segment that the
// display server writes into (MIT-SHM), so that a full-screen read is one request and no
// pixels travel over the socket. The segment is made once and kept: making it costs a
// round trip and page faults that a capture should not wait for.
class DisplayReader {
public:
    explicit DisplayReader(xcb_connection_t* connection);
    ~DisplayReader();
    DisplayReader(const DisplayReader&) = delete;
    DisplayReader& operator=(const DisplayReader&) = delete;

    // Makes the segment ready for reads of the whole root window; false where the server
    // offers no shared memory or its pixels are not 32-bit little-endian RGB.
    bool prepare();
    // `area` in the root window's pixels; a null image when the server cannot be read this
    // way (the caller then reads it over the socket).
    QImage read(const QRect& area);

private:
    bool ensure(std::size_t bytes);
    bool attach(std::size_t bytes);
    void detach();
    bool pixelsFit() const;

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_NONE;
    std::uint32_t m_segment = 0; // the server's name for it; 0 when none is attached
    int m_id = -1;
    std::uint8_t* m_memory = nullptr;
    std::size_t m_bytes = 0;
    bool m_checked = false;
    bool m_unavailable = false;
};

} // namespace markora::platform::x11
