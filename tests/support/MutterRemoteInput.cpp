// Pointer, keys and pixels for a headless GNOME session: one remote-desktop session of
// Mutter's (org.gnome.Mutter.RemoteDesktop) with a screen-cast stream of the monitor
// (org.gnome.Mutter.ScreenCast) for absolute motion and for the picture, read through
// PipeWire. Commands come on standard input, one a line:
//
//   move X Y          absolute position on the monitor (logical pixels)
//   down / up         left button press / release
//   click             down then up
//   button CODE 1|0   a Linux button code (0x110 left, 0x111 right, 0x112 middle) pressed /
//   released wheel STEPS       the wheel turned STEPS notches (negative: up, away from the user)
//   key CODE 1|0      a Linux key code pressed (1) or released (0)
//   grab PATH         the monitor's newest frame, without the cursor, written to PATH as PNG
//
// Each is answered with "ok" (or "error: …") on standard output once Mutter has taken it.
// The first line, "ready WIDTH HEIGHT", comes once the stream delivers frames. The sessions
// live as long as this program's bus connection.
//
// Usage: markora_mutter_input

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QImage>
#include <QSocketNotifier>
#include <QTimer>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/raw-utils.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Sent for down, up and click; the "button" command takes any code.
constexpr std::uint32_t leftButton = 0x110; // BTN_LEFT

const QString mutterRemote = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString mutterCast = QStringLiteral("org.gnome.Mutter.ScreenCast");

// stdout to a pipe is fully buffered, so without the flush a driver waiting for the answer would
// not get it.
void answer(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

// The newest frame of the stream, kept by PipeWire's thread and read by the main one.
class FrameStore {
public:
    // Called on PipeWire's thread; the mutex keeps newest() on the main thread from reading a
    // half-replaced image.
    void keep(QImage frame) {
        const std::lock_guard lock(m_mutex);
        m_frame = std::move(frame);
    }
    // Returns a copy taken under the lock; a null image means no frame has come yet.
    QImage newest() {
        const std::lock_guard lock(m_mutex);
        return m_frame;
    }

private:
    std::mutex m_mutex;
    QImage m_frame;
};

struct StreamReader {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    // PipeWire keeps a pointer to this hook, so the StreamReader must stay in place while the
    // stream exists.
    spa_hook listener{};
    // Filled by onParamChanged once the format is agreed, then read by onProcess for each frame.
    spa_video_info_raw format{};
    FrameStore frames;
};

void onParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
    auto* reader = static_cast<StreamReader*>(data);
    // A null param clears the format, and other ids are not the video format, so both leave the
    // stored format as it was.
    if (!param || id != SPA_PARAM_Format)
        return;
    spa_format_video_raw_parse(param, &reader->format);
}

QImage::Format imageFormat(spa_video_format format) {
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRx:
        return QImage::Format_RGB32; // little-endian 0xffRRGGBB
    case SPA_VIDEO_FORMAT_BGRA:
        return QImage::Format_ARGB32;
    case SPA_VIDEO_FORMAT_RGBx:
        return QImage::Format_RGBX8888;
    case SPA_VIDEO_FORMAT_RGBA:
        return QImage::Format_RGBA8888;
    default:
        return QImage::Format_Invalid;
    }
}

