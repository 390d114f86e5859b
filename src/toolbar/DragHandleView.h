#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace markora {

// The grip at the toolbar's left end: dragging it moves the whole window, without snapping
// or clamping, by the pointer's travel in global coordinates.
class DragHandleView : public QWidget {
public:
    explicit DragHandleView(QWidget* parent = nullptr);

    void setPanelToDrag(QWidget* panel) { m_panelToDrag = panel; }
    bool isDragging() const { return m_isDragging; }

    QSize sizeHint() const override { return {16, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QWidget> m_panelToDrag;
    QPoint m_initialMouseLocation;
    QPoint m_initialPanelOrigin;
    bool m_isDragging = false;
};

} // namespace markora
