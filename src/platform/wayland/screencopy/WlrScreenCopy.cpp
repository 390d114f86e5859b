/*
 * Captures one output's picture through the wlr screencopy protocol, on a Wayland connection of
 * its own rather than Qt's. connect() binds the globals through the registry into a State that
 * owns every proxy and tears them down in its destructor. Registry events keep the output list
 * current, and names come from wl_output or from xdg-output. capture() does a round trip, finds
 * the output by name, and runs captureOnce, which blocks with a deadline while the compositor
 * describes and fills a shared-memory buffer. The copied frame is made opaque, turned upright and
 * given a device pixel ratio.
 */
#include "platform/wayland/screencopy/WlrScreenCopy.h"

#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <QDeadlineTimer>
#include <QTransform>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <cstring>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace markora::platform {

// One bound wl_output, filled in by its listener callbacks; globalName matches it to the
// registry's removal event.
struct WlrScreenCopy::Output {
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    uint32_t globalName = 0;
    // Set by wl_output's name event or by xdg-output's. It stays empty when neither arrives, a
    // case capture() accepts only for a lone output.
    QString name;
    // The raw wl_output transform: values from WL_OUTPUT_TRANSFORM_FLIPPED up are mirrored, and
    // the value mod 4 counts quarter turns.
    int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    QSize mode; // the current mode: the size of a frame of this output
};

// Outputs are held by unique_ptr, so the listener data pointers stay valid when the vector
// reallocates.
struct WlrScreenCopy::State {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    zwlr_screencopy_manager_v1* manager = nullptr;
    // The version actually bound. captureOnce uses it to decide whether to wait for buffer_done or
    // only for the first buffer event.
    uint32_t managerVersion = 0;
    zxdg_output_manager_v1* xdgOutputs = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;

    // Child proxies go before the registry, and the registry before the connection they were made
    // on; disconnecting last closes the socket.
    ~State() {
        for (auto& output : outputs)
            destroyOutput(*output);
        if (manager)
            zwlr_screencopy_manager_v1_destroy(manager);
        if (xdgOutputs)
            zxdg_output_manager_v1_destroy(xdgOutputs);
        if (shm)
            wl_shm_destroy(shm);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }

    // Release is a protocol request that lets the compositor drop its side; bound versions below
    // it only destroy the local proxy.
    static void destroyOutput(Output& output) {
        if (output.xdgOutput)
            zxdg_output_v1_destroy(output.xdgOutput);
        if (wl_output_get_version(output.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(output.output);
        else
            wl_output_destroy(output.output);
    }
};

namespace {

using State = WlrScreenCopy::State;
using Output = WlrScreenCopy::Output;

// The deadline for each captureOnce, shared by its describe and copy waits, so capture() with its
// retry can block up to twice this.
constexpr int timeoutMs = 2000;

// --- outputs -----------------------------------------------------------------------------

void outputGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t transform) {
    // Only the transform is kept; position, physical size and make are not used.
    static_cast<Output*>(data)->transform = transform;
}
void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    // Every supported mode is announced, but only the current one gives the frame size.
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<Output*>(data)->mode = QSize(width, height);
}
// Empty handlers still fill their slot, because libwayland calls each listener entry for its
// event.
void outputDone(void*, wl_output*) {}
void outputScale(void*, wl_output*, int32_t) {}
void outputName(void* data, wl_output*, const char* name) {
    static_cast<Output*>(data)->name = QString::fromUtf8(name);
}
void outputDescription(void*, wl_output*, const char*) {}
// The listener is positional, so the order follows the wl_output event order.
const wl_output_listener outputListener{outputGeometry, outputMode,  outputDone,
                                        outputScale,    outputName, outputDescription};

// Names through xdg-output, for compositors (or a wl_output definition, such as the one Qt
// 6.4 brings along) older than wl_output version 4.
void xdgPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}
void xdgSize(void*, zxdg_output_v1*, int32_t, int32_t) {}
void xdgDone(void*, zxdg_output_v1*) {}
void xdgName(void* data, zxdg_output_v1*, const char* name) {
    static_cast<Output*>(data)->name = QString::fromUtf8(name);
}
void xdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener xdgOutputListener{xdgPosition, xdgSize, xdgDone, xdgName,
                                                xdgDescription};