// Runs on PipeWire's thread each time buffers are ready.
void onProcess(void* data) {
    auto* reader = static_cast<StreamReader*>(data);
    // One call may find several frames waiting: only the newest counts, and a frame left
    // in the queue would stay unread until the screen changes again.
    pw_buffer* buffer = nullptr;
    // Each older buffer goes back to the stream when a newer one is dequeued: with A, B and C
    // waiting, A is returned on B, B on C, and C is read.
    while (pw_buffer* next = pw_stream_dequeue_buffer(reader->stream)) {
        if (buffer)
            pw_stream_queue_buffer(reader->stream, buffer);
        buffer = next;
    }
    if (!buffer)
        return;
    const spa_buffer* b = buffer->buffer;
    const QImage::Format format = imageFormat(reader->format.format);
    const int width = static_cast<int>(reader->format.size.width);
    const int height = static_cast<int>(reader->format.size.height);
    // A buffer without mapped data, an empty chunk, an unknown format or no size yet is skipped,
    // and the stored frame stays as it was.
    if (b->n_datas > 0 && b->datas[0].data && b->datas[0].chunk->size > 0 &&
        format != QImage::Format_Invalid && width > 0 && height > 0) {
        const spa_data& d = b->datas[0];
        // All four accepted formats use 4 bytes a pixel, so a missing stride falls back to width ×
        // 4, e.g. 7680 for 1920 pixels.
        const int stride = d.chunk->stride > 0 ? d.chunk->stride : width * 4;
        // Worked out in 64 bits: 7680 × 1080 = 8,294,400 bytes must not exceed the buffer's
        // maxsize.
        if (static_cast<std::uint64_t>(stride) * height <= d.maxsize) {
            const auto* pixels = static_cast<const uchar*>(d.data) + d.chunk->offset;
            // Every accepted format is turned into RGB32, so "ready" and "grab" always see one
            // format.
            reader->frames.keep(QImage(pixels, width, height, stride, format)
                                    .convertToFormat(QImage::Format_RGB32));
        }
    }
    // The newest buffer goes back to the stream whether or not a frame was kept from it.
    pw_stream_queue_buffer(reader->stream, buffer);
}

const pw_stream_events streamEvents = [] {
    pw_stream_events events{};
    // version tells PipeWire which fields of the struct exist; fields left zero are callbacks it
    // will not call.
    events.version = PW_VERSION_STREAM_EVENTS;
    events.param_changed = onParamChanged;
    events.process = onProcess;
    return events;
}();

bool connectStream(StreamReader& reader, std::uint32_t node) {
    reader.loop = pw_thread_loop_new("markora-cast", nullptr);
    reader.context = pw_context_new(pw_thread_loop_get_loop(reader.loop), nullptr, 0);
    // The loop thread starts only once a context exists; a failure returns false and leaves the
    // pieces made so far in the reader.
    if (!reader.context || pw_thread_loop_start(reader.loop) < 0)
        return false;
    // With the thread loop running, core and stream calls are made under its lock, which is held
    // until the connect.
    pw_thread_loop_lock(reader.loop);
    reader.core = pw_context_connect(reader.context, nullptr, 0);
    if (!reader.core) {
        pw_thread_loop_unlock(reader.loop);
        return false;
    }
    reader.stream =
        pw_stream_new(reader.core, "markora-test-cast",
                      pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                        "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    pw_stream_add_listener(reader.stream, &reader.listener, &streamEvents, &reader);
    // The format pod is built inside this buffer, and params[0] points into it, so it must live
    // until pw_stream_connect below.
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_rectangle minSize = SPA_RECTANGLE(1, 1), maxSize = SPA_RECTANGLE(8192, 8192),
                        defSize = SPA_RECTANGLE(1920, 1080);
    const spa_fraction minRate = SPA_FRACTION(0, 1), maxRate = SPA_FRACTION(240, 1),
                       defRate = SPA_FRACTION(30, 1);
    const spa_pod* params[1];
    // The enum's count of 5 covers the default (BGRx) and then the four choices; size ranges from
    // 1×1 to 8192×8192 with 1920×1080 as default, and rate from 0 to 240 with 30 as default.
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defSize, &minSize, &maxSize),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&defRate, &minRate, &maxRate)));
    // The node id from Mutter's signal is the target; MAP_BUFFERS maps the data so that onProcess
    // can read datas[0].data directly.
    const int connected = pw_stream_connect(
        reader.stream, PW_DIRECTION_INPUT, node,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
        params, 1);
    pw_thread_loop_unlock(reader.loop);
    return connected >= 0;
}

