#pragma once

#include "canvas/CaptionEditor.h"
#include "caption/CaptionFormattingBar.h"
#include "caption/CaptionHintView.h"

#include <QPointer>
#include <QRectF>
#include <QTextCharFormat>

namespace markora {

class CaptionTextView;

// The in-place editor of a text caption: a dashed box hanging below its anchor point with the
// text inside, the formatting bar above it and the keyboard hint below it. The box grows with
// the text, downwards and away from the anchor.
//
// The text is laid out exactly as the committed caption will be drawn (same font, wrap width,
// line height and list indents), and placed so that its first line starts at the anchor
// point: the box's border lies `textInset` outside the text. Pressing Return therefore
// leaves every glyph where it was.
//
// Used once: after `commit` or a cancel it removes its views and deletes itself.
class CaptionEditorView : public CaptionEditor, public CaptionFormattingBarDelegate {
public:
    static constexpr qreal textInset = 8;
    static constexpr qreal minimumWidth = 240;

    explicit CaptionEditorView(const CaptionEditorRequest& request);
    ~CaptionEditorView() override;

    CaptionEditorViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(CaptionEditorViewDelegate* delegate) { m_delegate = delegate; }

    const CaptionFormatting& formatting() const { return m_formatting; }
    QPointF anchorPoint() const { return m_anchorPoint; }
    CaptionAnchorEdge anchorEdge() const { return m_anchorEdge; }
    qreal wrapWidth() const { return m_wrapWidth; }
    const QColor& textColor() const { return m_textColor; }

    CaptionTextView* textView() const { return m_textView; }
    CaptionFormattingBar* bar() const { return m_bar; }
    CaptionHintView* hint() const { return m_hint; }

    // CaptionEditor
    void attach(QWidget* canvas) override;
    void commit() override;
    void dismiss() override;
    bool containsCanvasPoint(QPointF canvasPoint) const override;

    // The box in canvas coordinates (origin bottom-left, y up).
    QRectF canvasFrame() const { return m_canvasFrame; }

    // Sizes the box to its text and places the bar and the hint next to it.
    void resizeToFit();
    // The formats of new text: the caption font of `formatting()` in the text colour.
    QTextCharFormat captionAttributes() const;
    // Re-applies the caption's formats to all of the text.
    void applyFormatting();
    // Re-marks every line for `mode` (see captionlist::applyListMode).
    void applyListMode(CaptionListMode mode);
    // Shift+Return: a new line, continuing the list in bullet and numbered modes.
    void insertListNewline();
    QString nextNumberPrefix() const;

    // CaptionFormattingBarDelegate
    void formattingBarDidChange(const CaptionFormatting& formatting) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void textChanged();
    void reformatText();
    void setCanvasFrame(const QRectF& frame);
    void layoutAccessories();
    void layoutTextView();
    qreal lineHeight() const;
    QRect toWidgetRect(const QRectF& canvasRect) const;
    bool replaceText(int start, int end, const QString& replacement);

    CaptionEditorViewDelegate* m_delegate;
    CaptionFormatting m_formatting;
    const QPointF m_anchorPoint;
    const CaptionAnchorEdge m_anchorEdge;
    const qreal m_wrapWidth;
    const QColor m_textColor;
    CaptionTextView* m_textView;
    QPointer<CaptionFormattingBar> m_bar;
    QPointer<CaptionHintView> m_hint;
    QPointer<QWidget> m_canvas;
    QRectF m_canvasFrame;
    bool m_suppressContentLayout = false;
    bool m_dismissed = false;
};

// The factory the application installs into its canvases.
CaptionEditorFactory captionEditorFactory();

} // namespace markora
