/*
 * Shows one toast at a time. show dismisses any current bubble, creates an input-transparent,
 * non-focusing bubble sized to its text, centres it near the bottom of the chosen screen,
 * registers it with the stacking layer when one is set, fades it in and arms a single-shot timer
 * that dismisses it. takePanel detaches the current bubble (stopping the timer and unregistering
 * it) so dismiss can fade it out and removeAtOnce can hide it at once, each then deleting it.
 */
#include "panels/ToastHUD.h"
#include "panels/WidgetStacking.h"

#include <QPointer>

#include "panels/WindowFade.h"
#include "platform/WindowStacking.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace markora {
namespace {

class ToastBubble final : public QWidget {
public:
    explicit ToastBubble(const QString& message)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                               Qt::WindowTransparentForInput)
        , m_message(message) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        // Window lists and assistive tools name the bubble by what it says.
        setWindowTitle(message);
    }

    const QString& message() const { return m_message; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), ToastHUD::cornerRadius, ToastHUD::cornerRadius);
        painter.fillPath(background, QColor(28, 28, 30, 224));
        painter.setFont(ToastHUD::font());
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, m_message);
    }

private:
    QString m_message;
};

// Falls back from the given screen to the primary one and then to the first; with no screens at
// all it returns nullopt and the bubble is placed at the origin.
std::optional<QRect> chosenScreen(QScreen* screen) {
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().first();
    return screen ? std::optional(screen->geometry()) : std::nullopt;
}

} // namespace

ToastHUD& ToastHUD::shared() {
    static ToastHUD* instance = new ToastHUD; // lives as long as the process
    return *instance;
}

ToastHUD::ToastHUD() {
    m_dismissTimer.setSingleShot(true);
    connect(&m_dismissTimer, &QTimer::timeout, this, &ToastHUD::dismiss);
}

QFont ToastHUD::font() {
    QFont font = QGuiApplication::font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return font;
}

// The text's advance is rounded up before the padding is added, e.g. 180.3 becomes 181, and the
// result is never below minimumWidth.
int ToastHUD::bubbleWidth(const QString& message) {
    const qreal natural = QFontMetricsF(font()).horizontalAdvance(message);
    return std::max(static_cast<int>(std::ceil(natural)) + horizontalPadding, minimumWidth);
}

// On a screen at (0, 0, 1920, 1080) a bubble 300 wide gets x = 810 and sits bottomMargin above the
// screen's bottom edge.
QRect ToastHUD::bubbleGeometry(int width, const std::optional<QRect>& screenGeometry) {
    if (!screenGeometry)
        return {0, 0, width, height};
    const QRect& screen = *screenGeometry;
    const int x = screen.x() + (screen.width() - width) / 2;
    const int y = screen.y() + screen.height() - bottomMargin - height;
    return {x, y, width, height};
}

void ToastHUD::show(const QString& message, QScreen* screen, double seconds) {
    // Dismissing first keeps one bubble at a time; the previous one fades out while the new one
    // fades in.
    dismiss();
    auto* bubble = new ToastBubble(message);
    bubble->setGeometry(bubbleGeometry(bubbleWidth(message), chosenScreen(screen)));
    if (m_stacking) {
        prepareFloatingWidget(*m_stacking, *bubble);
        keepWidgetAbove(*m_stacking, *bubble, platform::StackingLayer::hud);
    }
    fadeIn(bubble, inSeconds);
    if (m_stacking)
        m_stacking->restack();
    m_panel = bubble;
    // The duration is truncated to whole milliseconds: 2.5 seconds gives 2500.
    m_dismissTimer.start(static_cast<int>(seconds * 1000));
}

// Stopping the timer here keeps a pending dismissal from firing once the bubble has been taken.
QWidget* ToastHUD::takePanel() {
    m_dismissTimer.stop();
    QWidget* bubble = m_panel;
    m_panel = nullptr;
    if (bubble && m_stacking)
        forgetWidget(*m_stacking, *bubble);
    return bubble;
}

void ToastHUD::removeAtOnce() {
    if (QWidget* bubble = takePanel()) {
        bubble->hide();
        bubble->deleteLater();
    }
}

void ToastHUD::dismiss() {
    if (QWidget* bubble = takePanel())
        fadeOut(bubble, outSeconds, [bubble = QPointer<QWidget>(bubble)] {
            if (bubble)
                bubble->deleteLater();
        });
}

} // namespace markora
