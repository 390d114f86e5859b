#pragma once

#include "capture/CaptureGeometry.h"
#include "capture/CaptureOutput.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <optional>

class QClipboard;
class QScreen;

namespace markora {

class CanvasView;

namespace platform {
class ScreenGrabber;
}

// What a capture request needs of the running application.
class CaptureTargets {
public:
    virtual ~CaptureTargets() = default;
    // The display the toolbar is on (else the main one); null without any display.
    virtual QScreen* toolbarScreen() = 0;
    // The overlay canvas lying on that display, if there is one.
    virtual CanvasView* canvasForScreen(QScreen* screen) = 0;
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
                    QClipboard* clipboard, QObject* parent = nullptr);

    void copyImage(CaptureArea area);
    void saveImage(CaptureArea area);
    void captureScreen(CaptureDestination destination, CaptureArea area);

    // The save dialog; a test puts its own in.
    SavePanel presentSavePanel;

    static constexpr double messageSeconds = 1.4;

private:
    void deliver(CaptureDestination destination, const QImage& image, QScreen* screen);
    void showWriteFailure(QScreen* screen);

    CaptureTargets& m_targets;
    platform::ScreenGrabber& m_grabber;
    QClipboard* m_clipboard;
};

} // namespace markora
