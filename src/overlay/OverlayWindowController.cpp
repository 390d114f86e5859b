#include "overlay/OverlayWindowController.h"

#include "canvas/CanvasView.h"
#include "model/ToolController.h"
#include "overlay/OverlayPanel.h"
#include "shared/NotificationNames.h"
#include "shared/Preferences.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace markora {
namespace {

constexpr double hintSeconds = 3.0;
const char* const accessibilityHint =
    "Enable Accessibility for Markora in System Settings to use spacebar pan";
const char* const compositorToast =
    "See-through drawing needs a compositor: drawing over a still picture of the screen";
const char* const compositorMessage =
    "markora: see-through drawing needs a compositing manager, and none is running, so the "
    "overlay shows a still picture of the screen under your drawing (and steps aside in cursor "
    "mode). Turn on your desktop's compositing (effects), or start one such as picom "
    "(\"picom &\") or xcompmgr, then switch annotating off and on.\n";

bool hasTextFocus() {
    const QWidget* focus = QApplication::focusWidget();
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
           qobject_cast<const QPlainTextEdit*>(focus) ||
           qobject_cast<const QAbstractSpinBox*>(focus);
}

} // namespace

OverlayWindowController::OverlayWindowController(OverlayPlatform& platform, ToolController& tools,
                                                 NotificationCenter& center,
                                                 CaptionEditorFactory editorFactory)
    : m_platform(platform)
    , m_tools(tools)
    , m_center(center)
    , m_editorFactory(std::move(editorFactory))
    , m_passThrough(*platform.foreignWindows, *platform.syntheticKeys, *platform.probes,
                    {[] { return QCursor::pos(); }, [this] { activateSelf(); },
                     [this] { refreshInteraction(); },
                     [this] {
                         // The hint waits for the next turn of the event loop, as the pane it
                         // points to would open first where there is one.
                         QPointer<OverlayWindowController> self(this);
                         QTimer::singleShot(0, this, [self] {
                             if (self && self->onShowToast && QGuiApplication::primaryScreen())
                                 self->onShowToast(QString::fromLatin1(accessibilityHint),
                                                   QGuiApplication::primaryScreen(), hintSeconds);
                         });
                     }}) {
    spacebarPanEnabled = [] { return Preferences::standard().spacebarPanEnabled(); };

    // Monitors leave and arrive as a removal and an addition; one rebuild answers both.
    m_screensChangedLater.setSingleShot(true);
    m_screensChangedLater.setInterval(0);
    connect(&m_screensChangedLater, &QTimer::timeout, this,
            &OverlayWindowController::screensChanged);
    const auto watchScreen = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, &m_screensChangedLater,
                qOverload<>(&QTimer::start));
        connect(screen, &QScreen::availableGeometryChanged, this,
                &OverlayWindowController::updateInputRegions);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
        watchScreen(screen);
        m_screensChangedLater.start();
    });
    connect(qApp, &QGuiApplication::screenRemoved, &m_screensChangedLater,
            qOverload<>(&QTimer::start));
    connect(qApp, &QGuiApplication::primaryScreenChanged, &m_screensChangedLater,
            qOverload<>(&QTimer::start));
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        QWindow* before = m_focusWindow;
        m_focusWindow = now;
        if (before && before != now)
            windowResignedKey(before);
        m_platform.stacking->restack();
    });

    m_observers.emplace_back(m_center, notifications::toolDidChange, nullptr,
                             [this](const Notification&) { toolChanged(); });
    m_observers.emplace_back(m_center, notifications::overlaySpaceHeldChanged, nullptr,
                             [this](const Notification& n) { spaceHeldChanged(n); });
    m_observers.emplace_back(m_center, notifications::canvasCaptionStateDidChange, nullptr,
                             [this](const Notification&) { captionStateChanged(); });
    m_eventTap.setDelegate(this);
    m_platform.reservedAreas->setChangeHandler([self = QPointer<OverlayWindowController>(this)] {
        if (self && self->m_isActive)
            QTimer::singleShot(0, self, &OverlayWindowController::updateInputRegions);
    });
}

