#include "canvas/CanvasView.h"

#include "canvas/AnnotationRenderer.h"
#include "canvas/CanvasCursors.h"
#include "canvas/CanvasGeometry.h"
#include "model/DrawingAction.h"
#include "model/ToolController.h"
#include "shared/NotificationNames.h"
#include "shared/Preferences.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTabletEvent>

#include <algorithm>
#include <utility>

namespace markora {

namespace {
// The largest width a caption wraps at.
constexpr qreal maximumCaptionWrapWidth = 460;
} // namespace

CanvasView::CanvasView(ToolController& tools, NotificationCenter& center,
                       CaptionEditorFactory editorFactory, QWidget* parent)
    : QWidget(parent)
    , m_tools(tools)
    , m_center(center)
    , m_editorFactory(std::move(editorFactory))
    , m_spacebarPanEnabled([] { return Preferences::standard().spacebarPanEnabled(); })
    , m_smoothStrokes([] { return Preferences::standard().smoothStrokes(); }) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    m_pacingTimer.setSingleShot(true);
    m_pacingTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pacingTimer, &QTimer::timeout, this, &CanvasView::showPacedRedraw);
    m_laserTimer.setSingleShot(true);
    m_laserTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_laserTimer, &QTimer::timeout, this, &CanvasView::showLaserFrame);
    m_toolObserver = ScopedObserver(m_center, notifications::toolDidChange, nullptr,
                                    [this](const Notification&) { toolDidChange(); });
    updateCursor();
}

CanvasView::~CanvasView() {
    // The editor is our child and would outlive our members otherwise.
    delete m_captionEditor.data();
}

void CanvasView::setCaptionEditorFactory(CaptionEditorFactory factory) {
    m_editorFactory = std::move(factory);
}

void CanvasView::setSpacebarPanSource(std::function<bool()> source) {
    m_spacebarPanEnabled = std::move(source);
}

void CanvasView::setSmoothStrokesSource(std::function<bool()> source) {
    m_smoothStrokes = std::move(source);
}

// --- Pointer --------------------------------------------------------------------------------

void CanvasView::pointerDown(QPointF p) {
    m_stylusTouches = false;
    m_erasing = false;
    // A laser press whose release never came (the pointer went elsewhere) ends here, so that
    // its dot fades and the drags of this press are this press's.
    releaseLaser();
    updateCursor();
    if (m_captionEditor) {
        if (m_captionEditor->containsCanvasPoint(p))
            return;
        commitCaptionEditor();
    }
    if (isVisible()) {
        window()->raise();
        window()->activateWindow();
    }
    if (!m_captionEditor)
        setFocus(Qt::MouseFocusReason);

    const Tool tool = m_tools.tool();
    if (const QScreen* shownOn = screen())
        m_pacing.setInterval(FramePacing::intervalForRefreshRate(shownOn->refreshRate()));
    switch (tool) {
    case Tool::cursor:
        return;
    case Tool::eraser:
        m_erasing = true;
        eraseAt(p);
        break;
    case Tool::laser:
        m_laser.press(p, m_tools.color(), LaserTrail::Clock::now());
        showLaserFrame();
        return;
    case Tool::counter: {
        Annotation step =
            Annotation::make(Tool::counter, m_tools.color(), m_tools.lineWidth(), {p});
        step.stepNumber = nextStepNumber(m_store.annotations());
        DrawingAction::add(step).apply(m_store, m_undo);
        requestRedraw(annotationBounds(step));
        return;
    }
    case Tool::text:
        beginCaption(CaptionAnchorEdge::left, m_tools.color(), p);
        break;
    default: {
        // A press while a mark is in progress (events out of order) starts afresh.
        const QRectF replaced = m_inProgress ? annotationBounds(*m_inProgress) : QRectF();
        m_inProgress =
            Annotation::make(tool, m_tools.color(), m_tools.lineWidth(), {p}, std::nullopt,
                             std::nullopt, CaptionAnchorEdge::left, defaultCaptionWrapWidth);
        m_inProgress->smooth = (tool == Tool::pen || tool == Tool::highlighter) &&
                               m_smoothStrokes && m_smoothStrokes();
        requestRedraw(replaced.united(annotationBounds(*m_inProgress)));
        return;
    }
    }
    requestRedraw();
}

void CanvasView::pointerDragged(QPointF p, Qt::KeyboardModifiers modifiers) {
    pointerDragged(std::span(&p, 1), modifiers);
}