// Gives each output lacking one its xdg-output object. It runs when an output arrives and when the
// manager arrives, since the registry may announce them in either order.
void describeOutputs(State& state) {
    if (!state.xdgOutputs)
        return;
    for (auto& output : state.outputs)
        if (!output->xdgOutput) {
            output->xdgOutput =
                zxdg_output_manager_v1_get_xdg_output(state.xdgOutputs, output->output);
            zxdg_output_v1_add_listener(output->xdgOutput, &xdgOutputListener, output.get());
        }
}

void addGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
    auto* state = static_cast<State*>(data);
    if (std::strcmp(interface, wl_output_interface.name) == 0) {
        // For example, if the compositor offers version 4 but the linked wl_output_interface is
        // version 3, the bind takes 3 and the name comes only through xdg-output.
        auto output = std::make_unique<Output>();
        output->globalName = name;
        // Version 4 tells the output's name, where the linked definition knows it.
        output->output = static_cast<wl_output*>(wl_registry_bind(
            registry, name, &wl_output_interface,
            std::min({version, 4u, uint32_t(wl_output_interface.version)})));
        // The listener data is the heap Output, which stays put after the push_back below.
        wl_output_add_listener(output->output, &outputListener, output.get());
        state->outputs.push_back(std::move(output));
        // This does nothing until the xdg-output manager is bound; the manager's own arrival then
        // covers this output.
        describeOutputs(*state);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !state->shm) {
        state->shm =
            static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 &&
               !state->xdgOutputs && version >= 2) {
        // xdg-output is bound only at version 2 or higher, since the name event it is wanted for
        // starts there.
        state->xdgOutputs = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, 2));
        describeOutputs(*state);
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 &&
               !state->manager) {
        // For example, an offer of 5 binds 3, while an offer of 2 binds 2, and captureOnce then
        // waits only for the buffer event.
        state->managerVersion = std::min(version, 3u);
        state->manager = static_cast<zwlr_screencopy_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_screencopy_manager_v1_interface, state->managerVersion));
    }
}

// A name that matches no bound output, such as a removed shm or seat global, changes nothing.
void removeGlobal(void* data, wl_registry*, uint32_t name) {
    auto& outputs = static_cast<State*>(data)->outputs;
    const auto gone = std::find_if(outputs.begin(), outputs.end(),
                                   [name](const auto& output) { return output->globalName == name; });
    if (gone == outputs.end())
        return;
    // The proxies are destroyed before erase frees the Output that owns them.
    State::destroyOutput(**gone);
    outputs.erase(gone);
}

const wl_registry_listener registryListener{addGlobal, removeGlobal};

// Reads and handles the compositor's events, waiting at most until `deadline`; false on a
// broken connection or when the time is up.
bool dispatchUntil(wl_display* display, const QDeadlineTimer& deadline) {
    // prepare_read fails while events are already queued; those must be dispatched before a read
    // can be prepared.
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0)
            return false;
    }
    // EAGAIN means the socket buffer is full, and the queued requests still go out later. Any
    // other error must cancel the prepared read, which has to end in either read or cancel.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        return false;
    }
    pollfd fd{wl_display_get_fd(display), POLLIN, 0};
    // A passed deadline is clamped to 0, so poll returns at once.
    const int ready = ::poll(&fd, 1, int(std::max<qint64>(0, deadline.remainingTime())));
    // 0 means the time is up and a negative value is an error (EINTR included); both cancel the
    // prepared read.
    if (ready <= 0) {
        wl_display_cancel_read(display);
        return false;
    }
    // read_events ends the prepared read itself, even on failure, so no cancel follows.
    if (wl_display_read_events(display) < 0)
        return false;
    return wl_display_dispatch_pending(display) >= 0;
}

// --- one frame -----------------------------------------------------------------------------

