#pragma once

#include <QByteArray>

#include <cstdint>
#include <xcb/xcb.h>

class QRegion;
class QWindow;

namespace markora::platform::x11 {

// The application's own X connection, shared with Qt's window system integration. Null
// when the application does not run on X11 (offscreen tests), and every service then
// does nothing.
xcb_connection_t* connection();
xcb_window_t rootWindow(xcb_connection_t* connection);
xcb_atom_t atom(xcb_connection_t* connection, const QByteArray& name);
// The native window of a Qt window, creating it when it does not exist yet.
xcb_window_t nativeWindow(QWindow& window);

// Reads a CARDINAL or WINDOW or ATOM list property; empty when absent.
QByteArray propertyBytes(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                         xcb_atom_t type, std::uint32_t maxLongs = 4096);
bool hasWindowManager(xcb_connection_t* connection);
// Whether the server offers this client XInput 2.2 or later; asking is what lets the client
// use it.
bool hasXInput22(xcb_connection_t* connection);
// Sets the input shape (SK_INPUT) of `window` to `region`, given in device-independent pixels
// of a window shown at `devicePixelRatio`; rounded outwards to whole native pixels.
void setInputShape(xcb_connection_t* connection, xcb_window_t window, qreal devicePixelRatio,
                   const QRegion& region);

} // namespace markora::platform::x11