class RemoteInput : public QObject {
    Q_OBJECT
public:
    // The order matters: the screen-cast session is created with the remote session's SessionId so
    // that both are linked and the stream path can be used for absolute motion. Both signals are
    // connected before Start, so a PipeWireStreamAdded sent after Start finds the slot already
    // attached.
    bool start() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QDBusInterface remote(mutterRemote, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                              mutterRemote, bus);
        const QDBusReply<QDBusObjectPath> session = remote.call(QStringLiteral("CreateSession"));
        if (!session.isValid())
            return fail("RemoteDesktop.CreateSession: " + session.error().message());
        m_session = session.value().path();
        QDBusInterface sessionProperties(mutterRemote, m_session,
                                         QStringLiteral("org.freedesktop.DBus.Properties"), bus);
        const QDBusReply<QDBusVariant> id =
            sessionProperties.call(QStringLiteral("Get"), mutterRemote + QStringLiteral(".Session"),
                                   QStringLiteral("SessionId"));
        if (!id.isValid())
            return fail("SessionId: " + id.error().message());

        QDBusInterface cast(mutterCast, QStringLiteral("/org/gnome/Mutter/ScreenCast"), mutterCast,
                            bus);
        const QDBusReply<QDBusObjectPath> castSession = cast.call(
            QStringLiteral("CreateSession"),
            QVariantMap{{QStringLiteral("remote-desktop-session-id"), id.value().variant()}});
        if (!castSession.isValid())
            return fail("ScreenCast.CreateSession: " + castSession.error().message());
        QDBusInterface castSessionInterface(mutterCast, castSession.value().path(),
                                            mutterCast + QStringLiteral(".Session"), bus);
        // The primary monitor, without the cursor: tests read pixels, never the pointer.
        const QDBusReply<QDBusObjectPath> stream = castSessionInterface.call(
            QStringLiteral("RecordMonitor"), QString(),
            QVariantMap{{QStringLiteral("cursor-mode"), QVariant::fromValue(0u)}});
        if (!stream.isValid())
            return fail("RecordMonitor: " + stream.error().message());
        // Used both to subscribe to the stream's signal and as the first argument of every
        // absolute motion.
        m_stream = stream.value().path();
        bus.connect(mutterCast, m_stream, mutterCast + QStringLiteral(".Stream"),
                    QStringLiteral("PipeWireStreamAdded"), this, SLOT(onStreamAdded(uint)));
        bus.connect(mutterRemote, m_session, mutterRemote + QStringLiteral(".Session"),
                    QStringLiteral("Closed"), this, SLOT(onClosed()));
        const QDBusMessage started = sessionCall(QStringLiteral("Start"), {});
        if (started.type() == QDBusMessage::ErrorMessage)
            return fail("Start: " + started.errorMessage());
        return true;
    }

private slots:
    // Stream failure exits with 1. Otherwise a 20 ms timer waits for the first frame, prints
    // "ready" with its size and only then watches standard input, so commands sent earlier wait in
    // the pipe.
    void onStreamAdded(uint node) {
        if (!connectStream(m_reader, node)) {
            fail("cannot read PipeWire node " + QString::number(node));
            QCoreApplication::exit(1);
            return;
        }
        // Commands wait until the stream has delivered a frame: motion is relative to it.
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, poll] {
            const QImage frame = m_reader.frames.newest();
            if (frame.isNull())
                return;
            poll->deleteLater();
            answer("ready " + std::to_string(frame.width()) + " " + std::to_string(frame.height()));
            auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
            connect(input, &QSocketNotifier::activated, this, &RemoteInput::readCommands);
        });
        poll->start(20);
    }

    // The program exits with 1, so a driver sees that input no longer arrives.
    void onClosed() {
        std::fprintf(stderr, "Mutter closed the remote-desktop session\n");
        QCoreApplication::exit(1);
    }

    // End of file or a read error exits with 0. A partial line waits in m_pending: from "move 1
    // 2\nclic" the move is done and "clic" is kept. Empty lines get no answer.
    void readCommands() {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            QCoreApplication::exit(0);
            return;
        }
        m_pending.append(chunk, static_cast<size_t>(n));
        for (std::size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
            const std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            if (!line.empty())
                answer(perform(line));
        }
    }