struct FrameState {
    // The wl_shm format code of the shared-memory buffer the compositor wants.
    uint32_t format = 0;
    QSize size;
    uint32_t stride = 0;
    bool hasShmBuffer = false;
    bool buffersListed = false; // version 3 lists every buffer kind, then says done
    // Holds ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT when the rows arrive bottom first.
    uint32_t flags = 0;
    bool ready = false;
    bool failed = false;
};

// Describes the shared-memory layout the copy must use; if several arrive, the last one seen is
// kept.
void frameBuffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width,
                 uint32_t height, uint32_t stride) {
    auto* frame = static_cast<FrameState*>(data);
    frame->format = format;
    frame->size = QSize(int(width), int(height));
    frame->stride = stride;
    frame->hasShmBuffer = true;
}
void frameFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
    static_cast<FrameState*>(data)->flags = flags;
}
// The frame's timestamp is ignored; only completion matters.
void frameReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
    static_cast<FrameState*>(data)->ready = true;
}
void frameFailed(void* data, zwlr_screencopy_frame_v1*) {
    static_cast<FrameState*>(data)->failed = true;
}
void frameDamage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
// A dmabuf offer leaves hasShmBuffer unchanged, so a compositor offering only dmabuf ends in
// failure.
void frameDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void frameBufferDone(void* data, zwlr_screencopy_frame_v1*) {
    static_cast<FrameState*>(data)->buffersListed = true;
}
const zwlr_screencopy_frame_v1_listener frameListener{frameBuffer, frameFlags,  frameReady,
                                                      frameFailed, frameDamage, frameDmabuf,
                                                      frameBufferDone};

// The pixel layouts of a screen we can read; on a little-endian machine each is one
// 32-bit word per pixel with the unused or alpha byte on top.
std::optional<QImage::Format> imageFormatOf(uint32_t format) {
    // The X and A variants of a layout share one QImage format, because opaqueCopy forces the top
    // byte anyway. For example, XRGB8888 is stored as the word 0xXXRRGGBB, which is Format_RGB32's
    // layout.
    switch (format) {
    case WL_SHM_FORMAT_XRGB8888:
    case WL_SHM_FORMAT_ARGB8888:
        return QImage::Format_RGB32;
    case WL_SHM_FORMAT_XBGR8888:
    case WL_SHM_FORMAT_ABGR8888:
        return QImage::Format_RGBX8888;
    default:
        // Any other layout is reported with its hex code.
        return std::nullopt;
    }
}

// Copies the frame out of shared memory. A screen is opaque: whatever the fourth byte
// holds (X formats leave it undefined), the picture has none of it.
QImage opaqueCopy(const uchar* data, QSize size, qsizetype stride, QImage::Format format) {
    // The frame's stride can differ from QImage's own row length, so rows are copied one at a
    // time.
    QImage image(size, format);
    // A null image means the allocation failed; captureOnce reports that with the frame's size.
    if (image.isNull())
        return image;
    for (int y = 0; y < size.height(); ++y) {
        // Rows are addressed with the compositor's stride: for example, at 1920 pixels with stride
        // 7680, row 2 starts at byte 15360.
        const auto* from = reinterpret_cast<const uint32_t*>(data + y * stride);
        auto* to = reinterpret_cast<uint32_t*>(image.scanLine(y));
        // OR-ing 0xff000000 sets the top byte, which RGB32 ignores and RGBX8888 reads as full
        // alpha.
        for (int x = 0; x < size.width(); ++x)
            to[x] = from[x] | 0xff000000u;
    }
    return image;
}

QImage flippedAlong(const QImage& image, Qt::Orientations orientations) {
    // Qt 6.9 renamed mirrored(horizontally, vertically) to flipped(orientations).
#if QT_VERSION >= QT_VERSION_CHECK(6, 9, 0)
    return image.flipped(orientations);
#else
    // mirrored's two bools are taken from the two orientation flags.
    return image.mirrored(orientations.testFlag(Qt::Horizontal),
                          orientations.testFlag(Qt::Vertical));
#endif
}

