#pragma once

#include <memory>

class QKeyEvent;

namespace markora::platform {

// Whether Caps Lock was on when a key event happened. Qt keeps no Caps Lock flag of its own.
class CapsLockReader {
public:
    virtual ~CapsLockReader() = default;
    virtual bool isOn(const QKeyEvent& event) const = 0;
};

// The X server's modifier state, which every key event carries.
std::unique_ptr<CapsLockReader> createX11CapsLockReader();
// Qt's Wayland events carry no lock state: Caps Lock always reads as off there.
std::unique_ptr<CapsLockReader> createWaylandCapsLockReader();

} // namespace markora::platform
