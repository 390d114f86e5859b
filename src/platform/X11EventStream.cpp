#include "platform/X11EventStream.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdlib>

namespace markora::platform::x11 {
namespace {

QByteArray displayName() {
    auto* native =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!native)
        return {};
    return qgetenv("DISPLAY");
}

} // namespace

EventStream::EventStream(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler)) {
    const QByteArray name = displayName();
    if (name.isEmpty())
        return;
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(name.constData(), &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen && iterator.rem; ++i)
        xcb_screen_next(&iterator);
    m_root = iterator.data->root;
    m_notifier =
        new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EventStream::drain);
}

EventStream::~EventStream() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

void EventStream::drain() {
    if (!m_connection)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        m_handler(*event);
        std::free(event);
    }
}

} // namespace markora::platform::x11
