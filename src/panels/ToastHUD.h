#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <optional>

class QScreen;

namespace markora {

namespace platform {
class WindowStacking;
}

// The one message bubble: a short line of text near the bottom of a display for a fixed
// time. It never takes the keyboard or a click. A new message replaces the one on screen.
class ToastHUD : public QObject {
public:
    static constexpr double inSeconds = 0.15;
    static constexpr double outSeconds = 0.2;
    static constexpr int height = 36;
    static constexpr int minimumWidth = 160;
    static constexpr int horizontalPadding = 32;
    static constexpr int bottomMargin = 80;
    static constexpr int cornerRadius = 10;

    static ToastHUD& shared();

    // Keeps bubbles above the overlay and the toolbar; without it they are plain
    // stay-on-top windows.
    void setStacking(platform::WindowStacking* stacking) { m_stacking = stacking; }

    // Without a screen: the primary screen, else the first one.
    void show(const QString& message, QScreen* screen = nullptr, double seconds = 1.4);
    void dismiss();
    // Takes the bubble off the display without a fade, as a screen capture needs.
    void removeAtOnce();

    // The bubble on screen, if any (not one that is fading out).
    QWidget* panel() const { return m_panel; }

    static QFont font();
    static int bubbleWidth(const QString& message);
    // Centred on the screen, its bottom edge `bottomMargin` above the screen's bottom;
    // at the origin without a screen.
    static QRect bubbleGeometry(int width, const std::optional<QRect>& screenGeometry);

private:
    ToastHUD();
    // The bubble on screen, no longer tracked or due for dismissal; null without one.
    QWidget* takePanel();

    QPointer<QWidget> m_panel;
    QTimer m_dismissTimer;
    platform::WindowStacking* m_stacking = nullptr;
};

} // namespace markora
