#pragma once

#include <QWidget>

#include <functional>

namespace markora {

// A floating, frameless tool window that never takes the keyboard and never activates the
// application when it is shown or clicked, so the overlay or an open caption editor keeps
// the focus. Its background is translucent; the content paints its own rounded surface.
// Stacking above the overlay panels is arranged by the platform layer, which reaches the
// window through the widget itself.
class NonKeyToolbarPanel : public QWidget {
public:
    explicit NonKeyToolbarPanel(QWidget* parent = nullptr);

    // Shows the window on top without activating anything.
    void orderFrontRegardless();
    void orderOut();

    // Called whenever the window moves on screen.
    std::function<void()> onMoved;

protected:
    void moveEvent(QMoveEvent* event) override;
};

} // namespace markora
