#pragma once

#include <QScrollBar>
#include <QTimer>

namespace markora {

// A thin scroll bar that shows only while its view scrolls or the pointer is over it, and
// looks the same whatever the desktop's style.
class SleekScrollBar : public QScrollBar {
    Q_OBJECT
public:
    static constexpr int thickness = 8;
    static constexpr int idleMilliseconds = 1200;

    explicit SleekScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Whether the knob is drawn now.
    bool isShowing() const { return m_showing; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    void wake();

    QTimer m_idle;
    bool m_showing = false;
};

// Gives every scroll area under `root` thin scroll bars that hide when idle. Areas that
// already have them keep them, so calling it again after the tree changed is safe.
void installSleekScrollBars(QWidget* root);

} // namespace markora
