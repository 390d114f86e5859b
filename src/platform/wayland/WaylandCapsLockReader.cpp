/*
 * Caps Lock reader for Wayland that always reports the lock as off, whatever the key event
 * carries.
 */
#include "platform/CapsLockReader.h"

namespace markora::platform {
namespace {

class WaylandCapsLockReader final : public CapsLockReader {
public:
    bool isOn(const QKeyEvent&) const override { return false; }
};

} // namespace

std::unique_ptr<CapsLockReader> createWaylandCapsLockReader() {
    return std::make_unique<WaylandCapsLockReader>();
}

} // namespace markora::platform
