#pragma once

#include "model/Tool.h"

#include <QColor>
#include <QPointF>
#include <QWidget>

#include <functional>

namespace markora {

// What a canvas hears from the caption editor it hosts. The editor calls exactly one of
// the first two when it closes, and the third on every formatting change.
class CaptionEditorViewDelegate {
public:
    virtual ~CaptionEditorViewDelegate() = default;
    // `anchorPoint` is in canvas coordinates (origin bottom-left, y up).
    virtual void captionEditorDidCommit(const QString& text, const CaptionFormatting& formatting,
                                        QPointF anchorPoint, CaptionAnchorEdge anchorEdge,
                                        qreal wrapWidth) = 0;
    virtual void captionEditorDidCancel() = 0;
    virtual void captionEditorDidChangeFormatting(const CaptionFormatting& formatting) = 0;
};

// What a canvas needs of an open caption editor. The editor is a child widget of the
// canvas; `dismiss` removes its views and schedules its own deletion, so the canvas keeps
// only a guarded pointer to it.
class CaptionEditor : public QWidget {
public:
    using QWidget::QWidget;

    // Places the editor on `canvas`, focuses its text and schedules its hint.
    virtual void attach(QWidget* canvas) = 0;
    // Hands the cleaned text to the delegate (or cancels when nothing is left) and closes.
    virtual void commit() = 0;
    // Removes the editor's views without telling the delegate.
    virtual void dismiss() = 0;
    // Whether a point in canvas coordinates lies on the editor, its formatting bar or its
    // hint, which handle their own clicks.
    virtual bool containsCanvasPoint(QPointF canvasPoint) const = 0;
};

struct CaptionEditorRequest {
    QPointF anchorPoint; // canvas coordinates
    CaptionAnchorEdge anchorEdge = CaptionAnchorEdge::left;
    qreal wrapWidth = 460;
    QColor textColor;
    CaptionFormatting formatting;
    CaptionEditorViewDelegate* delegate = nullptr;
};

// Makes the editor a canvas opens; the caption subsystem installs the real one.
using CaptionEditorFactory = std::function<CaptionEditor*(const CaptionEditorRequest&)>;

} // namespace markora
