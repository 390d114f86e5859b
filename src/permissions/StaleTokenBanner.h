#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace markora {

namespace platform {
class WindowStacking;
}

// The banner that offers a restart once Screen Recording has been granted to a running
// Markora, which keeps the access it started with. One per process; it never takes the
// keyboard and a click on it never activates Markora.
class StaleTokenBanner : public QObject {
    Q_OBJECT
public:
    static constexpr double fadeSeconds = 0.18;
    static constexpr int topMargin = 24;

    static StaleTokenBanner& shared();
    StaleTokenBanner() = default;
    ~StaleTokenBanner() override;

    // Keeps the banner above the overlay, toolbar and toasts, on every desktop.
    void setStacking(platform::WindowStacking* stacking) { m_stacking = stacking; }

    // Shows the banner unless it is showing already (the earlier action then stays).
    void show(std::function<void()> onRestart);
    void restartTapped();
    void dismissTapped();

    bool isShowing() const { return m_panel != nullptr; }
    QWidget* panel() const { return m_panel; }
    QPushButton* restartButton() const;
    QPushButton* dismissButton() const;

    // Horizontally centred, `topMargin` below the top of the screen; at the origin without
    // a screen.
    static QRect bannerGeometry(const QSize& size, const std::optional<QRect>& screen);

private:
    QWidget* takePanel();

    QPointer<QWidget> m_panel;
    std::function<void()> m_onRestart;
    platform::WindowStacking* m_stacking = nullptr;
};

// Decides, when Markora becomes the active application again, whether the restart banner
// is due: only after a permission opener ran, for a process launched without Screen
// Recording that has it now, while no onboarding window is open.
class RestartBannerTrigger {
public:
    struct Facts {
        bool launchedWithScreenRecording = true;
        bool hasOpenedSettings = false;
        bool isOnboardingOpen = false;
        bool isBannerShowing = false;
    };
    static bool shouldShow(const Facts& facts, const std::function<bool()>& hasScreenRecordingNow);
};

} // namespace markora
