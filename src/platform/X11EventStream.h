#pragma once

#include <QObject>

#include <functional>
#include <xcb/xcb.h>

class QSocketNotifier;

namespace markora::platform::x11 {

// A private connection to the application's display whose events are handed to a callback
// on the main thread. Events selected here never reach Qt's own connection, so watching
// the root window does not disturb Qt's event handling.
class EventStream : public QObject {
public:
    using Handler = std::function<void(const xcb_generic_event_t&)>;

    explicit EventStream(Handler handler, QObject* parent = nullptr);
    ~EventStream() override;

    bool isValid() const { return m_connection != nullptr; }
    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    // Hands over every event already read; call after a request that waited for a reply,
    // since a reply read can queue events without waking the socket.
    void drain();

private:
    Handler m_handler;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace markora::platform::x11
