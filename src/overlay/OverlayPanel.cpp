#include "overlay/OverlayPanel.h"

#include "canvas/CanvasView.h"
#include "platform/LayerSurfaceHints.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace markora {

OverlayPanel::OverlayPanel(QScreen& screen, bool translucent)
    // Override-redirect: no window manager moves it into a layer of its own or raises other
    // windows over it; the stacking service keeps it in place.
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint)
    , m_screen(&screen) {
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setWindowTitle(QStringLiteral("Markora Overlay"));
    setScreen(&screen);
    setGeometry(screen.geometry());
    // On Wayland the compositor places windows: the panel asks to cover its output.
    create();
    windowHandle()->setProperty(platform::fillsOutputProperty, true);
}

void OverlayPanel::setCanvas(CanvasView* canvas) {
    m_canvas = canvas;
    m_canvas->setParent(this);
    m_canvas->setGeometry(rect());
    // A canvas carried over from another panel was hidden by the move.
    m_canvas->show();
}

void OverlayPanel::setFrozenFrame(const QImage& frame) {
    m_frozenFrame = frame;
    update();
}

void OverlayPanel::paintEvent(QPaintEvent* event) {
    if (m_frozenFrame.isNull())
        return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& rect : event->region()) {
        const qreal ratio = m_frozenFrame.devicePixelRatio();
        painter.drawImage(rect, m_frozenFrame,
                          QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio,
                                 rect.height() * ratio));
    }
}

void OverlayPanel::resizeEvent(QResizeEvent*) {
    if (m_canvas)
        m_canvas->setGeometry(rect());
}

} // namespace markora
