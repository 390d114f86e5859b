#pragma once

#include "canvas/CaptionEditor.h"

#include <QRectF>

#include <vector>

namespace markora::testing {

// A caption editor without text editing: the test sets its text and then commits or cancels it
// through the canvas, which sees exactly what a real editor would tell it.
class FakeCaptionEditor : public CaptionEditor {
public:
    explicit FakeCaptionEditor(const CaptionEditorRequest& request)
        : request(request) {}

    void attach(QWidget* canvas) override {
        setParent(canvas);
        attachedTo = canvas;
    }
    void commit() override {
        ++commits;
        if (!request.delegate)
            return dismiss();
        if (text.isEmpty())
            request.delegate->captionEditorDidCancel();
        else
            request.delegate->captionEditorDidCommit(text, request.formatting, request.anchorPoint,
                                                     request.anchorEdge, request.wrapWidth);
        dismiss();
    }
    void dismiss() override {
        ++dismissals;
        hide();
        deleteLater();
    }
    bool containsCanvasPoint(QPointF p) const override { return area.contains(p); }

    CaptionEditorRequest request;
    QString text;
    QRectF area; // canvas coordinates of the editor, its bar and its hint
    QWidget* attachedTo = nullptr;
    int commits = 0;
    int dismissals = 0;
};

// A factory that keeps the requests it saw and the editors it made.
struct FakeEditorFactory {
    std::vector<CaptionEditorRequest> requests;
    std::vector<FakeCaptionEditor*> editors;

    CaptionEditorFactory factory() {
        return [this](const CaptionEditorRequest& request) {
            requests.push_back(request);
            auto* editor = new FakeCaptionEditor(request);
            editors.push_back(editor);
            return editor;
        };
    }
};

} // namespace markora::testing