OverlayWindowController::~OverlayWindowController() {
    m_eventTap.uninstall();
    removePanMonitors();
    m_observers.clear();
    dropPanels();
}

// --- Switching on and off ------------------------------------------------------------------

void OverlayWindowController::activate() {
    m_center.post(notifications::overlayWillActivate);
    m_isActive = true;
    checkCompositor();
    if (!m_panels.empty() && panelsMatchScreens()) {
        if (m_usesFrozenFrames)
            freezeFrames();
        for (OverlayPanel* panel : m_panels)
            orderFront(*panel);
    } else {
        rebuild();
    }
    installPanMonitors();
    m_eventTap.install(m_platform.probes->isTrusted());
    refreshInteraction();
    // After the screens were grabbed, so that the message is not part of the still picture.
    warnAboutCompositorOnce();
}

void OverlayWindowController::deactivate() {
    m_isActive = false;
    m_passThrough.endForDeactivation();
    removePanMonitors();
    m_eventTap.uninstall();
    hidePanels();
}

void OverlayWindowController::suspend() {
    if (m_wasSuspended || !m_isActive)
        return;
    m_wasSuspended = true;
    hidePanels();
}

void OverlayWindowController::resume() {
    if (!m_wasSuspended)
        return;
    m_wasSuspended = false;
    showPanels();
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
        if (m_isActive && !panelsMatchScreens())
            screensChanged();
    });
}

bool OverlayWindowController::panelsMatchScreens() const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (static_cast<std::size_t>(screens.size()) != m_panels.size())
        return false;
    for (std::size_t i = 0; i < m_panels.size(); ++i)
        if (m_panels[i]->builtScreen() != screens[static_cast<qsizetype>(i)] ||
            m_panels[i]->geometry() != screens[static_cast<qsizetype>(i)]->geometry())
            return false;
    return true;
}

void OverlayWindowController::dropPanels() {
    for (OverlayPanel* panel : m_panels) {
        panel->hide();
        m_platform.stacking->forget(*panel);
        delete panel; // the canvas, its marks and its history go with it
    }
    m_panels.clear();
    m_canvases.clear();
}

void OverlayWindowController::rebuild() {
    dropPanels();
    const bool translucent = !m_usesFrozenFrames;
    for (QScreen* screen : QGuiApplication::screens()) {
        auto* panel = new OverlayPanel(*screen, translucent);
        auto* canvas = new CanvasView(m_tools, m_center, m_editorFactory);
        canvas->setSpacebarPanSource([this] { return spacebarPanEnabled(); });
        panel->setCanvas(canvas);
        panel->winId();
        // Created letting every press through; the interaction rules open it up.
        m_platform.inputRegion->setInputRegion(*panel->windowHandle(), QRegion());
        m_platform.stacking->prepareFloatingWidget(*panel);
        m_platform.stacking->keepAbove(*panel, platform::StackingLayer::overlay);
        m_panels.push_back(panel);
        m_canvases.push_back(canvas);
    }
    if (onCanvasesBuilt)
        onCanvasesBuilt();
    if (m_usesFrozenFrames)
        freezeFrames();
    for (OverlayPanel* panel : m_panels)
        orderFront(*panel);
}

void OverlayWindowController::orderFront(OverlayPanel& panel) {
    if (m_usesFrozenFrames && panelsWithdrawn())
        return;
    panel.show();
    m_platform.stacking->restack();
}

void OverlayWindowController::showPanels() {
    for (OverlayPanel* panel : m_panels)
        orderFront(*panel);
}

void OverlayWindowController::hidePanels() {
    for (OverlayPanel* panel : m_panels)
        panel->hide();
}

// --- Compositing --------------------------------------------------------------------------