// The frame is in the output's buffer orientation; the user sees it turned by the output's
// transform.
QImage upright(QImage image, int32_t transform, bool yInverted) {
    // Y inversion belongs to the buffer, so it is undone before the output's transform.
    if (yInverted)
        image = flippedAlong(image, Qt::Vertical);
    // For example, FLIPPED_90 (value 5) is mirrored horizontally and then turned 5 % 4 = 1
    // quarter, by −90 degrees.
    const bool flipped = transform >= WL_OUTPUT_TRANSFORM_FLIPPED;
    const int quarterTurns = transform % 4;
    if (flipped)
        image = flippedAlong(image, Qt::Horizontal);
    if (quarterTurns != 0)
        image = image.transformed(QTransform().rotate(-90.0 * quarterTurns));
    return image;
}

// Owns the memfd, mapping, pool and buffer. create() may stop halfway, and the destructor then
// frees whatever was made, in reverse order.
struct ShmBuffer {
    int fd = -1;
    void* data = MAP_FAILED;
    size_t size = 0;
    wl_shm_pool* pool = nullptr;
    wl_buffer* buffer = nullptr;

    ~ShmBuffer() {
        if (buffer)
            wl_buffer_destroy(buffer);
        if (pool)
            wl_shm_pool_destroy(pool);
        if (data != MAP_FAILED)
            munmap(data, size);
        if (fd >= 0)
            close(fd);
    }

    bool create(wl_shm* shm, const FrameState& frame) {
        // For example, stride 7680 times height 1080 gives 8294400 bytes.
        size = size_t(frame.stride) * size_t(frame.size.height());
        fd = memfd_create("markora-screencopy", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, off_t(size)) < 0)
            return false;
        data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED)
            return false;
        // The pool size is passed as int32_t, as the protocol's size argument is.
        pool = wl_shm_create_pool(shm, fd, int32_t(size));
        // The buffer uses the compositor's own format and stride at offset 0, so it matches the
        // description exactly.
        buffer = wl_shm_pool_create_buffer(pool, 0, frame.size.width(), frame.size.height(),
                                           int32_t(frame.stride), frame.format);
        return buffer != nullptr;
    }
};

WlrScreenCopy::Frame failure(const QString& error) {
    return {QImage(), error};
}

// Makes one full screencopy attempt. The listener data is the local FrameState, so every path
// destroys the frame object through done() before returning.
WlrScreenCopy::Frame captureOnce(State& state, const Output& output) {
    FrameState frame;
    // An overlay_cursor of 0 leaves the pointer out of the picture.
    auto* request = zwlr_screencopy_manager_v1_capture_output(state.manager, 0, output.output);
    zwlr_screencopy_frame_v1_add_listener(request, &frameListener, &frame);
    const auto done = [&] { zwlr_screencopy_frame_v1_destroy(request); };
    const QDeadlineTimer deadline(timeoutMs);
    // Version 3 lists every buffer kind and then sends buffer_done; older versions describe the
    // frame with the buffer event alone.
    auto buffersKnown = [&] {
        return frame.failed || (state.managerVersion >= 3 ? frame.buffersListed : frame.hasShmBuffer);
    };
    while (!buffersKnown())
        if (!dispatchUntil(state.display, deadline)) {
            done();
            return failure(QStringLiteral("the compositor did not describe the frame in time"));
        }
    // A v3 compositor that listed only dmabuf ends up here with buffersListed set and hasShmBuffer
    // still false.
    if (frame.failed || !frame.hasShmBuffer) {
        done();
        return failure(QStringLiteral("the compositor offers no shared-memory frame"));
    }
    const auto format = imageFormatOf(frame.format);
    if (!format) {
        done();
        return failure(QStringLiteral("unsupported frame format 0x%1").arg(frame.format, 0, 16));
    }
    // Declared after request, so the buffer outlives the frame object that writes into it.
    ShmBuffer buffer;
    if (!buffer.create(state.shm, frame)) {
        done();
        return failure(QStringLiteral("no shared memory for the frame"));
    }
    // The compositor fills the buffer and then answers with ready or failed.
    zwlr_screencopy_frame_v1_copy(request, buffer.buffer);
    while (!frame.ready && !frame.failed)
        if (!dispatchUntil(state.display, deadline)) {
            done();
            return failure(QStringLiteral("the compositor did not copy the frame in time"));
        }
    // The frame object is gone now, but the mapping stays readable until ShmBuffer's destructor
    // runs.
    done();
    if (frame.failed)
        return failure(QStringLiteral("the compositor failed to copy the frame"));
    QImage image = opaqueCopy(static_cast<const uchar*>(buffer.data), frame.size,
                              qsizetype(frame.stride), *format);
    if (image.isNull())
        return failure(QStringLiteral("no memory for a frame of %1x%2")
                           .arg(frame.size.width())
                           .arg(frame.size.height()));
    return {upright(std::move(image), output.transform,
                    frame.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT),
            {}};
}

} // namespace

