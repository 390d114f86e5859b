#include "platform/PointerTap.h"
#include "platform/StderrWriter.h"
#include "platform/StopSignals.h"
#include "platform/X11Connection.h"
#include "platform/X11StylusWatch.h"
#include "shared/FramePacing.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/render.h>

namespace markora::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t grabbedEvents =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_MOTION;
// While the handler is behind, the thread looks at the clock this often.
constexpr int watchIntervalMs = 50;

Qt::KeyboardModifiers modifiersOf(uint16_t state) {
    Qt::KeyboardModifiers modifiers;
    if (state & XCB_MOD_MASK_SHIFT)
        modifiers |= Qt::ShiftModifier;
    if (state & XCB_MOD_MASK_CONTROL)
        modifiers |= Qt::ControlModifier;
    if (state & XCB_MOD_MASK_1)
        modifiers |= Qt::AltModifier;
    if (state & XCB_MOD_MASK_4)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

// Glyphs of the X cursor font for Qt's standard shapes.
uint16_t cursorFontGlyph(Qt::CursorShape shape) {
    switch (shape) {
    case Qt::IBeamCursor:
        return 152; // xterm
    case Qt::CrossCursor:
        return 34; // crosshair
    case Qt::PointingHandCursor:
        return 60; // hand2
    default:
        return 68; // left_ptr
    }
}

xcb_render_pictformat_t argbFormat(xcb_connection_t* connection) {
    auto* reply = xcb_render_query_pict_formats_reply(
        connection, xcb_render_query_pict_formats(connection), nullptr);
    xcb_render_pictformat_t format = 0;
    if (!reply)
        return format;
    for (auto it = xcb_render_query_pict_formats_formats_iterator(reply); it.rem;
         xcb_render_pictforminfo_next(&it)) {
        const xcb_render_pictforminfo_t& info = *it.data;
        if (info.type == XCB_RENDER_PICT_TYPE_DIRECT && info.depth == 32 &&
            info.direct.alpha_shift == 24 && info.direct.alpha_mask == 0xff &&
            info.direct.red_shift == 16 && info.direct.green_shift == 8 &&
            info.direct.blue_shift == 0) {
            format = info.id;
            break;
        }
    }
    std::free(reply);
    return format;
}

// A passive grab of button 1 on the root window, in synchronous pointer mode: the server
// freezes the pointer at each left press until this client says what to do with it.
xcb_generic_error_t* grabLeftButton(xcb_connection_t* connection, xcb_window_t root) {
    return xcb_request_check(
        connection, xcb_grab_button_checked(connection, 0, root, grabbedEvents, XCB_GRAB_MODE_SYNC,
                                            XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                            XCB_BUTTON_INDEX_1, XCB_MOD_MASK_ANY));
}

// The tap lives by that grab. The answer to each press comes from a thread with a
// connection of its own, so the main thread's work never delays it; a taken press keeps
// the grab (and its drags and release come here), any other press is replayed to the
// window under it as if there had been no grab.
class X11PointerTap final : public PointerTap {
public:
    X11PointerTap(std::chrono::milliseconds letGoAfter, PressDecisionObserver observer)
        : m_letGoAfter(letGoAfter)
        , m_observer(std::move(observer)) {}

    ~X11PointerTap() override { uninstall(); }

    bool install(Handler handler) override {
        if (m_thread.joinable())
            return true;
        const QByteArray display = qgetenv("DISPLAY");
        if (!x11::connection() || display.isEmpty())
            return false;
        int screenNumber = 0;
        xcb_connection_t* connection = xcb_connect(display.constData(), &screenNumber);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return false;
        }
        auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && roots.rem; ++i)
            xcb_screen_next(&roots);
        const xcb_window_t root = roots.data->root;
        // Caught for as long as the grab may be held, from before it is taken to after it
        // is gone: a stop from the terminal in between would freeze the display's pointer.
        // Asked for before the thread is there, a stop waits for it.
        m_stops = std::make_unique<StopSignals>();
        if (xcb_generic_error_t* error = grabLeftButton(connection, root)) {
            std::fputs("markora: another program holds the left mouse button of this display; "
                       "drawing input is off\n",
                       stderr);
            std::free(error);
            xcb_disconnect(connection);
            m_stops.reset();
            return false;
        }
        m_handler = std::move(handler);
        m_connection = connection;
        m_root = root;
        m_stylus = std::make_unique<X11StylusWatch>(connection, root);
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_stop = false;
        m_routed = 0;
        m_consumed = 0;
        m_consumedSeen = 0;
        m_grabbing = false;
        m_passingOn = false;
        m_log = std::make_unique<StderrWriter>();
        m_handovers = FramePacing();
        m_handovers.setInterval(fastestFrameInterval());
        m_handoverDue.reset();
        m_receiver = new QObject;
        m_thread = std::thread([this] { run(); });
        return true;
    }

    void uninstall() override {
        if (!m_thread.joinable())
            return;
        m_stop = true;
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
        m_thread.join();
        // Closing the connection ends its grabs, an active one included.
        m_stylus.reset();
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        // Only now may a stop stop the process at once; one asked for meanwhile happens here.
        m_stops.reset();
        ::close(m_wake);
        m_wake = -1;
        m_log.reset();
        // Events still queued for the handler go with their receiver.
        delete m_receiver;
        m_receiver = nullptr;
        m_queue.clear();
        m_handler = nullptr;
    }

    bool isInstalled() const override { return m_thread.joinable(); }

    void publish(std::shared_ptr<const PressRule> rule) override {
        const std::lock_guard lock(m_ruleMutex);
        m_rule = std::move(rule);
    }

    std::uint32_t makeCursor(const QCursor& cursor) override {
        xcb_connection_t* connection = x11::connection();
        if (!connection)
            return 0;
        if (cursor.shape() != Qt::BitmapCursor)
            return glyphCursor(connection, cursorFontGlyph(cursor.shape()));
        return imageCursor(connection, cursor.pixmap().toImage(), cursor.hotSpot());
    }

