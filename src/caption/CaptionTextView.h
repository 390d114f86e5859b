#pragma once

#include <QPointer>
#include <QTextEdit>

namespace markora {

class CaptionEditorView;

// The editable text of a caption: plain text with the caption's formats, and none of the
// automatic services a text field may offer. Return commits the caption, Shift+Return
// continues a list, Escape cancels.
class CaptionTextView : public QTextEdit {
public:
    explicit CaptionTextView(QWidget* parent = nullptr);

    CaptionEditorView* captionDelegate() const { return m_captionDelegate; }
    void setCaptionDelegate(CaptionEditorView* editor) { m_captionDelegate = editor; }

    // Whether the text in `range` (start, length) may be replaced by `replacement`. The editor
    // asks before it rewrites text itself, as typing does.
    bool shouldChangeText(int start, int length, const QString& replacement) const;

    // Where the laid-out text starts inside the view.
    void setTextOrigin(QPoint origin);

    // The caption's text wraps at its own width, not at the width of the view.
    void setWrapWidth(qreal width);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

private:
    void cancelOperation();
    void restoreWrapWidth();

    QPointer<CaptionEditorView> m_captionDelegate;
    qreal m_wrapWidth = 0;
};

} // namespace markora
