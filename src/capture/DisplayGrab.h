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
        int pollInterval = 8;
        int settleWhenUnchanged = 120; // nothing of ours showed: accept a steady picture
        int giveUpAfter = 1500;        // accept what there is
        // Our windows are gone: the picture must hold this long, so that a frame of a
        // fade (which may repeat between two polls) is never taken for the result.
        int settleWhenChanged = 40;
        // A grabber that cannot read cheaply reads once, this long after our windows were
        // withdrawn: long enough for a compositor's closing fade.
        int settleBeforeSingleRead = 400;
    };

    DisplayGrab(QScreen* screen, platform::ScreenGrabber& grabber, Hooks hooks,
                Completion completion, QObject* parent = nullptr);
    DisplayGrab(QScreen* screen, platform::ScreenGrabber& grabber, Hooks hooks,
                Completion completion, Timing timing, QObject* parent = nullptr);

    // Starts the grab; the object deletes itself after the completion has run.
    void start();

private:
    void poll();
    void readOnce();
    void finish(std::optional<QImage> image);

    QPointer<QScreen> m_screen;
    platform::ScreenGrabber& m_grabber;
    Hooks m_hooks;
    Completion m_completion;
    Timing m_timing;
    QImage m_withOurs;
    QImage m_previous;
    QElapsedTimer m_elapsed;
    qint64 m_steadySince = -1;
    QTimer m_timer;
};

} // namespace markora