void CanvasView::pointerDragged(std::span<const QPointF> points,
                                Qt::KeyboardModifiers modifiers) {
    if (points.empty())
        return;
    if (m_erasing) {
        for (const QPointF& p : points)
            eraseAt(p);
        return;
    }
    if (m_laser.isHeld()) {
        // Painted by the laser's own frames, at most one a display frame.
        const LaserTrail::Time now = LaserTrail::Clock::now();
        for (const QPointF& p : points)
            m_laser.move(p, now);
        scheduleLaserFrame(now, m_pacing.interval());
        return;
    }
    if (!m_inProgress)
        return;
    // The mark's own tool decides, not the current one.
    Annotation& mark = *m_inProgress;
    if (mark.tool == Tool::pen || mark.tool == Tool::highlighter) {
        const std::size_t shown = mark.points.size();
        mark.points.insert(mark.points.end(), points.begin(), points.end());
        // Points a stylus's stroke gets without a pressure (its device lost track of the
        // press part way) go on at a full press, until `recordPressures` says otherwise.
        if (!mark.pressures.empty())
            mark.pressures.resize(mark.points.size(), 1.0);
        if (isPlainFreehand(mark)) {
            // The new segments, joined to the last point shown.
            const auto added = std::span(mark.points).last(points.size() + 1);
            requestPacedRedraw(freehandBounds(added, strokeWidth(mark)));
        } else {
            requestPacedRedraw(grownFreehandBounds(mark, shown));
        }
        return;
    }
    // A shape follows the latest position only.
    const QPointF p = points.back();
    const QRectF before = annotationBounds(mark);
    const QPointF first = mark.points.front();
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (mark.tool) {
    case Tool::arrow:
    case Tool::line:
        mark.points = {first, shift ? snapToAngle(first, p) : p};
        break;
    case Tool::rectangle:
    case Tool::ellipse:
        mark.points = {first, shift ? squareCorner(first, p) : p};
        break;
    default:
        return;
    }
    requestPacedRedraw(before.united(annotationBounds(mark)));
}

void CanvasView::pointerUp(Qt::KeyboardModifiers) {
    m_stylusTouches = false;
    m_erasing = false;
    releaseLaser();
    if (!m_inProgress)
        return;
    Annotation mark = std::move(*m_inProgress);
    m_inProgress.reset();
    // The committed mark covers what the mark in progress showed.
    const QRectF area = annotationBounds(mark);
    if (mark.points.size() > 1 || mark.tool == Tool::pen) {
        DrawingAction::add(mark).apply(m_store, m_undo);
        requestRedraw(area);
        if (mark.tool == Tool::arrow && m_tools.arrowAutoCaption() && !mark.points.empty())
            openArrowCaption(mark);
    } else {
        requestRedraw(area);
    }
}

void CanvasView::releaseLaser() {
    if (!m_laser.isHeld())
        return;
    const LaserTrail::Time now = LaserTrail::Clock::now();
    m_laser.release(now);
    scheduleLaserFrame(now, m_pacing.interval());
}

void CanvasView::openArrowCaption(const Annotation& arrow) {
    const CaptionPlacement placement =
        arrowCaptionPlacement(arrow.points.front(), arrow.points.back());
    beginCaption(placement.edge, m_tools.color(), placement.anchor);
}

void CanvasView::eraseAt(QPointF p) {
    const auto& marks = m_store.annotations();
    const auto hit = std::find_if(marks.rbegin(), marks.rend(), [p](const Annotation& mark) {
        return hitTest(mark, p, eraserTolerance);
    });
    if (hit == marks.rend())
        return;
    const Annotation removed = *hit;
    DrawingAction::remove(removed).apply(m_store, m_undo);
    requestRedraw(annotationBounds(removed));
}

void CanvasView::clearAll() {
    if (m_store.annotations().empty())
        return;
    DrawingAction::clear(m_store.annotations()).apply(m_store, m_undo);
    requestRedraw();
}

// --- Captions -------------------------------------------------------------------------------

qreal CanvasView::captionWrapWidth() const {
    qreal width = window()->width();
    if (width <= 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return maximumCaptionWrapWidth;
        width = screen->geometry().width();
    }
    return std::min(0.6 * width, maximumCaptionWrapWidth);
}

void CanvasView::beginCaption(CaptionAnchorEdge edge, const QColor& textColor, QPointF anchor) {
    if (m_captionEditor)
        commitCaptionEditor();
    if (!m_editorFactory)
        return;
    CaptionEditorRequest request;
    request.anchorPoint = anchor;
    request.anchorEdge = edge;
    request.wrapWidth = captionWrapWidth();
    request.textColor = textColor;
    request.formatting = m_tools.captionFormatting();
    request.delegate = this;
    CaptionEditor* editor = m_editorFactory(request);
    if (!editor)
        return;
    m_captionEditor = editor;
    editor->attach(this);
    m_center.post(notifications::canvasCaptionStateDidChange, this);
}

