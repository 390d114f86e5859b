#pragma once

#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWindow;

namespace markora::platform {

// A top-level window of another application.
struct ForeignWindow {
    std::uint32_t window = 0;
    std::int64_t pid = 0; // the owning process
    bool operator==(const ForeignWindow&) const = default;
};

// Other applications' windows: which one the user sees at a point, and bringing one
// forward with the keyboard.
class ForeignWindows {
public:
    virtual ~ForeignWindows() = default;
    // The topmost ordinary window of another process whose frame contains `globalPoint`
    // (Qt's global coordinates). Our own, unmapped, desktop and dock windows are skipped,
    // and so are windows that name no owner process.
    virtual std::optional<ForeignWindow> windowAt(QPoint globalPoint) = 0;
    // Makes the window the active one, with the keyboard focus. A window manager grants
    // this in its own time: `whenActive` runs on the main thread once the window has the
    // keyboard, or after a short bound when it never gets it; the call itself never waits.
    virtual void activate(const ForeignWindow& window,
                          std::function<void()> whenActive = nullptr) = 0;
    // Hands the keyboard focus back to one of our own windows at once. A focus change asked
    // with an older time stamp than the last one (ours to another application's window) would
    // be ignored by the server.
    virtual void takeFocus(QWindow& ownWindow) = 0;
};

std::unique_ptr<ForeignWindows> createX11ForeignWindows();

} // namespace markora::platform
