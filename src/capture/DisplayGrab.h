#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWindow;

namespace markora {

namespace platform {
class ScreenGrabber;
class WithdrawalWatch;
} // namespace platform

// One grab of a display without Markora's own windows on it. Our windows are withdrawn,
// and the grab is taken only once the display no longer shows them — the compositor may
// need a frame or a fade for that — then they come back. Runs on the main thread without
// blocking it; the completion gets the image, or nothing when the display could not be read.
//
// Where the platform can tell when the display has been drawn again where our windows were,
// the grab waits for that and for the drawing to pause; a picture in which a withdrawn
// window's area still looks nearly as it did before is refused. Elsewhere the display is read
// repeatedly until it no longer matches the picture with our windows and holds still.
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
        // The display has been drawn again where our windows were. Drawing that comes in
        // frames at least `frameGap` apart is an animation (a compositor fading our windows
        // out), which ends with a pause of `quietWhileAnimating`; otherwise a pause of
        // `quietAfterDrawing` ends it. A compositor that took longer than that to draw at
        // all after the withdrawal is loaded and may take as long for its next frame: the
        // pause is then that long (twice that while animating).
        int quietAfterDrawing = 30;
        int frameGap = 8;
        int quietWhileAnimating = 150;
    };

    DisplayGrab(QScreen* screen, platform::ScreenGrabber& grabber, Hooks hooks,
                Completion completion, QObject* parent = nullptr);
    DisplayGrab(QScreen* screen, platform::ScreenGrabber& grabber, Hooks hooks,
                Completion completion, Timing timing, QObject* parent = nullptr);
    ~DisplayGrab() override;

    // Starts the grab; the object deletes itself after the completion has run.
    void start();

private:
    // What a withdrawn window's area showed before it went.
    struct Before {
        QWindow* window;
        QRect area; // in points from the screen's top-left corner
        QImage picture;
    };

    void startWatching(const QList<QWindow*>& shown);
    void drawnOver();
    void grabWhenQuiet();
    bool stillShowsOurs(const QImage& picture) const;
    void poll();
    void readOnce();
    void finish(std::optional<QImage> image);
    std::optional<QImage> grabNow();

    QPointer<QScreen> m_screen;
    platform::ScreenGrabber& m_grabber;
    Hooks m_hooks;
    Completion m_completion;
    Timing m_timing;
    std::unique_ptr<platform::WithdrawalWatch> m_watch;
    std::vector<Before> m_before;
    QImage m_withOurs;
    QImage m_previous;
    QElapsedTimer m_elapsed;
    qint64 m_steadySince = -1;
    QTimer m_timer;
    QTimer m_quiet;
    QTimer m_giveUp;
    qint64 m_firstDrawing = -1;
    qint64 m_lastDrawing = -1;
    bool m_animating = false;
    bool m_finished = false;
};

} // namespace markora
