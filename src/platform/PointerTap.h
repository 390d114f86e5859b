#pragma once

#include <QPoint>
#include <Qt>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QCursor;

namespace markora::platform {

// Which left presses are taken, decided on the tap's own thread. Published whole by the
// main thread and never changed afterwards, so the tap reads it without waiting for anyone.
class PressRule {
public:
    virtual ~PressRule() = default;
    // `rootPoint` is in the display's pixels, origin at the top-left of the root window.
    virtual bool takesPress(QPoint rootPoint) const = 0;
    // The pointer shape shown while a taken press is held (0: the display's default).
    virtual std::uint32_t dragCursor() const { return 0; }
};

// What the tap hands to the main thread for a taken press.
struct TappedEvent {
    enum class Kind {
        press,
        drag,
        release,
        // The main thread stopped taking events and the tap gave the pointer back in the
        // middle of a press; no release follows.
        letGo,
    };
    Kind kind = Kind::press;
    QPoint rootPoint; // the display's pixels; for a drag, where the pointer went last
    Qt::KeyboardModifiers modifiers;
    // A drag whose motions queued up before the main thread took them comes as one event:
    // every position in order, `rootPoint` the last. Empty: `rootPoint` alone.
    std::vector<QPoint> path{};
    // From a pen tablet's stylus that reports pressure: how hard it pressed, 0 to 1, at each
    // position (one value for `rootPoint` alone, else one for each of `path`). Empty for a
    // mouse.
    std::vector<float> pressures{};
    // From the stylus's eraser end (a press tells; the overlay reads it there).
    bool eraserEnd = false;
};

// The tap's verdict on one press, for measuring it.
struct PressDecision {
    bool taken = false;
    std::chrono::steady_clock::time_point decidedAt;
};

// Watches every left-button press on the display. For each press the published rule decides:
// a taken press, its drags and its release go to the handler on the main thread and to no
// window (drags that queued up while the main thread was busy come together, as one event,
// and a pen tablet's stylus says how hard it pressed); any other press reaches the window
// under it unchanged. Other buttons, the wheel and plain motion are never watched (beyond
// reading a stylus's pressure). When the handler falls behind by more than a bound,
// the tap gives the pointer back and lets presses through until it has caught up: a busy
// main thread never freezes the pointer. Nor does a process stopped from its terminal
// (Ctrl+Z): the tap lets go first and takes presses again once the process goes on.
class PointerTap {
public:
    using Handler = std::function<void(const TappedEvent&)>;
    virtual ~PointerTap() = default;
    // Returns false when the display offers no such tap (another client holds it, or there
    // is no display); nothing is taken then.
    virtual bool install(Handler handler) = 0;
    virtual void uninstall() = 0;
    virtual bool isInstalled() const = 0;
    // Replaces the rule for every later press; callable from the main thread at any time.
    virtual void publish(std::shared_ptr<const PressRule> rule) = 0;
    // A pointer shape for `dragCursor`, kept for the life of the application; 0 when the
    // display cannot make it.
    virtual std::uint32_t makeCursor(const QCursor& cursor) = 0;
};

// Called on the tap's thread right after each decision; for benchmarks.
using PressDecisionObserver = std::function<void(const PressDecision&)>;

std::unique_ptr<PointerTap>
createX11PointerTap(std::chrono::milliseconds letGoAfter = std::chrono::milliseconds(500),
                    PressDecisionObserver observer = nullptr);

} // namespace markora::platform