void OverlayWindowController::checkCompositor() {
    const bool frozen = !m_platform.probes->hasCompositor();
    if (frozen != m_usesFrozenFrames) {
        m_usesFrozenFrames = frozen;
        // Translucency is chosen when a window is created; the panels are made anew.
        dropPanels();
    }
}

void OverlayWindowController::warnAboutCompositorOnce() {
    if (!m_usesFrozenFrames || m_hasWarnedAboutCompositor)
        return;
    m_hasWarnedAboutCompositor = true;
    std::fputs(compositorMessage, stderr);
    std::fflush(stderr);
    if (onShowToast)
        onShowToast(QString::fromLatin1(compositorToast), QGuiApplication::primaryScreen(),
                    hintSeconds);
}

// The cursor tool shows nothing of the overlay without a compositor: a still picture
// would hide the live screen the user is working with.
bool OverlayWindowController::panelsWithdrawn() const {
    const bool captionOpen = std::any_of(m_canvases.begin(), m_canvases.end(),
                                         [](const CanvasView* c) { return c->captionEditor(); });
    return m_tools.tool() == Tool::cursor && !captionOpen;
}

void OverlayWindowController::freezeFrames() {
    for (OverlayPanel* panel : m_panels) {
        if (QScreen* screen = panel->builtScreen())
            panel->setFrozenFrame(m_platform.screenGrabber->grab(*screen));
    }
}

// --- Who gets the mouse and the keyboard --------------------------------------------------

void OverlayWindowController::refreshInteraction() {
    CanvasView* captionCanvas = nullptr;
    for (CanvasView* canvas : m_canvases)
        if (canvas->captionEditor()) {
            captionCanvas = canvas;
            break;
        }
    InteractionInputs in;
    in.captionOpen = captionCanvas != nullptr;
    in.tool = m_tools.tool();
    in.trusted = m_platform.probes->isTrusted();
    in.spaceHeld = m_passThrough.spaceHeld();
    in.isActive = m_isActive;
    in.wasSuspended = m_wasSuspended;
    in.hasPanels = !m_panels.empty();
    in.overlayIsKey = isOverlayKey();
    const InteractionDecision decision = decideInteraction(in);

    if (m_usesFrozenFrames && m_isActive && !m_wasSuspended) {
        if (panelsWithdrawn()) {
            hidePanels();
        } else if (!m_panels.empty() && !m_panels.front()->isVisible()) {
            freezeFrames();
            showPanels();
        }
    }
    updateInputRegions();
    applyFocus(decision.focus, captionCanvas);
    m_platform.stacking->restack();
}

PointerCapture OverlayWindowController::currentCapture() const {
    InteractionInputs in;
    in.captionOpen = std::any_of(m_canvases.begin(), m_canvases.end(),
                                 [](const CanvasView* c) { return c->captionEditor(); });
    in.tool = m_tools.tool();
    in.trusted = m_platform.probes->isTrusted();
    in.spaceHeld = m_passThrough.spaceHeld();
    return decideInteraction(in).capture;
}

void OverlayWindowController::updateInputRegions() {
    const PointerCapture capture = currentCapture();
    const std::vector<QRect> ownFrames =
        capture == PointerCapture::visibleArea ? ownWindowFrames() : std::vector<QRect>{};
    for (OverlayPanel* panel : m_panels) {
        QWindow* window = panel->windowHandle();
        if (!window)
            continue;
        QRegion region;
        if (capture == PointerCapture::wholePanel)
            region = QRegion(panel->rect());
        else if (capture == PointerCapture::visibleArea && panel->builtScreen())
            region =
                interceptRegion(panel->geometry(), visibleArea(*panel->builtScreen()), ownFrames);
        m_platform.inputRegion->setInputRegion(*window, region);
    }
}

QRegion OverlayWindowController::visibleArea(const QScreen& screen) const {
    return QRegion(screen.availableGeometry()) - m_platform.reservedAreas->reserved();
}