private:
    std::shared_ptr<const PressRule> rule() {
        const std::lock_guard lock(m_ruleMutex);
        return m_rule;
    }

    void run() {
        StopSignals& stops = *m_stops;
        const int fd = xcb_get_file_descriptor(m_connection);
        while (!m_stop) {
            if (xcb_connection_has_error(m_connection)) {
                // A connection that is gone holds no grab: a stop stops at once again.
                m_stops.reset();
                return;
            }
            // While a drag waits for its frame, what else the pointer does waits with it:
            // the thread sleeps until then and reads it all in one go.
            const int display = m_handoverDue ? -1 : fd;
            pollfd fds[3] = {
                {display, POLLIN, 0}, {m_wake, POLLIN, 0}, {stops.descriptor(), POLLIN, 0}};
            const bool behind = m_consumed.load() < m_routed;
            ::poll(fds, 3, pollTimeoutMs(behind));
            handleQueuedEvents();
            handOverIfDue();
            if (fds[2].revents & POLLIN)
                if (const int signalNumber = stops.takeRequest())
                    stopFor(signalNumber, stops);
            watch();
        }
    }

    void handleQueuedEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            handle(*event);
            std::free(event);
        }
    }

    // A stopped process that kept the grab would freeze the pointer of the whole display at
    // the next left press, until it went on. So the grab goes before the process stops, and
    // comes back once it goes on.
    void stopFor(int signalNumber, StopSignals& stops) {
        xcb_ungrab_button(m_connection, XCB_BUTTON_INDEX_1, m_root, XCB_MOD_MASK_ANY);
        // Presses the grab caught before it went are passed on, not lost; the round trip
        // brings in every one of them.
        m_passingOn = true;
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        handleQueuedEvents();
        if (m_grabbing) {
            m_grabbing = false;
            route({TappedEvent::Kind::letGo, {}, {}});
        }
        // Ends a press taken and still held, and one the grab caught as it went.
        xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);

        stops.stopNow(signalNumber);

        // The time spent stopped is nobody's delay in taking events.
        m_waitingSince = Clock::now();
        if (xcb_generic_error_t* error = grabLeftButton(m_connection, m_root)) {
            std::free(error);
            m_log->post("markora: another program took the left mouse button while Markora was "
                        "stopped; drawing input is off\n");
        }
        m_passingOn = false;
    }

    void handle(const xcb_generic_event_t& event) {
        if (m_stylus->take(event))
            return;
        switch (event.response_type & 0x7f) {
        case XCB_BUTTON_PRESS: {
            const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
            if (press.detail == XCB_BUTTON_INDEX_1)
                decide(press);
            return;
        }
        case XCB_MOTION_NOTIFY: {
            const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
            if (m_grabbing)
                route(withStylus({TappedEvent::Kind::drag, QPoint(motion.root_x, motion.root_y),
                                  modifiersOf(motion.state)}));
            return;
        }
        case XCB_BUTTON_RELEASE: {
            const auto& release = reinterpret_cast<const xcb_button_release_event_t&>(event);
            if (!m_grabbing || release.detail != XCB_BUTTON_INDEX_1)
                return;
            m_grabbing = false;
            // Another button still down would keep the grab; the press is over either way.
            xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
            xcb_flush(m_connection);
            route({TappedEvent::Kind::release, QPoint(release.root_x, release.root_y),
                   modifiersOf(release.state)});
            return;
        }
        default:
            return;
        }
    }

    void decide(const xcb_button_press_event_t& press) {
        const QPoint point(press.root_x, press.root_y);
        const std::shared_ptr<const PressRule> current = rule();
        const bool taken = !m_passingOn && current && !isStalled() && current->takesPress(point);
        if (taken) {
            xcb_allow_events(m_connection, XCB_ALLOW_ASYNC_POINTER, XCB_CURRENT_TIME);
            if (const std::uint32_t cursor = current->dragCursor())
                xcb_change_active_pointer_grab(m_connection, cursor, XCB_CURRENT_TIME,
                                               grabbedEvents);
            m_grabbing = true;
        } else {
            xcb_allow_events(m_connection, XCB_ALLOW_REPLAY_POINTER, XCB_CURRENT_TIME);
        }
        xcb_flush(m_connection);
        if (m_observer)
            m_observer({taken, Clock::now()});
        if (taken) {
            m_stylus->beginStroke();
            route(withStylus({TappedEvent::Kind::press, point, modifiersOf(press.state)}));
        }
    }

    // What the stylus drawing the stroke said with the event.
    TappedEvent withStylus(TappedEvent event) const {
        if (const auto stylus = m_stylus->stroke()) {
            if (stylus->pressure)
                event.pressures = {*stylus->pressure};
            event.eraserEnd = stylus->eraserEnd;
        }
        return event;
    }

    // Queues the event for the main thread, which is woken once for whatever queued up
    // before it came round: motions in a row join the drag still waiting, so a busy moment
    // costs the main thread one drag, however many positions it holds. Drags are handed over
    // at most once per display frame, since the canvas shows them no more often: the first
    // after a quiet frame goes at once, later ones join it at the frame's end. Presses,
    // releases and let-gos go at once, with whatever drag waits before them.
    void route(TappedEvent event) {
        const bool paced = event.kind == TappedEvent::Kind::drag;
        bool wake = false;
        {
            const std::lock_guard lock(m_queueMutex);
            if (event.kind == TappedEvent::Kind::drag && !m_queue.empty()) {
                TappedEvent& waiting = m_queue.back();
                if (waiting.kind == TappedEvent::Kind::drag &&
                    waiting.modifiers == event.modifiers &&
                    waiting.pressures.empty() == event.pressures.empty()) {
                    if (waiting.path.empty())
                        waiting.path.push_back(waiting.rootPoint);
                    waiting.path.push_back(event.rootPoint);
                    waiting.rootPoint = event.rootPoint;
                    waiting.pressures.insert(waiting.pressures.end(), event.pressures.begin(),
                                             event.pressures.end());
                    return;
                }
            }
            // Queued but not yet handed over: a drag waiting for its frame.
            wake = m_queue.empty() || (!paced && m_handoverDue);
            m_queue.push_back(std::move(event));
        }
        const Clock::time_point now = Clock::now();
        if (m_consumed.load() == m_routed)
            m_waitingSince = now;
        ++m_routed;
        if (!wake)
            return;
        const std::chrono::nanoseconds delay =
            paced ? m_handovers.delayAt(now) : std::chrono::nanoseconds::zero();
        if (delay > std::chrono::nanoseconds::zero())
            m_handoverDue = now + delay;
        else
            handOver(now);
    }

    void handOver(Clock::time_point now) {
        m_handoverDue.reset();
        m_handovers.painted(now);
        QMetaObject::invokeMethod(m_receiver, [this] { takeQueued(); }, Qt::QueuedConnection);
    }

    void handOverIfDue() {
        if (!m_handoverDue)
            return;
        const Clock::time_point now = Clock::now();
        if (now >= *m_handoverDue)
            handOver(now);
    }

    // Until the next drag is due, or while the handler is behind, until the next look at
    // the clock.
    int pollTimeoutMs(bool behind) const {
        int timeout = behind ? watchIntervalMs : -1;
        if (m_handoverDue) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*m_handoverDue -
                                                                           Clock::now());
            const int dueIn = int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
            timeout = timeout < 0 ? dueIn : std::min(timeout, dueIn);
        }
        return timeout;
    }

    // The fastest display sets the pace: no canvas shows a drag later than its frame.
    static std::chrono::nanoseconds fastestFrameInterval() {
        double hertz = 0;
        for (const QScreen* screen : QGuiApplication::screens())
            hertz = std::max(hertz, screen->refreshRate());
        return FramePacing::intervalForRefreshRate(hertz);
    }

    // On the main thread.
    void takeQueued() {
        std::vector<TappedEvent> events;
        {
            const std::lock_guard lock(m_queueMutex);
            events.swap(m_queue);
        }
        for (const TappedEvent& event : events) {
            if (m_handler)
                m_handler(event);
            ++m_consumed;
        }
    }

    // The handler is behind and has not taken a single event for longer than the bound.
    bool isStalled() {
        const uint64_t consumed = m_consumed.load();
        if (consumed >= m_routed)
            return false;
        if (consumed != m_consumedSeen) {
            m_consumedSeen = consumed;
            m_waitingSince = Clock::now();
        }
        return Clock::now() - m_waitingSince > m_letGoAfter;
    }

    void watch() {
        if (!m_grabbing || !isStalled())
            return;
        m_grabbing = false;
        xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        m_log->post("markora: drawing input got no answer for " +
                    std::to_string(m_letGoAfter.count()) +
                    " ms; the mouse was let go and presses pass through until the application "
                    "responds again\n");
        route({TappedEvent::Kind::letGo, {}, {}});
    }

    std::uint32_t glyphCursor(xcb_connection_t* connection, uint16_t glyph) {
        const xcb_font_t font = xcb_generate_id(connection);
        const char name[] = "cursor";
        xcb_open_font(connection, font, sizeof name - 1, name);
        const xcb_cursor_t cursor = xcb_generate_id(connection);
        xcb_create_glyph_cursor(connection, cursor, font, font, glyph, glyph + 1, 0, 0, 0,
                                0xffff, 0xffff, 0xffff);
        xcb_close_font(connection, font);
        xcb_flush(connection);
        return cursor;
    }

    std::uint32_t imageCursor(xcb_connection_t* connection, const QImage& source,
                              QPoint hotSpot) {
        const xcb_render_pictformat_t format = argbFormat(connection);
        if (!format || source.isNull())
            return 0;
        const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const qreal ratio = image.devicePixelRatio();
        const xcb_window_t root = x11::rootWindow(connection);
        const xcb_pixmap_t pixmap = xcb_generate_id(connection);
        xcb_create_pixmap(connection, 32, pixmap, root, static_cast<uint16_t>(image.width()),
                          static_cast<uint16_t>(image.height()));
        const xcb_gcontext_t gc = xcb_generate_id(connection);
        xcb_create_gc(connection, gc, pixmap, 0, nullptr);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc,
                      static_cast<uint16_t>(image.width()), static_cast<uint16_t>(image.height()),
                      0, 0, 0, 32, static_cast<uint32_t>(image.sizeInBytes()), image.constBits());
        const xcb_render_picture_t picture = xcb_generate_id(connection);
        xcb_render_create_picture(connection, picture, pixmap, format, 0, nullptr);
        const xcb_cursor_t cursor = xcb_generate_id(connection);
        xcb_render_create_cursor(connection, cursor, picture,
                                 static_cast<uint16_t>(hotSpot.x() * ratio),
                                 static_cast<uint16_t>(hotSpot.y() * ratio));
        xcb_render_free_picture(connection, picture);
        xcb_free_gc(connection, gc);
        xcb_free_pixmap(connection, pixmap);
        xcb_flush(connection);
        return cursor;
    }

    const std::chrono::milliseconds m_letGoAfter;
    const PressDecisionObserver m_observer;
    Handler m_handler;
    QObject* m_receiver = nullptr; // lives on the main thread: the handler runs there
    // What the tap's thread has to say; it never waits on a terminal.
    std::unique_ptr<StderrWriter> m_log;

    std::mutex m_ruleMutex;
    std::shared_ptr<const PressRule> m_rule;

    // Routed, not yet taken by the main thread.
    std::mutex m_queueMutex;
    std::vector<TappedEvent> m_queue;

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    int m_wake = -1;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    // On the tap's connection; read on the tap's thread only.
    std::unique_ptr<X11StylusWatch> m_stylus;

    // Handed out by the tap's thread, taken by the main thread.
    uint64_t m_routed = 0;
    std::atomic<uint64_t> m_consumed{0};
    // The tap's thread only.
    std::unique_ptr<StopSignals> m_stops;
    bool m_grabbing = false;
    bool m_passingOn = false; // every press is passed on, whatever the rule says
    uint64_t m_consumedSeen = 0;
    Clock::time_point m_waitingSince;
    FramePacing m_handovers;
    std::optional<Clock::time_point> m_handoverDue; // a drag waits in the queue for its frame
};

} // namespace

std::unique_ptr<PointerTap> createX11PointerTap(std::chrono::milliseconds letGoAfter,
                                                PressDecisionObserver observer) {
    return std::make_unique<X11PointerTap>(letGoAfter, std::move(observer));
}

} // namespace markora::platform
