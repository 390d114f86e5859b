#pragma once

#include "capture/CaptureGeometry.h"
#include "capture/CaptureOutput.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QScreen>

#include <functional>
#include <optional>

namespace markora {

class CanvasView;

namespace platform {
class ClipboardOwner;
class ScreenGrabber;
enum class ScreenAccess;
} // namespace platform

// What a capture request needs of the running application.
class CaptureTargets {
public:
    virtual ~CaptureTargets() = default;
    // The display the toolbar is on (else the main one); null without any display.
    virtual QScreen* toolbarScreen() = 0;
    // The overlay canvas lying on that display, if there is one.
    virtual CanvasView* canvasForScreen(QScreen* screen) = 0;
    // The part of the display left when panels and docks are taken off, in global points.
    virtual QRect visibleArea(QScreen& screen) = 0;
    // The whiteboard's picture when the whiteboard window has the keyboard.
    virtual bool whiteboardIsKey() = 0;
    virtual std::optional<QImage> renderWhiteboard() = 0;
    // Overlay, then toolbar (suspension is idempotent on both).
    virtual void suspendForCapture() = 0;
    virtual void restoreAfterCapture() = 0;
    virtual void suspendToolbar() = 0;
    virtual void resumeToolbar() = 0;
    virtual void showToast(const QString& message, QScreen* screen, double seconds) = 0;
};

enum class CaptureDestination { clipboard, save };

// Where a picture goes (clipboard or PNG file) and how much of the display it covers;
// the outcome is told with a short message.
class CaptureRequests : public QObject {
    Q_OBJECT
public:
    using SavePanel = std::function<void(const QImage& image, std::function<void()> completion,
                                         std::function<void(const QString&)> onWriteFailed)>;

    CaptureRequests(CaptureTargets& targets, platform::ScreenGrabber& grabber,
                    platform::ClipboardOwner& clipboard, QObject* parent = nullptr);

    void copyImage(CaptureArea area);
    void saveImage(CaptureArea area);
    void captureScreen(CaptureDestination destination, CaptureArea area);
    // The marks on the display under the toolbar alone, on a transparent picture of the
    // display: no grab, so it works without screen access.
    void captureInkOnly(CaptureDestination destination);
    // Makes ready what the first capture would otherwise make on its way (the grabber's
    // shared memory, the encoders' threads and plugins), so that it is as quick as the next.
    void prepare();

    // The save dialog; a test puts its own in.
    SavePanel presentSavePanel;

    static constexpr double messageSeconds = 1.4;
    // Screen access refused, or no way to capture at all: longer, the user has to act.
    static constexpr double refusalSeconds = 3.0;
    static QString refusalMessage(platform::ScreenAccess access);

    // How many grabs and dialogs keep our windows off the screen right now.
    int withdrawalHolds() const { return m_withdrawalHolds; }

private:
    // Our windows leave the screen with the first hold and come back when the last one is
    // released, so that a grab still running never sees them return.
    void holdWithdrawn();
    void releaseWithdrawn();
    // A message about a capture waits until our windows are back, or it would show in the
    // picture of a grab still running.
    void tell(const QString& message, QScreen* screen, double seconds = messageSeconds);
    void deliver(CaptureDestination destination, const QImage& image, QScreen* screen);
    void showWriteFailure(QScreen* screen);

    CaptureTargets& m_targets;
    platform::ScreenGrabber& m_grabber;
    platform::ClipboardOwner& m_clipboard;
    int m_withdrawalHolds = 0;
    struct Message {
        QString text;
        QPointer<QScreen> screen;
        double seconds = messageSeconds;
    };
    std::optional<Message> m_heldMessage;
};

} // namespace markora
