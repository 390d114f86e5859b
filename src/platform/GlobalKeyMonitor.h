#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace markora::platform {

// One key going down or up anywhere on the display, whichever client has the focus.
struct GlobalKeyEvent {
    std::uint32_t keysym = 0; // X keysym; 0x20 is Space
    bool isPress = false;
    bool isRepeat = false;
    // Shift, Control, Alt, Super or Caps Lock was down (Num Lock does not count).
    bool hasModifiers = false;
};

// Watches the keyboard without grabbing it: every key still reaches its normal target.
class GlobalKeyMonitor {
public:
    using Handler = std::function<void(const GlobalKeyEvent&)>;
    virtual ~GlobalKeyMonitor() = default;
    // Returns false when the display cannot report keys this way.
    virtual bool start(Handler handler) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

std::unique_ptr<GlobalKeyMonitor> createX11GlobalKeyMonitor();

} // namespace markora::platform
