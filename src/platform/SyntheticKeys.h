#pragma once

#include <cstdint>
#include <memory>

namespace markora::platform {

// Key presses and releases made up by us, delivered to whichever window has the keyboard
// focus, exactly as if the user had typed them.
class SyntheticKeys {
public:
    virtual ~SyntheticKeys() = default;
    // `keysym` is an X keysym (0x20 is Space). Returns false when it could not be sent.
    virtual bool sendKey(std::uint32_t keysym, bool isPress) = 0;
};

std::unique_ptr<SyntheticKeys> createX11SyntheticKeys();

} // namespace markora::platform
