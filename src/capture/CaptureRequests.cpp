/*
 * Carries out copy and save requests. When the whiteboard has the keyboard, its own render becomes
 * the picture. Otherwise the display under the toolbar is grabbed asynchronously, composited with
 * its canvas's marks, and delivered to the clipboard or to the save dialog. A hold count tracks
 * the grabs and dialogs that keep the app's windows off screen: the first hold suspends them, the
 * last release restores them, and a message told in between waits until then. QPointer guards let
 * callbacks that outlive the screen, canvas or this object skip their work.
 */
#include "capture/CaptureRequests.h"

#include "canvas/CanvasView.h"
#include "capture/CaptureCompositor.h"
#include "capture/CaptureTrace.h"
#include "capture/DisplayGrab.h"
#include "capture/SavePanel.h"
#include "platform/ClipboardOwner.h"
#include "platform/ScreenGrabber.h"

#include <QPointer>
#include <QScreen>

#include <utility>

namespace markora {

CaptureRequests::CaptureRequests(CaptureTargets& targets, platform::ScreenGrabber& grabber,
                                 platform::ClipboardOwner& clipboard, QObject* parent)
    : QObject(parent)
    , presentSavePanel(&markora::presentSavePanel)
    , m_targets(targets)
    , m_grabber(grabber)
    , m_clipboard(clipboard) {}

void CaptureRequests::copyImage(CaptureArea area) {
    // When the whiteboard window has the keyboard, the picture is its render and no screen is
    // grabbed.
    if (!m_targets.whiteboardIsKey()) {
        captureScreen(CaptureDestination::clipboard, area);
        return;
    }
    const auto image = m_targets.renderWhiteboard();
    if (!image) {
        m_targets.showToast(QStringLiteral("Could not render whiteboard"), nullptr, messageSeconds);
        return;
    }
    // Both encodings start in the background here, so the toast follows at once.
    m_clipboard.offer(new ClipboardImageData(*image));
    m_targets.showToast(QStringLiteral("Copied to clipboard"), nullptr, messageSeconds);
}

void CaptureRequests::saveImage(CaptureArea area) {
    if (!m_targets.whiteboardIsKey()) {
        captureScreen(CaptureDestination::save, area);
        return;
    }
    const auto image = m_targets.renderWhiteboard();
    if (!image) {
        m_targets.showToast(QStringLiteral("Could not render whiteboard"), nullptr, messageSeconds);
        return;
    }
    // Only the toolbar leaves for the whiteboard's dialog. No grab runs, so no hold is taken, and
    // the completion resumes the toolbar directly instead of releasing a hold.
    m_targets.suspendToolbar();
    // The dialog lives on its own and may close after the requests are gone.
    QPointer<CaptureRequests> self(this);
    presentSavePanel(
        *image,
        [self] {
            if (self)
                self->m_targets.resumeToolbar();
        },
        [self](const QString&) {
            if (self)
                self->showWriteFailure(nullptr);
        });
}

void CaptureRequests::prepare() {
    m_grabber.prepare();
    prepareCompositing();
    prepareEncoders();
}

void CaptureRequests::captureScreen(CaptureDestination destination, CaptureArea area) {
    captureTraceStart();
    QScreen* screen = m_targets.toolbarScreen();
    if (!screen)
        return;
    CanvasView* canvas = m_targets.canvasForScreen(screen);
    if (!canvas) {
        m_targets.showToast(QStringLiteral("Activate annotating first"), screen, messageSeconds);
        return;
    }
    // Only an unavailable access is refused before grabbing. Any other state lets the grab try,
    // and a refusal is told only after the grab brings no image.
    if (m_grabber.access() == platform::ScreenAccess::unavailable) {
        m_targets.showToast(refusalMessage(platform::ScreenAccess::unavailable), screen,
                            refusalSeconds);
        return;
    }
    QPointer<QScreen> guardedScreen(screen);
    QPointer<CanvasView> guardedCanvas(canvas);
    // The grab's completion runs before its restore hook, so that a save dialog takes over
    // the hold without our windows showing in between.
    auto* grab = new DisplayGrab(
        screen, m_grabber, {[this] { holdWithdrawn(); }, [this] { releaseWithdrawn(); }},
        [this, destination, area, guardedScreen, guardedCanvas](std::optional<QImage> picture) {
            std::optional<QImage> image;
            // The screen or canvas may have gone while the grab ran. Then there is no image, and
            // the failure message below is told.
            if (picture && guardedScreen && guardedCanvas) {
                const auto plan =
                    planCapture(guardedScreen->geometry(), m_targets.visibleArea(*guardedScreen),
                                picture->size(), area);
                if (plan)
                    image = compositeCapture(*picture, *plan, guardedCanvas->store().annotations(),
                                             guardedCanvas->height());
            }
            captureTrace("composited");
            if (!image) {
                // The access may have no value. Without one, or when it is granted or
                // notDetermined, the failure is told as a plain "Capture failed"; any other state
                // is told as a refusal, for longer.
                const auto access = m_grabber.access();
                if (access && *access != platform::ScreenAccess::granted &&
                    *access != platform::ScreenAccess::notDetermined)
                    tell(refusalMessage(*access), guardedScreen, refusalSeconds);
                else
                    tell(QStringLiteral("Capture failed"), guardedScreen);
                return;
            }
            deliver(destination, *image, guardedScreen);
        },
        this);
    grab->start();
}

void CaptureRequests::captureInkOnly(CaptureDestination destination) {
    QScreen* screen = m_targets.toolbarScreen();
    if (!screen)
        return;
    CanvasView* canvas = m_targets.canvasForScreen(screen);
    if (!canvas) {
        m_targets.showToast(QStringLiteral("Activate annotating first"), screen, messageSeconds);
        return;
    }
    // The picture is the screen's size in points at its device ratio, with the canvas height as
    // for a grab. Because no hold is taken, the message shows at once unless another grab is
    // holding.
    const auto image = renderInkOnly(screen->geometry().size(), screen->devicePixelRatio(),
                                     canvas->store().annotations(), canvas->height());
    if (!image) {
        tell(QStringLiteral("Capture failed"), screen);
        return;
    }
    deliver(destination, *image, screen);
}

void CaptureRequests::deliver(CaptureDestination destination, const QImage& image,
                              QScreen* screen) {
    if (destination == CaptureDestination::clipboard) {
        m_clipboard.offer(new ClipboardImageData(image));
        captureTrace("offered on the clipboard");
        tell(QStringLiteral("Copied to clipboard"), screen);
        return;
    }
    // This hold is released by the dialog's completion. For a screen capture, the grab's
    // completion runs while the grab's own hold is still on, so the windows stay off between the
    // grab and the dialog.
    holdWithdrawn();
    QPointer<QScreen> guardedScreen(screen);
    QPointer<CaptureRequests> self(this);
    presentSavePanel(
        image,
        [self] {
            if (self)
                self->releaseWithdrawn();
        },
        [self, guardedScreen](const QString&) {
            if (self)
                self->showWriteFailure(guardedScreen);
        });
}

void CaptureRequests::holdWithdrawn() {
    // The post-increment means only the step from 0 to 1 suspends; later holds only count.
    if (m_withdrawalHolds++ == 0)
        m_targets.suspendForCapture();
}

void CaptureRequests::releaseWithdrawn() {
    // A release with no hold is ignored, so the count never goes below zero. Restoring, and
    // showing the held message, happen only when the count returns to zero.
    if (m_withdrawalHolds == 0 || --m_withdrawalHolds > 0)
        return;
    m_targets.restoreAfterCapture();
    // std::exchange empties the slot before the toast is shown, so a held message shows once. Its
    // screen pointer is null if that screen has gone.
    if (const auto message = std::exchange(m_heldMessage, std::nullopt))
        m_targets.showToast(message->text, message->screen, message->seconds);
}

void CaptureRequests::tell(const QString& message, QScreen* screen, double seconds) {
    // Only the last message told while holds are on is kept; an earlier one is replaced.
    if (m_withdrawalHolds > 0)
        m_heldMessage = Message{message, screen, seconds};
    else
        m_targets.showToast(message, screen, seconds);
}

// Any access other than unavailable gets the settings hint.
QString CaptureRequests::refusalMessage(platform::ScreenAccess access) {
    if (access == platform::ScreenAccess::unavailable)
        return QStringLiteral("This desktop offers no way to capture the screen");
    return QStringLiteral("Allow screenshots for Markora in your desktop's settings");
}

void CaptureRequests::showWriteFailure(QScreen* screen) {
    // Losing the user's picture without a word would be worse than the message.
    tell(QStringLiteral("Could not save image"), screen);
}

} // namespace markora