WlrScreenCopy::WlrScreenCopy(std::unique_ptr<State> state)
    : m_state(std::move(state)) {}

WlrScreenCopy::~WlrScreenCopy() = default;

// Opens a private connection; a null display name lets libwayland take the usual default. Any
// failure returns null, and destroying State closes the connection.
std::unique_ptr<WlrScreenCopy> WlrScreenCopy::connect(const char* display) {
    auto state = std::make_unique<State>();
    state->display = wl_display_connect(display);
    if (!state->display)
        return nullptr;
    state->registry = wl_display_get_registry(state->display);
    wl_registry_add_listener(state->registry, &registryListener, state.get());
    // Globals first, then what the outputs say about themselves.
    if (wl_display_roundtrip(state->display) < 0 || wl_display_roundtrip(state->display) < 0)
        return nullptr;
    // Without screencopy or shm nothing can be captured; xdg-output is optional.
    if (!state->manager || !state->shm)
        return nullptr;
    return std::unique_ptr<WlrScreenCopy>(new WlrScreenCopy(std::move(state)));
}

// Names can be empty for outputs that the compositor never named.
QStringList WlrScreenCopy::outputNames() const {
    QStringList names;
    for (const auto& output : m_state->outputs)
        names << output->name;
    return names;
}

WlrScreenCopy::Frame WlrScreenCopy::capture(const QString& outputName, QSize logicalSize) {
    State& state = *m_state;
    // Outputs come and go; the round trip brings their news in.
    if (wl_display_roundtrip(state.display) < 0)
        return failure(QStringLiteral("the connection to the compositor is broken"));
    // An exact name match wins; the single-unnamed-output fallback applies only when no name
    // matches.
    const auto named = std::find_if(state.outputs.begin(), state.outputs.end(),
                                    [&](const auto& output) { return output->name == outputName; });
    const Output* output = nullptr;
    if (named != state.outputs.end())
        output = named->get();
    else if (state.outputs.size() == 1 && state.outputs.front()->name.isEmpty())
        output = state.outputs.front().get(); // a compositor that names no outputs
    if (!output)
        return failure(QStringLiteral("no output is called \"%1\"").arg(outputName));

    // A frame of another size than the output's mode came from another output (seen while
    // outputs change): one more try.
    Frame frame;
    // At most two attempts; a size mismatch on the second try stays as the failure returned.
    for (int attempt = 0; attempt < 2; ++attempt) {
        frame = captureOnce(state, *output);
        if (frame.image.isNull())
            return frame;
        // Odd transforms are the 90- and 270-degree ones, flipped or not: for example, a 1920x1080
        // mode with transform 1 expects a 1080x1920 picture.
        const bool quarterTurned = output->transform % 2 == 1;
        const QSize expected = quarterTurned ? output->mode.transposed() : output->mode;
        // An output with no current mode has nothing to check against, so its first frame is
        // accepted.
        if (output->mode.isEmpty() || frame.image.size() == expected)
            break;
        frame = failure(QStringLiteral("the frame of \"%1\" came from another output").arg(outputName));
    }
    // For example, a 3840-pixel-wide frame for a 1920-wide logical screen gets ratio 2.0; a zero
    // width leaves the ratio untouched.
    if (!frame.image.isNull() && logicalSize.width() > 0)
        frame.image.setDevicePixelRatio(double(frame.image.width()) / logicalSize.width());
    return frame;
}

} // namespace markora::platform
