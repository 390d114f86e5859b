// A native Wayland client for end-to-end tests on desktops where Markora goes through
// Xwayland: one solid full-screen window that prints what it receives to standard output,
// one line each, flushed at once, in the words of markora_test_window: "press X Y",
// "drag X Y", "release X Y" for the left button, "button N press X Y" for others (2 middle,
// 3 right, as X numbers them), "wheel up X Y" / "wheel down X Y", and "mapped" once shown.
// Positions are the window's own, which full screen makes the output's.
//
// Usage: markora_native_test_window [--colour 0xRRGGBB]

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QWheelEvent>

#include <cstdio>
#include <cstring>

namespace {

void say(const char* format, int a, int b, int c = 0) {
    std::printf(format, a, b, c);
    std::printf("\n");
    std::fflush(stdout);
}

int xButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    default:
        return 8;
    }
}

class ReportingWindow : public QRasterWindow {
public:
    explicit ReportingWindow(QColor colour)
        : m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), m_colour);
    }
    void exposeEvent(QExposeEvent* event) override {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !m_mapped) {
            m_mapped = true;
            say("mapped %d %d", width(), height());
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        const QPoint p = e->position().toPoint();
        if (e->button() == Qt::LeftButton)
            say("press %d %d", p.x(), p.y());
        else
            say("button %3$d press %1$d %2$d", p.x(), p.y(), xButton(e->button()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const QPoint p = e->position().toPoint();
        if (e->button() == Qt::LeftButton)
            say("release %d %d", p.x(), p.y());
        else
            say("button %3$d release %1$d %2$d", p.x(), p.y(), xButton(e->button()));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const QPoint p = e->position().toPoint();
        say(e->buttons() ? "drag %d %d" : "motion %d %d", p.x(), p.y());
    }
    void wheelEvent(QWheelEvent* e) override {
        const QPoint p = e->position().toPoint();
        const int dy = e->angleDelta().y();
        if (dy != 0)
            say(dy > 0 ? "wheel up %d %d" : "wheel down %d %d", p.x(), p.y());
    }

private:
    QColor m_colour;
    bool m_mapped = false;
};

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QColor colour(0x2060c0);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--colour") == 0)
            colour = QColor::fromRgb(static_cast<QRgb>(std::strtoul(argv[i + 1], nullptr, 0)));
    ReportingWindow window(colour);
    window.setTitle(QStringLiteral("Markora Native Test Window"));
    window.showFullScreen();
    return app.exec();
}
