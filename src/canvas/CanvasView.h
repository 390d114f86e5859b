#pragma once

#include "canvas/CanvasFrame.h"
#include "canvas/CaptionEditor.h"
#include "canvas/KeyRules.h"
#include "canvas/LaserPainter.h"
#include "canvas/LaserTrail.h"
#include "model/Annotation.h"
#include "model/AnnotationStore.h"
#include "model/UndoManager.h"
#include "platform/CapsLockReader.h"
#include "shared/FramePacing.h"
#include "shared/HeldKeys.h"
#include "shared/NotificationCenter.h"

#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <span>

namespace markora {

class ToolController;

// The drawing surface: a transparent widget that turns pointer and keyboard input into marks
// by the current tool, keeps them in its own store and undo history, draws them and hosts at
// most one caption editor.
//
// Mark geometry is in canvas coordinates: points, origin at the bottom-left corner, y up. The
// widget's own mouse handlers convert once (`toCanvasPoint`); other pointer sources (the
// overlay's event tap) call the three pointer entry points with canvas points directly.
//
// States: Idle (nothing in progress, no editor), Drawing (`inProgress()` holds the mark under
// the pointer), Editing (`captionEditor()` is open).
class CanvasView : public QWidget, public CaptionEditorViewDelegate {
    Q_OBJECT

public:
    // `tools` and `center` are the shared instances in the application and private ones in
    // tests. A null `editorFactory` means no caption editor can open (presses with the text
    // tool and auto-captioned arrows then do nothing more).
    CanvasView(ToolController& tools, NotificationCenter& center,
               CaptionEditorFactory editorFactory, QWidget* parent = nullptr);
    ~CanvasView() override;

    AnnotationStore& store() { return m_store; }
    const AnnotationStore& store() const { return m_store; }
    UndoManager& undoManager() { return m_undo; }

    const std::optional<Annotation>& inProgress() const { return m_inProgress; }
    bool hasMarkInProgress() const { return m_inProgress.has_value(); }
    // A press of this canvas is held: its drags and its release are the canvas's to follow.
    bool followsPointer() const { return hasMarkInProgress() || m_laser.isHeld() || m_erasing; }
    // The laser pointer's trail; it is painted over the marks and is never one of them.
    const LaserTrail& laser() const { return m_laser; }

    // The open caption editor, or null. Guarded: it turns null once the editor is deleted.
    CaptionEditor* captionEditor() const { return m_captionEditor; }
    void setCaptionEditorFactory(CaptionEditorFactory factory);

    // Pointer input in canvas coordinates, from the widget's own mouse events or the event tap.
    void pointerDown(QPointF canvasPoint);
    void pointerDragged(QPointF canvasPoint, Qt::KeyboardModifiers modifiers);
    // Positions that queued up, in order: each one is kept, and they are shown together.
    void pointerDragged(std::span<const QPointF> canvasPoints, Qt::KeyboardModifiers modifiers);
    void pointerUp(Qt::KeyboardModifiers modifiers = {});
    // A pen tablet's stylus, from Qt's tablet events or the event tap: its tip draws as a press
    // would, each point as hard as the stylus pressed there (0 to 1, one value per point); its
    // eraser end erases wherever it touches until the release (`pointerUp`).
    enum class StylusEnd { tip, eraser };
    void stylusDown(QPointF canvasPoint, StylusEnd end, qreal pressure);
    void stylusDragged(std::span<const QPointF> canvasPoints, std::span<const float> pressures,
                       Qt::KeyboardModifiers modifiers);

    // Removes the topmost mark under the point, as one undo step.
    void eraseAt(QPointF canvasPoint);
    // Removes every mark as one undo step; does nothing (records nothing) when empty.
    void clearAll();
    // Opens a caption editor at `anchor` (committing an open one first).
    void beginCaption(CaptionAnchorEdge edge, const QColor& textColor, QPointF anchor);
    // Width at which a new caption wraps: 0.6 × the window's width, at most 460.
    qreal captionWrapWidth() const;

    // Keyboard rules; false means the key is not the canvas's and goes to the parent.
    bool keyDown(const KeyDescription& key);
    bool keyUp(const KeyDescription& key);
    // Escape: cancels an open caption, otherwise switches to the cursor tool.
    void cancelOperation();

    // Handler of "toolDidChange": commits an open caption and shows the new tool's cursor.
    void toolDidChange();