private:
    // Returns false so that start can end with return fail(...).
    bool fail(const QString& why) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return false;
    }

    // A blocking call on the session bus that returns the reply, or the error message when the
    // call fails.
    QDBusMessage sessionCall(const QString& method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            mutterRemote, m_session, mutterRemote + QStringLiteral(".Session"), method);
        call.setArguments(arguments);
        return QDBusConnection::sessionBus().call(call);
    }

    // Returns the answer line: an "error: …" text for bad arguments or a failed call, otherwise
    // "ok".
    std::string perform(const std::string& line) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        QDBusMessage reply;
        if (command == "move") {
            double x = -1, y = -1;
            words >> x >> y;
            if (!words)
                return "error: bad position in \"" + line + "\"";
            reply = sessionCall(QStringLiteral("NotifyPointerMotionAbsolute"), {m_stream, x, y});
        } else if (command == "down" || command == "up" || command == "click") {
            if (command != "up")
                reply = sessionCall(QStringLiteral("NotifyPointerButton"),
                                    {static_cast<int>(leftButton), true});
            // A click sends the release only when the press was accepted.
            if (command != "down" && reply.type() != QDBusMessage::ErrorMessage)
                reply = sessionCall(QStringLiteral("NotifyPointerButton"),
                                    {static_cast<int>(leftButton), false});
        } else if (command == "button") {
            std::string code;
            int pressed = 0;
            words >> code >> pressed;
            if (!words)
                return "error: bad button in \"" + line + "\"";
            // Base 0 accepts both "0x110" and "272".
            reply = sessionCall(QStringLiteral("NotifyPointerButton"),
                                {static_cast<int>(std::stoul(code, nullptr, 0)), pressed != 0});
        } else if (command == "wheel") {
            int steps = 0;
            words >> steps;
            if (!words)
                return "error: bad wheel in \"" + line + "\"";
            // Axis 0 is vertical; positive steps turn towards the user (down).
            reply = sessionCall(QStringLiteral("NotifyPointerAxisDiscrete"), {0u, steps});
        } else if (command == "key") {
            std::uint32_t code = 0;
            int pressed = 0;
            words >> code >> pressed;
            if (!words)
                return "error: bad key in \"" + line + "\"";
            reply = sessionCall(QStringLiteral("NotifyKeyboardKeycode"), {code, pressed != 0});
        } else if (command == "grab") {
            std::string path;
            words >> path;
            // The stored frame, so a grab shows the screen as it was at its last change.
            const QImage frame = m_reader.frames.newest();
            if (path.empty() || frame.isNull() || !frame.save(QString::fromStdString(path), "PNG"))
                return "error: no picture written";
            return "ok";
        } else {
            return "error: unknown command \"" + command + "\"";
        }
        if (reply.type() == QDBusMessage::ErrorMessage)
            return "error: " + reply.errorMessage().toStdString();
        // Mutter answers before its input thread has dispatched the event; a call that
        // needs the main loop again lets the event through first.
        QDBusInterface peer(mutterRemote, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                            QStringLiteral("org.freedesktop.DBus.Peer"));
        // Waited on like every call here, so "ok" goes out only after Mutter's main loop has run
        // again.
        peer.call(QStringLiteral("Ping"));
        return "ok";
    }

    QString m_session;
    QString m_stream;
    // Bytes after the last newline read so far, waiting for the rest of their line.
    std::string m_pending;
    StreamReader m_reader;
};

} // namespace

int main(int argc, char* argv[]) {
    // PipeWire is set up before anything else uses it.
    pw_init(&argc, &argv);
    QCoreApplication app(argc, argv);
    RemoteInput input;
    // A failure in any step of start has already been written to standard error; the exit code is
    // 1.
    if (!input.start())
        return 1;
    // Runs until onClosed, readCommands or a failed stream calls exit.
    return app.exec();
}

#include "MutterRemoteInput.moc"
