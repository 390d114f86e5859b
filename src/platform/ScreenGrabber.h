#pragma once

#include <QImage>

#include <memory>

class QScreen;

namespace markora::platform {

// Reads back what a display shows right now, as the compositor shows it.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    // The whole display in device pixels; a null image when it cannot be read.
    virtual QImage grab(QScreen* screen) = 0;
};

std::unique_ptr<ScreenGrabber> createScreenGrabber();

} // namespace markora::platform
