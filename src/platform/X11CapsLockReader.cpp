/*
 * Reads Caps Lock from the X modifier state that a key event carries, through the reader that
 * createX11CapsLockReader returns.
 */
#include "platform/CapsLockReader.h"

#include <QKeyEvent>

#include <xcb/xproto.h>

namespace markora::platform {
namespace {

class X11CapsLockReader final : public CapsLockReader {
public:
    bool isOn(const QKeyEvent& event) const override {
        return event.nativeModifiers() & XCB_MOD_MASK_LOCK;
    }
};

} // namespace

std::unique_ptr<CapsLockReader> createX11CapsLockReader() {
    return std::make_unique<X11CapsLockReader>();
}

} // namespace markora::platform