void CanvasView::commitCaptionEditor() {
    const QPointer<CaptionEditor> editor = m_captionEditor;
    editor->commit();
    // An editor that closed without telling us is forgotten all the same.
    if (m_captionEditor && m_captionEditor == editor)
        closedCaptionEditor();
}

void CanvasView::closedCaptionEditor() {
    m_captionEditor = nullptr;
    m_center.post(notifications::canvasCaptionStateDidChange, this);
    setFocus(Qt::OtherFocusReason);
}

void CanvasView::captionEditorDidCommit(const QString& text, const CaptionFormatting& formatting,
                                        QPointF anchorPoint, CaptionAnchorEdge anchorEdge,
                                        qreal wrapWidth) {
    closedCaptionEditor();
    // The colour of the moment, not the one the editor opened with.
    const Annotation caption =
        Annotation::make(Tool::text, m_tools.color(), m_tools.lineWidth(), {anchorPoint}, text,
                         formatting, anchorEdge, wrapWidth);
    DrawingAction::add(caption).apply(m_store, m_undo);
    requestRedraw();
}

void CanvasView::captionEditorDidCancel() {
    closedCaptionEditor();
}

void CanvasView::captionEditorDidChangeFormatting(const CaptionFormatting& formatting) {
    m_tools.setCaptionFormatting(formatting);
}

// --- Keyboard -------------------------------------------------------------------------------

bool CanvasView::keyDown(const KeyDescription& key) {
    const KeyContext context{m_tools.tool(), m_captionEditor != nullptr, m_spacebarPanEnabled};
    const KeyAction action = keyDownAction(key, context);
    using Kind = KeyAction::Kind;
    switch (action.kind) {
    case Kind::consume:
        return true;
    case Kind::postSpaceHeld:
        m_center.post(notifications::overlaySpaceHeldChanged, nullptr,
                      {{notifications::heldKey, true}, {notifications::synthKey, true}});
        return true;
    case Kind::toggleToolbar:
        m_center.post(notifications::toolbarToggleCollapse);
        return true;
    case Kind::selectTool:
        m_tools.setTool(action.tool);
        return true;
    case Kind::clearAll:
        clearAll();
        return true;
    case Kind::captureCopy:
        m_center.post(notifications::captureCopyRequested);
        return true;
    case Kind::captureSave:
        m_center.post(notifications::captureSaveRequested);
        return true;
    case Kind::undo:
        m_undo.undo();
        requestRedraw();
        return true;
    case Kind::redo:
        m_undo.redo();
        requestRedraw();
        return true;
    case Kind::cancelOperation:
        cancelOperation();
        return true;
    case Kind::passOn:
        return false;
    }
    return false;
}

bool CanvasView::keyUp(const KeyDescription& key) {
    switch (keyUpAction(key, m_captionEditor != nullptr)) {
    case KeyUpAction::postSpaceReleased:
        m_center.post(notifications::overlaySpaceHeldChanged, nullptr,
                      {{notifications::heldKey, false}});
        return true;
    case KeyUpAction::consume:
        return true;
    case KeyUpAction::passOn:
        return false;
    }
    return false;
}

void CanvasView::cancelOperation() {
    if (m_captionEditor) {
        const QPointer<CaptionEditor> editor = m_captionEditor;
        captionEditorDidCancel();
        if (editor)
            editor->dismiss();
        return;
    }
    m_tools.setTool(Tool::cursor);
}

KeyDescription CanvasView::describeKey(const QKeyEvent& event,
                                       const platform::CapsLockReader* capsLock) {
    KeyDescription key;
    key.key = event.key();
    key.modifiers = event.modifiers();
    key.autoRepeat = event.isAutoRepeat();
    key.capsLock = capsLock && capsLock->isOn(event);
    const bool shift = key.modifiers & Qt::ShiftModifier;
    if (key.key >= Qt::Key_A && key.key <= Qt::Key_Z) {
        // The letter itself: Ctrl turns the text into a control character.
        const QChar letter(u'a' + (key.key - Qt::Key_A));
        key.characters = shift ? letter.toUpper() : letter;
    } else if (!event.text().isEmpty() && event.text().at(0).isPrint()) {
        key.characters = event.text();
    }
    return key;
}

