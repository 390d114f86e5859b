/*
 * Owns the overlay's panels and the services around them, and keeps them in step. activate builds
 * or reuses the panels and installs the key monitors and the pointer tap; deactivate, suspend and
 * resume hide or show the panels. Changes of tool, caption state, held space bar, screens or focus
 * lead to refreshInteraction. It gathers the current state into InteractionInputs, lets
 * decideInteraction choose capture, keyboard and focus, and applies that choice to interception,
 * panels, focus and stacking. As the tap's delegate, it turns global press and drag points into
 * points on the canvas of the screen under each one.
 */
#include "overlay/OverlayWindowController.h"

#include "canvas/CanvasView.h"
#include "model/ToolController.h"
#include "overlay/OverlayPanel.h"
#include "shared/NotificationNames.h"
#include "shared/Preferences.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace markora {
namespace {

// How long the space-bar pan hint stays up, passed to onShowToast together with the hint.
constexpr double hintSeconds = 3.0;
const char* const accessibilityHint =
    "Spacebar pan needs the XTEST and XInput 2.2 extensions: run Markora on a standard Xorg "
    "server";

} // namespace

OverlayWindowController::OverlayWindowController(platform::PlatformServices& platform,
                                                 ToolController& tools, NotificationCenter& center,
                                                 CaptionEditorFactory editorFactory)
    : spacebarPanEnabled([] { return Preferences::standard().spacebarPanEnabled(); })
    , m_platform(platform)
    , m_tools(tools)
    , m_center(center)
    , m_panels(*platform.stacking, *platform.inputRegion, tools, center, std::move(editorFactory),
               [this] { return spacebarPanEnabled(); })
    , m_fallback(*platform.probes, *platform.screenGrabber)
    , m_eventTap(*platform.pointerTap)
    , m_interception(m_panels, m_eventTap, *platform.pointerTap, *platform.inputRegion,
                     *platform.reservedAreas, tools,
                     {[this] { return m_isActive; }, [this] { return spaceHeld(); }})
    , m_focus(m_panels, *platform.foreignWindows, *platform.stacking)
    , m_passThrough(*platform.foreignWindows, *platform.syntheticKeys, *platform.probes,
                    {[] { return QCursor::pos(); }, [this] { m_focus.activateSelf(); },
                     [this] { refreshInteraction(); },
                     [this] {
                         // The hint waits for the next turn of the event loop, as the pane it
                         // points to would open first where there is one.
                         QPointer<OverlayWindowController> self(this);
                         // The toast is skipped when no handler is set or no primary screen
                         // exists, and it goes to the primary screen.
                         QTimer::singleShot(0, this, [self] {
                             if (self && self->onShowToast && QGuiApplication::primaryScreen())
                                 self->onShowToast(QString::fromLatin1(accessibilityHint),
                                                   QGuiApplication::primaryScreen(), hintSeconds);
                         });
                     }})
    , m_spaceMonitors(
          *platform.keyMonitor, center, [this] { return spacebarPanEnabled(); },
          [this] { return spaceHeld(); }) {
    // Set before any panel is built, because only canvases made after this call receive the
    // reader.
    m_panels.setCapsLockReader(platform.capsLock.get());
    // Monitors leave and arrive as a removal and an addition; one rebuild answers both.
    m_screensChangedLater.setSingleShot(true);
    // A single-shot zero-delay timer folds several screen signals from one turn of the event loop
    // into one screensChanged call; start() on a running timer restarts it instead of queuing a
    // second one.
    m_screensChangedLater.setInterval(0);
    connect(&m_screensChangedLater, &QTimer::timeout, this,
            &OverlayWindowController::screensChanged);
    const auto watchScreen = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, &m_screensChangedLater,
                qOverload<>(&QTimer::start));
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    // A screen added later must be watched for geometry changes too, since the loop above covered
    // only the screens present at construction.
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
        watchScreen(screen);
        m_screensChangedLater.start();
    });
    connect(qApp, &QGuiApplication::screenRemoved, &m_screensChangedLater,
            qOverload<>(&QTimer::start));
    connect(qApp, &QGuiApplication::primaryScreenChanged, &m_screensChangedLater,
            qOverload<>(&QTimer::start));
    m_focus.onWindowResignedKey = [this](QWindow* window) { windowResignedKey(window); };

    m_observers.emplace_back(m_center, notifications::toolDidChange, nullptr,
                             [this](const Notification&) { toolChanged(); });
    m_observers.emplace_back(m_center, notifications::overlaySpaceHeldChanged, nullptr,
                             [this](const Notification& n) { spaceHeldChanged(n); });
    m_observers.emplace_back(m_center, notifications::canvasCaptionStateDidChange, nullptr,
                             [this](const Notification&) { captionStateChanged(); });
    // From here on, the tap's presses and drags reach tapMouseDown and tapMouseDragged.
    m_eventTap.setDelegate(this);
}

