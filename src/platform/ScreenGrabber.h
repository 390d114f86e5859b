#pragma once

#include <QImage>

#include <memory>

class QScreen;

namespace markora::platform {

// What a display shows right now, as the user sees it (composited).
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    // The whole screen at its device pixel ratio; null when it cannot be read.
    virtual QImage grab(QScreen& screen) = 0;
};

std::unique_ptr<ScreenGrabber> createX11ScreenGrabber();

} // namespace markora::platform
