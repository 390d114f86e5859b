#include "platform/ClipboardOwner.h"
#include "platform/LayerSurfaceHints.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>

namespace markora::platform {
namespace {

// One transparent pixel in the overlay layer: the compositor gives it the keyboard as soon
// as it maps it, which is all it is for.
class KeyboardHolder final : public QRasterWindow {
public:
    KeyboardHolder() {
        setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setProperty(grabsKeyboardProperty, true);
        QSurfaceFormat format;
        format.setAlphaBufferSize(8);
        setFormat(format);
        const QScreen* screen = QGuiApplication::primaryScreen();
        setGeometry(QRect(screen ? screen->geometry().topLeft() : QPoint(), QSize(1, 1)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(QPoint(), size()), Qt::transparent);
    }
};

class WaylandClipboardOwner final : public ClipboardOwner {
public:
    void offer(QMimeData* data) override {
        m_pending.reset(data);
        if (!m_holder) {
            m_holder = std::make_unique<KeyboardHolder>();
            QObject::connect(m_holder.get(), &QWindow::activeChanged, m_holder.get(), [this] {
                if (m_holder && m_holder->isActive())
                    land();
            });
        }
        if (m_holder->isActive()) {
            // Still there from the last offer, and with the keyboard.
            land();
            return;
        }
        m_holder->show();
        // A compositor that never hands it the keyboard still gets the offer, as it would
        // without the holder.
        QTimer::singleShot(keyboardWaitMs, m_holder.get(), [this] { land(); });
    }

private:
    static constexpr int keyboardWaitMs = 1000;

    void land() {
        if (m_pending)
            QGuiApplication::clipboard()->setMimeData(m_pending.release(), QClipboard::Clipboard);
        // The selection request goes out before the surface is destroyed: the compositor
        // sees it while the holder still has the keyboard. Its focus then returns where
        // it was.
        if (m_holder && m_holder->isVisible())
            QTimer::singleShot(0, m_holder.get(), [this] { m_holder->hide(); });
    }

    std::unique_ptr<QMimeData> m_pending;
    std::unique_ptr<KeyboardHolder> m_holder;
};

} // namespace

std::unique_ptr<ClipboardOwner> createWaylandClipboardOwner() {
    return std::make_unique<WaylandClipboardOwner>();
}

} // namespace markora::platform