void CanvasView::keyPressEvent(QKeyEvent* event) {
    KeyDescription key = describeKey(*event, m_capsLock);
    key.autoRepeat = m_heldKeys.press(event->nativeScanCode()) || key.autoRepeat;
    if (keyDown(key))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void CanvasView::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat())
        m_heldKeys.release(event->nativeScanCode());
    if (keyUp(describeKey(*event, m_capsLock)))
        event->accept();
    else
        QWidget::keyReleaseEvent(event);
}

void CanvasView::focusOutEvent(QFocusEvent* event) {
    // Releases made while another window has the keyboard are never seen here.
    m_heldKeys.clear();
    QWidget::focusOutEvent(event);
}

bool CanvasView::focusNextPrevChild(bool) {
    // Tab is the toolbar's collapse key here, not focus navigation.
    return false;
}

void CanvasView::toolDidChange() {
    if (m_captionEditor)
        commitCaptionEditor();
    updateCursor();
}

void CanvasView::updateCursor() {
    setCursor(cursorForTool(m_tools.tool()));
}

// --- Mouse ----------------------------------------------------------------------------------

void CanvasView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    handQueuedMotionsOver();
    pointerDown(toCanvasPoint(event->position()));
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    // Motions that queued up in a busy moment reach the canvas together, after the last of
    // them: one append and one repaint request. A motion that comes alone goes on at the
    // next turn of the event loop.
    if (m_queuedMotions.empty())
        QMetaObject::invokeMethod(this, &CanvasView::handQueuedMotionsOver, Qt::QueuedConnection);
    m_queuedMotions.push_back(toCanvasPoint(event->position()));
    m_queuedModifiers = event->modifiers();
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    handQueuedMotionsOver();
    pointerUp(event->modifiers());
}

void CanvasView::handQueuedMotionsOver() {
    if (m_queuedMotions.empty())
        return;
    const std::vector<QPointF> motions = std::exchange(m_queuedMotions, {});
    pointerDragged(motions, m_queuedModifiers);
}

// --- Tablet ---------------------------------------------------------------------------------

void CanvasView::tabletEvent(QTabletEvent* event) {
    handQueuedMotionsOver();
    const bool eraserEnd = event->pointerType() == QPointingDevice::PointerType::Eraser;
    const QPointingDevice* device = event->pointingDevice();
    const bool pressure =
        device && device->capabilities().testFlag(QInputDevice::Capability::Pressure);
    const QPointF p = toCanvasPoint(event->position());
    switch (event->type()) {
    case QEvent::TabletPress:
        if (event->button() != Qt::LeftButton || (!eraserEnd && !pressure))
            return event->ignore();
        stylusDown(p, eraserEnd ? StylusEnd::eraser : StylusEnd::tip, event->pressure());
        return event->accept();
    case QEvent::TabletMove: {
        if (!m_stylusTouches)
            return event->ignore();
        const float pressed = float(event->pressure());
        stylusDragged(std::span(&p, 1), std::span(&pressed, 1), event->modifiers());
        return event->accept();
    }
    case QEvent::TabletRelease:
        if (!m_stylusTouches || event->button() != Qt::LeftButton)
            return event->ignore();
        pointerUp(event->modifiers());
        return event->accept();
    default:
        return QWidget::tabletEvent(event);
    }
}

void CanvasView::stylusDown(QPointF p, StylusEnd end, qreal pressure) {
    if (end == StylusEnd::eraser) {
        // As any press: a laser run whose release never came ends first.
        releaseLaser();
        m_stylusTouches = true;
        m_erasing = true;
        eraseAt(p);
        return;
    }
    pointerDown(p);
    m_stylusTouches = true;
    const float pressed = float(pressure);
    recordPressures(std::span(&pressed, 1));
}

void CanvasView::stylusDragged(std::span<const QPointF> points, std::span<const float> pressures,
                               Qt::KeyboardModifiers modifiers) {
    pointerDragged(points, modifiers);
    if (pressures.size() == points.size())
        recordPressures(pressures);
}

void CanvasView::recordPressures(std::span<const float> pressures) {
    if (!m_inProgress || !m_stylusTouches || m_erasing)
        return;
    Annotation& mark = *m_inProgress;
    if ((mark.tool != Tool::pen && mark.tool != Tool::highlighter) ||
        pressures.size() > mark.points.size())
        return;
    // Points the stylus gave no pressure for read as a full press.
    mark.pressures.resize(mark.points.size() - pressures.size(), 1.0);
    for (const float pressure : pressures)
        mark.pressures.push_back(fittedPressure(pressure));
}

// --- Coordinates and painting ---------------------------------------------------------------