std::vector<QRect> OverlayWindowController::ownWindowFrames() const {
    std::vector<QRect> frames;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || isOverlayWindow(widget) ||
            widget->windowFlags().testFlag(Qt::WindowTransparentForInput))
            continue;
        frames.push_back(widget->frameGeometry());
    }
    return frames;
}

void OverlayWindowController::applyFocus(FocusAction action, CanvasView* captionCanvas) {
    if (m_panels.empty())
        return;
    OverlayPanel* first = m_panels.front();
    switch (action) {
    case FocusAction::none:
        return;
    case FocusAction::focusCaption: {
        first->raise();
        first->activateWindow();
        if (QWindow* window = first->windowHandle())
            m_platform.foreignWindows->takeFocus(*window);
        const QWidget* focus = QApplication::focusWidget();
        const bool captionHasFocus = focus && captionCanvas && captionCanvas->captionEditor() &&
                                     captionCanvas->captionEditor()->isAncestorOf(focus);
        if (!captionHasFocus)
            m_canvases.front()->setFocus(Qt::OtherFocusReason);
        return;
    }
    case FocusAction::focusFirstCanvas:
        activateSelf();
        return;
    case FocusAction::activateAppUnderPointer:
        if (const auto target = m_platform.foreignWindows->windowAt(QCursor::pos()))
            m_platform.foreignWindows->activate(*target);
        return;
    }
}

void OverlayWindowController::activateSelf() {
    if (m_panels.empty() || !m_panels.front()->isVisible())
        return;
    OverlayPanel* first = m_panels.front();
    first->raise();
    first->activateWindow();
    if (QWindow* window = first->windowHandle())
        m_platform.foreignWindows->takeFocus(*window);
    m_canvases.front()->setFocus(Qt::OtherFocusReason);
    m_platform.stacking->restack();
}

bool OverlayWindowController::isOverlayKey() const {
    const QWindow* focus = QGuiApplication::focusWindow();
    return focus && std::any_of(m_panels.begin(), m_panels.end(), [focus](const OverlayPanel* p) {
               return p->windowHandle() == focus;
           });
}

bool OverlayWindowController::isOverlayWindow(const QWidget* window) const {
    return std::find(m_panels.begin(), m_panels.end(), window) != m_panels.end();
}

std::optional<OverlayWindowController::ScreenCanvas>
OverlayWindowController::canvasForScreen(const QScreen* screen) const {
    for (std::size_t i = 0; i < m_panels.size(); ++i)
        if (screen && m_panels[i]->builtScreen() == screen)
            return ScreenCanvas{m_canvases[i], m_panels[i]};
    return std::nullopt;
}

void OverlayWindowController::clearAllCanvases() {
    for (CanvasView* canvas : m_canvases)
        canvas->clearAll();
}

// --- Pointer routing ----------------------------------------------------------------------

bool OverlayWindowController::shouldIntercept(QPointF p) {
    for (const QRect& frame : ownWindowFrames())
        if (QRectF(frame).contains(p))
            return false;
    // While a caption is edited the panels handle their own presses: the editor's bar and
    // hint take theirs, and a press elsewhere reaches the canvas, which commits the caption.
    const bool editingCaption = std::any_of(m_canvases.begin(), m_canvases.end(),
                                            [](const CanvasView* c) { return c->captionEditor(); });
    if (editingCaption)
        return false;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QPoint point = p.toPoint();
    const bool visible = std::any_of(screens.begin(), screens.end(), [&](const QScreen* s) {
        return visibleArea(*s).contains(point);
    });
    return visible && !m_passThrough.spaceHeld() && m_tools.tool() != Tool::cursor;
}

CanvasView* OverlayWindowController::canvasAt(QPointF p) const {
    for (const QScreen* screen : QGuiApplication::screens())
        if (QRectF(screen->geometry()).contains(p)) {
            const auto found = canvasForScreen(screen);
            return found ? found->canvas : nullptr;
        }
    return nullptr;
}