OverlayWindowController::~OverlayWindowController() {
    // The tap and the key monitors are removed, and the observers are cleared, before the panels
    // and their canvases are deleted.
    m_eventTap.uninstall();
    m_spaceMonitors.remove();
    m_observers.clear();
    m_panels.drop();
}

// --- Switching on and off ------------------------------------------------------------------

void OverlayWindowController::activate() {
    m_center.post(notifications::overlayWillActivate);
    m_isActive = true;
    // The result decides whether the kept panels are remade with a different translucency.
    const bool compositorChanged = m_fallback.compositorChanged();
    // Panels are kept only while they match the current screens in count, order and geometry.
    // Otherwise rebuild makes every panel anew with empty canvases, so the marks are lost.
    if (!m_panels.isEmpty() && m_panels.matchScreens()) {
        // Translucency is chosen when a window is made: the panels are made anew, and the
        // drawings and their histories move into them.
        if (compositorChanged)
            m_panels.remake(!m_fallback.usesFrozenFrames());
        if (m_fallback.usesFrozenFrames())
            m_fallback.freezeFrames(m_panels);
        orderFront();
    } else {
        rebuild();
    }
    m_spaceMonitors.install();
    // The tap's install is told whether the display reports trust, and the reserved areas are read
    // again before the interaction is decided.
    m_eventTap.install(m_platform.probes->isTrusted());
    m_interception.reservedAreasChanged();
    refreshInteraction();
    m_fallback.warnOnce(onShowToast);
}

void OverlayWindowController::deactivate() {
    m_isActive = false;
    // The pass-through ends and the tap is uninstalled before the panels hide; hide then ends any
    // press a canvas still follows, since its release can no longer arrive.
    m_passThrough.endForDeactivation();
    m_spaceMonitors.remove();
    m_eventTap.uninstall();
    m_panels.hide();
    m_focus.panelsHidden();
}

void OverlayWindowController::suspend() {
    // A suspend while inactive, or a second suspend before resume, changes nothing.
    if (m_wasSuspended || !m_isActive)
        return;
    m_wasSuspended = true;
    m_panels.hide();
    m_focus.panelsHidden();
}

// Only a suspension that took effect is undone.
void OverlayWindowController::resume() {
    if (!m_wasSuspended)
        return;
    m_wasSuspended = false;
    orderFront();
    refreshInteraction();
}

void OverlayWindowController::screensChanged() {
    if (!m_isActive)
        return;
    rebuild();
    refreshInteraction();
    // Monitors that are replaced in quick succession can reach Qt as a geometry update it
    // does not announce; a second look once the changes have settled catches that.
    QTimer::singleShot(500, this, [this] {
        // The recheck calls screensChanged again only while the panels still differ from the
        // screens, and that pass schedules its own check 500 ms later.
        if (m_isActive && !m_panels.matchScreens())
            screensChanged();
    });
}

void OverlayWindowController::rebuild() {
    // Panels are translucent unless the fallback shows frozen frames. onCanvasesBuilt runs before
    // the frames are frozen and the panels are shown.
    m_panels.rebuild(!m_fallback.usesFrozenFrames());
    if (onCanvasesBuilt)
        onCanvasesBuilt();
    if (m_fallback.usesFrozenFrames())
        m_fallback.freezeFrames(m_panels);
    orderFront();
}

void OverlayWindowController::orderFront() {
    // Panels that the fallback withdraws for the current tool and caption state stay hidden.
    if (!panelsWithdrawn())
        m_panels.show();
}

bool OverlayWindowController::panelsWithdrawn() const {
    return m_fallback.panelsWithdrawn(m_tools.tool(), m_panels.captionCanvas() != nullptr);
}

void OverlayWindowController::clearAllCanvases() {
    for (CanvasView* canvas : m_panels.canvases())
        canvas->clearAll();
}

// --- Who gets the mouse and the keyboard --------------------------------------------------

