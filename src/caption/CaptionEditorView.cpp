/*
 * Runs the in-place caption editor: a text view inside a dashed box, a formatting bar and a hint,
 * all placed on a canvas whose coordinates have y pointing up. Geometry starts from the fixed
 * anchor point; setCanvasFrame stores the box in canvas coordinates, flips it into widget
 * coordinates with toWidgetRect and places the text, then layoutAccessories puts the bar above the
 * box and the hint below it. Typing and bar clicks both end in resizeToFit, while edits the editor
 * makes itself set m_suppressContentLayout so textChanged stays out of them. attach must come
 * before real layout, because toWidgetRect reads the canvas height, and commit or dismiss end the
 * editor's life through deleteLater.
 */
#include "caption/CaptionEditorView.h"

#include "canvas/CaptionLayout.h"
#include "canvas/CaptionListText.h"
#include "caption/CaptionHintView.h"
#include "caption/CaptionTextView.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <cmath>

namespace markora {

namespace {

// Canvas gap between the box's top edge and the formatting bar above it.
constexpr qreal barGap = 6;
// Canvas gap between the box's bottom edge and the hint below it.
constexpr qreal hintGap = 4;
// How far the hint sits in from the box's left edge.
constexpr qreal hintIndent = 4;
// Wait after attach before the hint starts fading in.
constexpr int hintDelayMs = 50;
// How long the hint stays before it fades out by itself.
constexpr double hintSeconds = 3.5;
// Longer than the hint's 250 ms fade-out in CaptionHintView::hide, so the hint is deleted only
// once it is invisible.
constexpr int hintRemovalDelayMs = 350;

// Whether a block already carries the paragraph geometry its line asks for. Only then may
// a text change leave the formats alone.
bool hasCaptionParagraph(const QTextBlock& block, const QFont& font) {
    const ListParagraphStyle style = listParagraphStyle(block.text(), font);
    const QTextBlockFormat format = block.blockFormat();
    // Qt stores textIndent relative to leftMargin, so the first line's own indent is compared as
    // firstLineHeadIndent minus headIndent.
    return format.lineHeightType() == QTextBlockFormat::ProportionalHeight &&
           format.lineHeight() == style.lineHeightPercent &&
           format.leftMargin() == style.headIndent &&
           format.textIndent() == style.firstLineHeadIndent - style.headIndent;
}

} // namespace

// All three child widgets start as children of this editor; attach moves the bar and the hint onto
// the canvas.
CaptionEditorView::CaptionEditorView(const CaptionEditorRequest& request)
    : m_delegate(request.delegate)
    , m_formatting(request.formatting)
    , m_anchorPoint(request.anchorPoint)
    , m_anchorEdge(request.anchorEdge)
    , m_wrapWidth(request.wrapWidth)
    , m_textColor(request.textColor)
    , m_textView(new CaptionTextView(this))
    , m_bar(new CaptionFormattingBar(request.formatting, this))
    , m_hint(new CaptionHintView(this)) {
    // Bar clicks come back to formattingBarDidChange.
    m_bar->setDelegate(this);

    // Return, Shift+Return and Escape in the text view are routed back to this editor.
    m_textView->setCaptionDelegate(this);
    m_textView->setWordWrapMode(captionWrapMode);
    m_textView->setWrapWidth(m_wrapWidth);
    QPalette colours = m_textView->palette();
    colours.setColor(QPalette::Text, m_textColor);
    m_textView->setPalette(colours);
    // Also sets the current char format, so the first typed character already has the caption font
    // and colour.
    applyFormatting();
    // Connected last, so none of the set-up above runs textChanged.
    connect(m_textView, &QTextEdit::textChanged, this, &CaptionEditorView::textChanged);
}

CaptionEditorView::~CaptionEditorView() {
    // m_bar is a QPointer and is null once the bar has been destroyed elsewhere; its delegate is
    // cleared before deletion so it holds no pointer to this editor.
    if (m_bar) {
        m_bar->setDelegate(nullptr);
        delete m_bar;
    }
    // Once dismissed, the hint removes itself after its fade-out.
    if (!m_dismissed)
        delete m_hint;
}

void CaptionEditorView::attach(QWidget* canvas) {
    m_canvas = canvas;
    for (QWidget* view : {static_cast<QWidget*>(m_bar), static_cast<QWidget*>(m_hint),
                          static_cast<QWidget*>(this)}) {
        // Raised in this order, so the editor box ends up above the bar and the hint; the text
        // view goes along as the box's child.
        view->setParent(canvas);
        view->show();
        view->raise();
    }
    // Room for one line: lineHeight 15.3 gives ceil(ceil(15.3) * 1.25) = 20, plus 2 * 8 inset =
    // 36.
    const qreal height = std::ceil(std::ceil(lineHeight()) * 1.25) + 2 * textInset;
    // A right-anchored box extends leftwards: anchor x 500 gives left 500 + 8 - 240 = 268, so the
    // right edge is at 508, one inset beyond the anchor.
    const qreal left = m_anchorEdge == CaptionAnchorEdge::right
                           ? m_anchorPoint.x() + textInset - minimumWidth
                           : m_anchorPoint.x() - textInset;
    // With y up, the top edge is at anchorY + inset and the box hangs below it: anchor y 400 and
    // height 36 give the span 372 to 408.
    setCanvasFrame(QRectF(left, m_anchorPoint.y() + textInset - height, minimumWidth, height));
    layoutAccessories();
    m_textView->setFocus(Qt::OtherFocusReason);
    // The editor is the timer's context, so the callback is dropped if the editor is destroyed;
    // m_dismissed covers an editor that has closed but not yet been deleted.
    QTimer::singleShot(hintDelayMs, this, [this] {
        if (!m_dismissed && m_hint)
            m_hint->showFor(hintSeconds);
    });
}

void CaptionEditorView::commit() {
    // A second Return before deleteLater has run does nothing.
    if (m_dismissed)
        return;
    const QString text = captionlist::cleanedForCommit(m_textView->toPlainText());
    if (m_delegate) {
        // Text that is empty after cleaning is reported as a cancel, not as a commit.
        if (text.isEmpty())
            m_delegate->captionEditorDidCancel();
        else
            m_delegate->captionEditorDidCommit(text, m_formatting, m_anchorPoint, m_anchorEdge,
                                               m_wrapWidth);
    }
    // Closes the editor whether or not a delegate was told.
    dismiss();
}

void CaptionEditorView::dismiss() {
    if (m_dismissed)
        return;
    // Also tells the destructor not to delete the hint, which from now on removes itself.
    m_dismissed = true;
    if (m_hint) {
        m_hint->hide();
        // The hint outlives the editor until its fade-out has finished.
        QTimer::singleShot(hintRemovalDelayMs, m_hint.data(),
                           [hint = m_hint.data()] { hint->deleteLater(); });
    }
    if (m_bar) {
        m_bar->setDelegate(nullptr);
        m_bar->QWidget::hide();
        m_bar->deleteLater();
    }
    QWidget::hide();
    // Deferred, so the key handler or bar click that led here can still return through this
    // object.
    deleteLater();
}

bool CaptionEditorView::containsCanvasPoint(QPointF canvasPoint) const {
    if (!m_canvas || m_dismissed)
        return false;
    // Flips the canvas point into the canvas widget's y-down coordinates: canvas height 600 and
    // point y 100 give widget y 500.
    const QPointF point(canvasPoint.x(), m_canvas->height() - canvasPoint.y());
    for (const QWidget* view :
         {static_cast<const QWidget*>(this), static_cast<const QWidget*>(m_bar.data()),
          static_cast<const QWidget*>(m_hint.data())}) {
        // Includes the hint, although it passes clicks through.
        if (view && QRectF(view->geometry()).contains(point))
            return true;
    }
    return false;
}

void CaptionEditorView::resizeToFit() {
    const QSizeF text = captionTextSize(*m_textView->document());
    // Never narrower than 240 and never wider than the wrap width plus both insets: wrap 300 and
    // text 120 give max(240, 136) = 240.
    const qreal width =
        std::max(minimumWidth, std::min(text.width() + 2 * textInset, m_wrapWidth + 2 * textInset));
    // Never shorter than the one-line height used in attach.
    const qreal height = std::max(std::ceil(std::ceil(lineHeight()) * 1.25) + 2 * textInset,
                                  text.height() + 2 * textInset);
    // The text's top-left (or top-right) corner stays on the anchor; the box grows downwards
    // and away from it.
    const qreal left = m_anchorEdge == CaptionAnchorEdge::right
                           ? m_anchorPoint.x() + textInset - width
                           : m_anchorPoint.x() - textInset;
    setCanvasFrame(QRectF(left, m_anchorPoint.y() + textInset - height, width, height));
    layoutAccessories();
}

void CaptionEditorView::layoutAccessories() {
    const QRectF box = m_canvasFrame;
    if (m_bar) {
        const QSizeF size = m_bar->sizeHint();
        // A right-anchored bar aligns with the box's right edge, otherwise with its left edge.
        const qreal x = m_anchorEdge == CaptionAnchorEdge::right
                            ? box.x() + box.width() - size.width()
                            : box.x();
        // With y up, adding the box height and the gap puts the bar above the box.
        m_bar->setGeometry(toWidgetRect(QRectF(QPointF(x, box.y() + box.height() + barGap), size)));
    }
    if (m_hint) {
        // The hint lays out its label by hand, so its size is built here from the label's: label
        // 141.3 by 15 gives 142 + 20 = 162 by 15 + 10 = 25.
        const QSizeF label = m_hint->label()->sizeHint();
        const QSizeF size(std::ceil(label.width()) + 2 * CaptionHintView::hPadding,
                          std::ceil(label.height()) + 2 * CaptionHintView::vPadding);
        m_hint->setGeometry(toWidgetRect(
            QRectF(QPointF(box.x() + hintIndent, box.y() - size.height() - hintGap), size)));
    }
}

void CaptionEditorView::setCanvasFrame(const QRectF& frame) {
    m_canvasFrame = frame;
    setGeometry(toWidgetRect(frame));
    // Called explicitly because a move, or a text change that keeps the same size, fires no
    // resizeEvent, yet a right-anchored text's offset can still change.
    layoutTextView();
}

// A right-anchored caption is drawn with its right edge on the anchor, so its text sits
// flush right in the box while it is typed as well.
void CaptionEditorView::layoutTextView() {
    m_textView->setGeometry(rect());
    const int inset = int(textInset);
    int left = inset;
    if (m_anchorEdge == CaptionAnchorEdge::right) {
        const qreal textWidth = captionTextSize(*m_textView->document()).width();
        // Puts the text's right edge one inset inside the box's: box 240, text 100.4 gives 240 - 8
        // - 100 = 132; max clamps at 0 when the text is wider than the box.
        left = std::max(0, width() - inset - int(textWidth));
    }
    m_textView->setTextOrigin(QPoint(left, inset));
}

// Used for text the editor inserts itself and as the view's current format for typing.
QTextCharFormat CaptionEditorView::captionAttributes() const {
    QTextCharFormat format;
    format.setFont(captionFont(m_formatting));
    format.setForeground(m_textColor);
    return format;
}

void CaptionEditorView::applyFormatting() {
    const QFont font = captionFont(m_formatting);
    // applyCaptionFormats edits the document, which would otherwise run textChanged in the middle
    // of this call.
    m_suppressContentLayout = true;
    applyCaptionFormats(*m_textView->document(), font, m_textColor, m_wrapWidth);
    m_suppressContentLayout = false;
    m_textView->setCurrentCharFormat(captionAttributes());
    // lineHeight reads the view's font, so this keeps the minimum box height in step with the
    // chosen size.
    m_textView->setFont(font);
}

void CaptionEditorView::applyListMode(CaptionListMode mode) {
    const QString text = m_textView->toPlainText();
    const QString marked = captionlist::applyListMode(text, mode);
    m_suppressContentLayout = true;
    // One replacement of the whole text; if shouldChangeText refuses it, the text stays unchanged
    // and is only reformatted.
    replaceText(0, int(text.size()), marked);
    m_suppressContentLayout = false;
    applyFormatting();
    // Needed here because textChanged was suppressed during the replacement.
    resizeToFit();
}

bool CaptionEditorView::replaceText(int start, int end, const QString& replacement) {
    // The same check that guards pasting in the text view.
    if (!m_textView->shouldChangeText(start, end - start, replacement))
        return false;
    QTextCursor cursor(m_textView->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.insertText(replacement, captionAttributes());
    // After insertText the cursor sits just after the replacement with nothing selected, so typing
    // continues from there.
    m_textView->setTextCursor(cursor);
    return true;
}

void CaptionEditorView::insertListNewline() {
    const QTextCursor cursor = m_textView->textCursor();
    // captionlist::listNewline sees only the text before the selection; the selection itself is
    // replaced.
    const QString before = m_textView->toPlainText().left(cursor.selectionStart());
    replaceText(cursor.selectionStart(), cursor.selectionEnd(),
                captionlist::listNewline(m_formatting.list, before));
}

QString CaptionEditorView::nextNumberPrefix() const {
    // Based on the text before the start of the selection.
    return captionlist::nextNumberPrefix(
        m_textView->toPlainText().left(m_textView->textCursor().selectionStart()));
}

void CaptionEditorView::formattingBarDidChange(const CaptionFormatting& formatting) {
    const CaptionListMode oldList = m_formatting.list;
    m_formatting = formatting;
    // Only a change of list mode rewrites the text; bold, italic and size just reformat it.
    if (formatting.list == oldList)
        applyFormatting();
    else
        applyListMode(formatting.list);
    if (m_delegate)
        m_delegate->captionEditorDidChangeFormatting(formatting);
    if (window())
        m_textView->setFocus(Qt::OtherFocusReason);
    // A new size or weight changes the text's metrics, so the box is fitted again.
    resizeToFit();
}

void CaptionEditorView::textChanged() {
    // Changes the editor makes itself are resized by their own caller.
    if (m_suppressContentLayout)
        return;
    reformatText();
    resizeToFit();
}

// A new or re-marked line takes its paragraph geometry from its neighbour; give it its own.
// The fix joins the edit that caused it, so one undo step takes back both, and an undo,
// which brings back formats that fitted, never needs one (and so keeps its redo).
void CaptionEditorView::reformatText() {
    QTextDocument& document = *m_textView->document();
    const QFont font = captionFont(m_formatting);
    bool fits = true;
    // Stops at the first block that does not fit; one is enough to reformat the whole document.
    for (QTextBlock block = document.begin(); fits && block.isValid(); block = block.next())
        fits = hasCaptionParagraph(block, font);
    if (fits)
        return;
    // The reformatting below is itself a text change and must not come back here.
    m_suppressContentLayout = true;
    QTextCursor cursor(&document);
    cursor.joinPreviousEditBlock();
    applyCaptionFormats(document, font, m_textColor, m_wrapWidth);
    cursor.endEditBlock();
    m_suppressContentLayout = false;
}

qreal CaptionEditorView::lineHeight() const {
    // The view's font, which applyFormatting keeps on the caption font.
    return QFontMetricsF(m_textView->font()).height();
}

QRect CaptionEditorView::toWidgetRect(const QRectF& canvasRect) const {
    // With no canvas the height is 0, and every y comes out negative.
    const qreal canvasHeight = m_canvas ? m_canvas->height() : 0;
    // Flips y: canvas height 600 and a rect from y 372 with height 36 give widget top 600 - 372 -
    // 36 = 192.
    return QRect(qRound(canvasRect.x()),
                 qRound(canvasHeight - canvasRect.y() - canvasRect.height()),
                 qRound(canvasRect.width()), qRound(canvasRect.height()));
}

void CaptionEditorView::resizeEvent(QResizeEvent*) {
    // A new box width moves right-anchored text.
    layoutTextView();
}

void CaptionEditorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen border(m_textColor, 1.2);
    // Qt measures dashes in pen widths.
    border.setDashPattern({4 / 1.2, 3 / 1.2});
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    // Inset by half the 1.2 pen width, so the whole stroke stays inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 6, 6);
}

CaptionEditorFactory captionEditorFactory() {
    return [](const CaptionEditorRequest& request) -> CaptionEditor* {
        // The editor deletes itself once it is dismissed, so the caller does not delete it.
        return new CaptionEditorView(request);
    };
}

} // namespace markora
