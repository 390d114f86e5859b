#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class QScreen;

namespace markora {

class CanvasView;

// The borderless, see-through window over one screen that carries that screen's canvas.
// It can take the keyboard (for captions and key shortcuts); whether it takes the mouse is
// decided by its input region. Only the overlay controller creates panels.
class OverlayPanel : public QWidget {
public:
    OverlayPanel(QScreen& screen, bool translucent);

    // The screen the panel was built for; null once that screen is gone.
    QScreen* builtScreen() const { return m_screen; }
    // The canvas fills the panel and follows its size.
    void setCanvas(CanvasView* canvas);
    CanvasView* canvas() const { return m_canvas; }

    // Without a compositing manager the panel shows this picture of its screen under the
    // marks instead of being see-through (transparent pixels would show black).
    void setFrozenFrame(const QImage& frame);
    bool hasFrozenFrame() const { return !m_frozenFrame.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QScreen> m_screen;
    CanvasView* m_canvas = nullptr;
    QImage m_frozenFrame;
};

} // namespace markora