void OverlayWindowController::refreshInteraction() {
    CanvasView* captionCanvas = m_panels.captionCanvas();
    InteractionInputs in;
    in.captionOpen = captionCanvas != nullptr;
    in.tool = m_tools.tool();
    in.trusted = m_platform.probes->isTrusted();
    in.spaceHeld = m_passThrough.spaceHeld();
    in.isActive = m_isActive;
    in.wasSuspended = m_wasSuspended;
    in.hasPanels = !m_panels.isEmpty();
    in.overlayIsKey = isOverlayKey();
    in.routedByInputRegion = m_platform.probes->routesPressesByInputRegion();
    const InteractionDecision decision = decideInteraction(in);

    // With frozen frames, the panels are hidden or shown here as the tool or caption changes.
    // Panels coming back first get a fresh picture of their screens, and only the first panel's
    // visibility is checked for all of them.
    if (m_fallback.usesFrozenFrames() && m_isActive && !m_wasSuspended) {
        if (panelsWithdrawn()) {
            m_panels.hide();
            m_focus.panelsHidden();
        } else if (!m_panels.isEmpty() && !m_panels.panels().front()->isVisible()) {
            m_fallback.freezeFrames(m_panels);
            m_panels.show();
        }
    }
    // Capture, keyboard hints and focus are applied in that order. The restack comes last, so the
    // floating windows end up above whatever focus raised.
    m_interception.setCapture(decision.capture);
    m_panels.setKeyboard(decision.panelsTakeKeyboard, decision.panelsHoldKeyboard);
    m_focus.apply(decision.focus, captionCanvas);
    m_platform.stacking->restack();
}

// --- Pointer routing ----------------------------------------------------------------------

bool OverlayWindowController::shouldIntercept(QPointF p) const {
    return m_interception.intercepts(p);
}

void OverlayWindowController::tapMouseDown(QPointF p, const StylusPress& stylus) {
    // A press outside every screen, or on a screen without a panel, is dropped.
    if (CanvasView* canvas = m_panels.canvasAt(p)) {
        // The global point is mapped into the canvas widget first, then into the canvas's own
        // coordinates by toCanvasPoint.
        const QPointF point = canvas->toCanvasPoint(canvas->mapFromGlobal(p));
        // A stylus press without pressure, such as one from the eraser end, is drawn with full
        // pressure 1.0.
        if (stylus.isStylus())
            canvas->stylusDown(point,
                               stylus.eraserEnd ? CanvasView::StylusEnd::eraser
                                                : CanvasView::StylusEnd::tip,
                               stylus.pressure.value_or(1.0f));
        else
            canvas->pointerDown(point);
        // The canvas raises its window when pressed; our floating windows go back on top.
        m_platform.stacking->restack();
    }
}

void OverlayWindowController::tapMouseDragged(Qt::KeyboardModifiers modifiers,
                                              std::span<const QPointF> globalPoints,
                                              std::span<const float> pressures) {
    // Each canvas takes its stretch of the drag in one go; a drag follows the pointer from
    // screen to screen.
    const bool pressed = pressures.size() == globalPoints.size();
    std::vector<QPointF> stretch;
    std::vector<float> stretchPressures;
    CanvasView* current = nullptr;
    // Hands the collected stretch to the canvas it was collected for and starts a new one; with no
    // current canvas, the points are simply dropped.
    const auto handOver = [&] {
        if (current && !stretch.empty()) {
            if (pressed)
                current->stylusDragged(stretch, stretchPressures, modifiers);
            else
                current->pointerDragged(stretch, modifiers);
        }
        stretch.clear();
        stretchPressures.clear();
    };
    for (std::size_t i = 0; i < globalPoints.size(); ++i) {
        const QPointF p = globalPoints[i];
        CanvasView* canvas = m_panels.canvasAt(p);
        // For points A and B on screen 1, C off every screen and D on screen 2: A and B reach
        // canvas 1 in one call, C is skipped, and D reaches canvas 2 in the final hand-over.
        if (canvas != current) {
            handOver();
            current = canvas;
        }
        if (!canvas)
            continue;
        stretch.push_back(canvas->toCanvasPoint(canvas->mapFromGlobal(p)));
        if (pressed)
            stretchPressures.push_back(pressures[i]);
    }
    // The last stretch has no later screen change to trigger it, so it is handed over here.
    handOver();
}

// --- Space-bar pass-through ---------------------------------------------------------------

void OverlayWindowController::spaceHeldChanged(const Notification& notification) {
    // The interception rules are refreshed after the pass-through takes the new state, since they
    // ask whether space is held.
    m_passThrough.spaceHeldChanged(notification.userInfo, m_isActive);
    m_interception.refresh();
}

void OverlayWindowController::windowResignedKey(QWindow* window) {
    // Only whether the window was one of the overlay's panels is passed on.
    m_passThrough.windowResignedKey(m_focus.isPanelWindow(window));
}

} // namespace markora
