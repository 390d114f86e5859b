/*
 * Tracks whether a compositing manager runs and, when none does, switches the overlay to still
 * pictures of the screens. compositorChanged rereads the probe and reports only changes,
 * freezeFrames grabs each panel's screen, panelsWithdrawn says when the panels step aside, and
 * warnOnce prints the long message to stderr and shows the short toast, a single time per object.
 */
#include "overlay/CompositorFallback.h"

#include "overlay/OverlayPanel.h"
#include "overlay/OverlayPanels.h"
#include "platform/DisplayProbes.h"
#include "platform/ScreenGrabber.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

namespace markora {
namespace {

constexpr double toastSeconds = 3.0;
const char* const compositorToast =
    "See-through drawing needs a compositor: drawing over a still picture of the screen";
const char* const compositorMessage =
    "markora: see-through drawing needs a compositing manager, and none is running, so the "
    "overlay shows a still picture of the screen under your drawing (and steps aside in cursor "
    "mode). Turn on your desktop's compositing (effects), or start one such as picom "
    "(\"picom &\") or xcompmgr, then switch annotating off and on.\n";

} // namespace

// The flag starts false, so the first call returns true only when no compositor is found.
bool CompositorFallback::compositorChanged() {
    const bool frozen = !m_probes.hasCompositor();
    if (frozen == m_usesFrozenFrames)
        return false;
    m_usesFrozenFrames = frozen;
    return true;
}

void CompositorFallback::freezeFrames(const OverlayPanels& panels) {
    // Panels without a built screen are skipped and keep their previous frame.
    for (OverlayPanel* panel : panels.panels())
        if (QScreen* screen = panel->builtScreen())
            panel->setFrozenFrame(m_grabber.grab(*screen));
}

bool CompositorFallback::panelsWithdrawn(Tool tool, bool captionOpen) const {
    return m_usesFrozenFrames && tool == Tool::cursor && !captionOpen;
}

void CompositorFallback::warnOnce(const ShowToast& showToast) {
    // m_hasWarned is never reset, so later changes back to frozen frames do not warn again.
    if (!m_usesFrozenFrames || m_hasWarned)
        return;
    m_hasWarned = true;
    std::fputs(compositorMessage, stderr);
    std::fflush(stderr);
    if (showToast)
        showToast(QString::fromLatin1(compositorToast), QGuiApplication::primaryScreen(),
                  toastSeconds);
}

} // namespace markora
