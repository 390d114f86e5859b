#pragma once

#include "model/Tool.h"

#include <QString>

#include <functional>

class QScreen;

namespace markora {

class OverlayPanels;

namespace platform {
class DisplayProbes;
class ScreenGrabber;
} // namespace platform

// Without a compositing manager, transparent pixels show black: the panels then show a
// still picture of their screens under the marks, step aside for the cursor tool (the live
// screen matters more than the marks then), and the user is told once why.
class CompositorFallback {
public:
    using ShowToast = std::function<void(const QString& message, QScreen* screen, double seconds)>;

    CompositorFallback(platform::DisplayProbes& probes, platform::ScreenGrabber& grabber)
        : m_probes(probes)
        , m_grabber(grabber) {}

    // Looks at the display again; true when the panels must be made anew (translucency is
    // chosen when a window is created).
    bool compositorChanged();
    bool usesFrozenFrames() const { return m_usesFrozenFrames; }

    // Pictures of the screens as they are now, under each panel.
    void freezeFrames(const OverlayPanels& panels);
    // The panels are out of the way: a still picture with the cursor tool and no caption.
    bool panelsWithdrawn(Tool tool, bool captionOpen) const;
    // After the screens were grabbed, so that the message is not part of the still picture.
    void warnOnce(const ShowToast& showToast);

private:
    platform::DisplayProbes& m_probes;
    platform::ScreenGrabber& m_grabber;
    bool m_usesFrozenFrames = false;
    bool m_hasWarned = false;
};

} // namespace markora
