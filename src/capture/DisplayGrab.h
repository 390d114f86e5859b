#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <optional>

namespace markora {

namespace platform {
class ScreenGrabber;
}

// One grab of a display without Markora's own windows on it. Our windows are withdrawn,
// and the grab is taken only once the display no longer shows them — the compositor may
// need a frame or a fade for that — then they come back. Runs on the main thread without
// blocking it; the completion gets the image, or nothing when the display could not be read.
class DisplayGrab : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> withdraw; // takes our windows off the display
        std::function<void()> restore;  // brings them back
    };
    using Completion = std::function<void(std::optional<QImage>)>;

    // Timing of the wait, in milliseconds.
    struct Timing {
        int pollInterval = 4;
        int settleWhenUnchanged = 120; // nothing of ours showed: accept a steady picture
        int giveUpAfter = 1500;        // accept what there is
        // Our windows are gone: the picture must hold this long, so that a frame of a
        // fade (which may repeat between two polls) is never taken for the result. Fading
        // compositors step every 10 ms or so; two steps' time is enough.
        int settleWhenChanged = 20;
    };

    DisplayGrab(QScreen* screen, platform::ScreenGrabber& grabber, Hooks hooks,
                Completion completion, QObject* parent = nullptr);
    DisplayGrab(QScreen* screen, platform::ScreenGrabber& grabber, Hooks hooks,
                Completion completion, Timing timing, QObject* parent = nullptr);

    // Where our windows show most plainly (the toolbar), in the screen's own coordinates.
    // Only that part of the display is read while waiting for them to go, which is much
    // cheaper than reading all of it on every poll; the whole display is read once at the
    // end. Without it, the whole display is watched.
    void watch(const QRect& area) { m_watch = area; }

    // Starts the grab; the object deletes itself after the completion has run.
    void start();

private:
    void poll();
    QImage look();
    void finish(std::optional<QImage> image);

    QPointer<QScreen> m_screen;
    platform::ScreenGrabber& m_grabber;
    Hooks m_hooks;
    Completion m_completion;
    Timing m_timing;
    QRect m_watch;
    QImage m_withOurs;
    QImage m_previous;
    QElapsedTimer m_elapsed;
    qint64 m_steadySince = -1;
    QTimer m_timer;
};

} // namespace markora