QPointF CanvasView::toCanvasPoint(QPointF w) const {
    return {w.x(), height() - w.y()};
}

QPointF CanvasView::toWidgetPoint(QPointF c) const {
    return {c.x(), height() - c.y()};
}

QRectF CanvasView::toCanvasRect(const QRectF& r) const {
    return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height());
}

QRectF CanvasView::toWidgetRect(const QRectF& r) const {
    return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height());
}

const QImage& CanvasView::renderFrame() {
    return m_frame.render(m_store, m_inProgress ? &*m_inProgress : nullptr, size(),
                          devicePixelRatioF());
}

void CanvasView::requestRedraw() {
    update();
}

void CanvasView::requestRedraw(const QRectF& canvasRect) {
    if (canvasRect.isNull())
        return;
    m_pacedArea |= toWidgetRect(canvasRect).toAlignedRect().adjusted(-2, -2, 2, 2);
    // Whatever a drag still had waiting goes with it.
    m_pacingTimer.stop();
    showPacedRedraw();
}

void CanvasView::requestPacedRedraw(const QRectF& canvasRect) {
    if (canvasRect.isNull())
        return;
    m_pacedArea |= toWidgetRect(canvasRect).toAlignedRect().adjusted(-2, -2, 2, 2);
    if (m_pacingTimer.isActive())
        return;
    const auto delay = m_pacing.delayAt(FramePacing::Clock::now());
    if (delay <= std::chrono::nanoseconds::zero())
        showPacedRedraw();
    else
        m_pacingTimer.start(std::chrono::ceil<std::chrono::milliseconds>(delay));
}

void CanvasView::showPacedRedraw() {
    update(m_pacedArea);
    m_pacedArea = QRect();
    m_pacing.painted(FramePacing::Clock::now());
}

void CanvasView::scheduleLaserFrame(LaserTrail::Time at, std::chrono::nanoseconds gap) {
    at = std::max(at, m_lastLaserFrame + gap);
    if (m_laserTimer.isActive() && m_laserFrameDue <= at)
        return;
    const LaserTrail::Time now = LaserTrail::Clock::now();
    if (at <= now) {
        showLaserFrame();
        return;
    }
    m_laserFrameDue = at;
    m_laserTimer.start(std::chrono::ceil<std::chrono::milliseconds>(at - now));
}

void CanvasView::showLaserFrame() {
    // A trail that only fades changes in steps of a piece's time, each piece at its own
    // moments: frames at a lower rate than the display's show the same steps, a few
    // milliseconds later at most. A released dot fades smoothly, and briefly, at the
    // display's rate.
    constexpr auto stepGap = std::chrono::nanoseconds(std::chrono::seconds(1)) / 30;
    m_laserTimer.stop();
    const LaserTrail::Time now = LaserTrail::Clock::now();
    m_lastLaserFrame = now;
    LaserTrail::Picture picture = m_laser.pictureAt(now);
    // A piece fades in steps: most frames change only the newest piece and the dot.
    QRegion changed;
    for (const QRectF& rect : LaserTrail::changedArea(m_laserPicture, picture))
        changed += toWidgetRect(rect).toAlignedRect();
    if (!changed.isEmpty())
        update(changed);
    m_laserPicture = std::move(picture);
    m_laserPainter.keepOnly(m_laserPicture);
    m_laser.forgetFadedBy(now);
    // No frame until the picture changes by itself; a held dot that stays put needs none
    // until the pointer moves again.
    if (const auto next = m_laser.nextChangeAfter(now))
        scheduleLaserFrame(*next, *next == now ? m_pacing.interval()
                                               : std::max(stepGap, m_pacing.interval()));
}

void CanvasView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The window's picture starts out clear: a canvas without marks (a laser over the
    // desktop) has nothing of its own to lay on it.
    if (!m_store.annotations().empty() || m_inProgress) {
        const QImage& frame = renderFrame();
        const qreal dpr = frame.devicePixelRatio();
        for (const QRect& rect : event->region()) {
            // Clipped to this rectangle alone: under the repaint's clip of several, the engine
            // would copy through its general span path.
            painter.setClipRect(rect);
            painter.drawImage(
                rect, frame,
                QRectF(rect.x() * dpr, rect.y() * dpr, rect.width() * dpr, rect.height() * dpr));
        }
    }
    if (m_laserPicture.isEmpty())
        return;
    // The picture of the last laser frame, so that what is painted is what that frame's
    // area was worked out for.
    m_laserPainter.paint(painter, m_laserPicture, QSizeF(size()), devicePixelRatioF(),
                         event->region());
}

} // namespace markora