    // CaptionEditorViewDelegate
    void captionEditorDidCommit(const QString& text, const CaptionFormatting& formatting,
                                QPointF anchorPoint, CaptionAnchorEdge anchorEdge,
                                qreal wrapWidth) override;
    void captionEditorDidCancel() override;
    void captionEditorDidChangeFormatting(const CaptionFormatting& formatting) override;

    // Conversions at the widget boundary: widget coordinates are y-down, canvas ones y-up.
    QPointF toCanvasPoint(QPointF widgetPoint) const;
    QPointF toWidgetPoint(QPointF canvasPoint) const;
    QRectF toCanvasRect(const QRectF& widgetRect) const;
    QRectF toWidgetRect(const QRectF& canvasRect) const;

    // The canvas's picture as the widget shows it: committed marks with the mark in progress on
    // top, at the widget's size and device pixel ratio, transparent elsewhere.
    const QImage& renderFrame();
    const CanvasFrame& frame() const { return m_frame; }

    // Where the "MK.settings.spacebarPanEnabled" preference comes from; the user's preferences
    // unless a test says otherwise.
    void setSpacebarPanSource(std::function<bool()> source);

    // Where the "MK.settings.smoothStrokes" preference comes from: whether new pen and
    // highlighter marks are drawn as curves. The user's preferences unless a test says
    // otherwise.
    void setSmoothStrokesSource(std::function<bool()> source);

    // How Caps Lock is read off key events on this display system; without one it reads off.
    void setCapsLockReader(const platform::CapsLockReader* reader) { m_capsLock = reader; }

    // Turns a key event into the description the keyboard rules read.
    static KeyDescription describeKey(const QKeyEvent& event,
                                      const platform::CapsLockReader* capsLock = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A stylus that reports pressure draws with it; its eraser end erases while it touches.
    // Anything else is left to come again as mouse events.
    void tabletEvent(QTabletEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void requestRedraw();
    void requestRedraw(const QRectF& canvasRect);
    // For the stream of small changes of a drag: painted at most once per display frame.
    void requestPacedRedraw(const QRectF& canvasRect);
    void showPacedRedraw();
    // One frame of the laser's animation: repaints where its picture was and where it is now.
    void showLaserFrame();
    // Asks for a laser frame at `at`, or as soon after as `gap` since the last one allows; a
    // frame already due sooner stays.
    void scheduleLaserFrame(LaserTrail::Time at, std::chrono::nanoseconds gap);
    void updateCursor();
    void commitCaptionEditor();
    void closedCaptionEditor();
    void openArrowCaption(const Annotation& arrow);
    // Lets go of the laser's dot, if it is held: it fades from now.
    void releaseLaser();
    // Gives the newest points of a freehand mark the stylus draws their pressures.
    void recordPressures(std::span<const float> pressures);

    ToolController& m_tools;
    NotificationCenter& m_center;
    CaptionEditorFactory m_editorFactory;
    AnnotationStore m_store;
    UndoManager m_undo;
    std::optional<Annotation> m_inProgress;
    QPointer<CaptionEditor> m_captionEditor;
    CanvasFrame m_frame;
    FramePacing m_pacing;
    QTimer m_pacingTimer;
    QRect m_pacedArea; // widget coordinates, waiting for the next frame
    LaserTrail m_laser;
    LaserPainter m_laserPainter;
    QTimer m_laserTimer;
    LaserTrail::Time m_laserFrameDue{}; // while m_laserTimer runs
    LaserTrail::Time m_lastLaserFrame{};
    // What the last laser frame showed.
    LaserTrail::Picture m_laserPicture;
    std::function<bool()> m_spacebarPanEnabled;
    std::function<bool()> m_smoothStrokes;
    // Mouse motions of a drag not yet handed to `pointerDragged`.
    void handQueuedMotionsOver();
    std::vector<QPointF> m_queuedMotions;
    Qt::KeyboardModifiers m_queuedModifiers;
    // A stylus touches the canvas: its moves and its release are the canvas's.
    bool m_stylusTouches = false;
    // The press held erases, by the eraser tool or the stylus's eraser end: so do its drags.
    bool m_erasing = false;
    // Keys down while the canvas has the keyboard: a second press is the key repeating.
    HeldKeys m_heldKeys;
    const platform::CapsLockReader* m_capsLock = nullptr;
    ScopedObserver m_toolObserver;
};

} // namespace markora
