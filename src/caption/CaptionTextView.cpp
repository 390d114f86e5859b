/*
 * Turns QTextEdit into the caption's text field: a transparent, frameless editor without scroll
 * bars whose text is placed by viewport margins and wrapped at the caption's own, possibly
 * fractional, width. Return, Enter and Escape never reach QTextEdit; they go to the owning
 * CaptionEditorView as commit, insertListNewline or cancel. Pasted text is inserted as plain
 * characters after the same shouldChangeText check the editor uses.
 */
#include "caption/CaptionTextView.h"

#include "caption/CaptionEditorView.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>

namespace markora {

CaptionTextView::CaptionTextView(QWidget* parent)
    : QTextEdit(parent) {
    // Plain text only, and nothing that rewrites what the user typed.
    setAcceptRichText(false);
    setAutoFormatting(QTextEdit::AutoNone);
    setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhNoTextHandles);
    setTextInteractionFlags(Qt::TextEditorInteraction);
    setTabChangesFocus(false);
    setUndoRedoEnabled(true);
    setOverwriteMode(false);

    setFrameStyle(QFrame::NoFrame);
    // The box grows to fit the text, so nothing ever scrolls.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QString());
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
    // Wrapping at a fixed width keeps it independent of the view's own width.
    setLineWrapMode(QTextEdit::FixedPixelWidth);
}

bool CaptionTextView::shouldChangeText(int, int, const QString&) const {
    // Refuses only while read-only; every other replacement is allowed.
    return !isReadOnly();
}

void CaptionTextView::setTextOrigin(QPoint origin) {
    // Viewport margins move where the text starts, and resetting the scroll keeps the first line
    // at that origin.
    setViewportMargins(origin.x(), origin.y(), 0, 0);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void CaptionTextView::setWrapWidth(qreal width) {
    m_wrapWidth = width;
    // Whole pixels here: 300.6 becomes 300, and restoreWrapWidth then gives the document the exact
    // 300.6.
    setLineWrapColumnOrWidth(qFloor(width));
    restoreWrapWidth();
}

// QTextEdit only knows whole-pixel wrap widths; the caption's own may be fractional.
void CaptionTextView::restoreWrapWidth() {
    // Skipped while no width is set, and when the width is already right, to avoid a needless
    // relayout.
    if (m_wrapWidth > 0 && document()->textWidth() != m_wrapWidth)
        document()->setTextWidth(m_wrapWidth);
}

void CaptionTextView::resizeEvent(QResizeEvent* event) {
    // The base resize may lay the document out at the whole-pixel width again, so the exact width
    // is put back afterwards.
    QTextEdit::resizeEvent(event);
    restoreWrapWidth();
}

void CaptionTextView::keyPressEvent(QKeyEvent* event) {
    // The keypad's Enter counts as Return.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn || event->key() == Qt::Key_Escape) {
        if (m_captionDelegate) {
            if (event->key() == Qt::Key_Escape)
                cancelOperation();
            else if (event->modifiers() & Qt::ShiftModifier)
                m_captionDelegate->insertListNewline();
            else
                m_captionDelegate->commit();
        }
        // Accepted even without a delegate, so these keys never insert a newline or reach the
        // parent.
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void CaptionTextView::cancelOperation() {
    // Cancelling closes the editor and this view with it.
    const QPointer<CaptionEditorView> editor = m_captionDelegate;
    if (CaptionEditorViewDelegate* delegate = editor->delegate())
        delegate->captionEditorDidCancel();
    if (editor)
        editor->dismiss();
}

bool CaptionTextView::canInsertFromMimeData(const QMimeData* source) const {
    // Anything carrying text may be pasted; only its text is used.
    return source->hasText();
}

// Pasted text arrives as plain characters in the caption's own formats.
void CaptionTextView::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText())
        return;
    const QString text = source->text();
    QTextCursor cursor = textCursor();
    if (!shouldChangeText(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(),
                          text))
        return;
    // The current format is the caption's, as set by the editor.
    cursor.insertText(text, currentCharFormat());
    ensureCursorVisible();
}

} // namespace markora