void OverlayWindowController::tapMouseDown(QPointF p) {
    if (CanvasView* canvas = canvasAt(p)) {
        canvas->pointerDown(canvas->toCanvasPoint(canvas->mapFromGlobal(p)));
        // The canvas raises its window when pressed; our floating windows go back on top.
        m_platform.stacking->restack();
    }
}

void OverlayWindowController::tapMouseDragged(Qt::KeyboardModifiers modifiers, QPointF p) {
    if (CanvasView* canvas = canvasAt(p))
        canvas->pointerDragged(canvas->toCanvasPoint(canvas->mapFromGlobal(p)), modifiers);
}

// --- Space-bar pass-through ---------------------------------------------------------------

void OverlayWindowController::spaceHeldChanged(const Notification& notification) {
    m_passThrough.spaceHeldChanged(notification.userInfo, m_isActive);
}

void OverlayWindowController::windowResignedKey(QWindow* window) {
    const bool wasPanel =
        std::any_of(m_panels.begin(), m_panels.end(),
                    [window](const OverlayPanel* p) { return p->windowHandle() == window; });
    m_passThrough.windowResignedKey(wasPanel);
}

void OverlayWindowController::postSpaceHeld(bool held, std::optional<bool> synth) {
    QVariantMap info{{QString(notifications::heldKey), held}};
    if (synth)
        info.insert(QString(notifications::synthKey), *synth);
    m_center.post(notifications::overlaySpaceHeldChanged, nullptr, info);
}

void OverlayWindowController::installPanMonitors() {
    if (!m_platform.keyMonitor->isRunning()) {
        QPointer<OverlayWindowController> self(this);
        m_platform.keyMonitor->start([self](const platform::GlobalKeyEvent& key) {
            if (self)
                self->onGlobalKey(key);
        });
    }
    if (!m_localMonitorInstalled) {
        qApp->installEventFilter(this);
        m_localMonitorInstalled = true;
    }
}

void OverlayWindowController::removePanMonitors() {
    m_platform.keyMonitor->stop();
    if (m_localMonitorInstalled) {
        qApp->removeEventFilter(this);
        m_localMonitorInstalled = false;
    }
}

// Keys typed into our own windows are the local monitor's; the global one answers for keys
// that go to other applications.
void OverlayWindowController::onGlobalKey(const platform::GlobalKeyEvent& key) {
    const bool isSpace = key.keysym == spaceKeysym;
    if (key.isPress) {
        if (QGuiApplication::focusWindow())
            return;
        if (startsPassThrough({isSpace, key.isRepeat, key.hasModifiers}, spacebarPanEnabled(),
                              m_passThrough.spaceHeld()))
            postSpaceHeld(true, false);
    } else if (isSpace && m_passThrough.spaceHeld()) {
        postSpaceHeld(false, std::nullopt);
    }
}

bool OverlayWindowController::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        // A key event travels up the parents that do not accept it; answer its first stop.
        const QWidget* focus = QApplication::focusWidget();
        const bool firstStop =
            watched->isWidgetType() &&
            (focus ? watched == focus : static_cast<QWidget*>(watched)->isWindow());
        if (!firstStop)
            return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        const KeyDescription description = CanvasView::describeKey(key);
        const bool isSpace = key.key() == Qt::Key_Space;
        if (type == QEvent::KeyPress) {
            if (!hasTextFocus() &&
                startsPassThrough({isSpace, key.isAutoRepeat(), !description.isPlain()},
                                  spacebarPanEnabled(), m_passThrough.spaceHeld()))
                postSpaceHeld(true, true);
        } else if (isSpace && !key.isAutoRepeat() && m_passThrough.spaceHeld()) {
            postSpaceHeld(false, std::nullopt);
        }
        return false;
    }
    if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
         type == QEvent::Hide) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
        !isOverlayWindow(static_cast<QWidget*>(watched)) && m_isActive)
        QTimer::singleShot(0, this, &OverlayWindowController::updateInputRegions);
    return false;
}

} // namespace markora
