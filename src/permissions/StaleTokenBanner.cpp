/*
 * Builds and runs the process-wide restart banner: a frameless, non-focusing panel with two lines
 * of text, a Restart Now button and a dismiss cross, centred near the top of the primary screen.
 * show builds a fresh panel each time and tracks it through a guarded pointer. Both buttons first
 * take the panel out of tracking and stacking, then fade it out and delete it afterwards, so
 * isShowing turns false at once while the fade still runs. RestartBannerTrigger holds the rule for
 * when the banner is offered.
 */
#include "permissions/StaleTokenBanner.h"
#include "panels/WidgetStacking.h"

#include "panels/WindowFade.h"
#include "platform/WindowStacking.h"
#include "shared/Icons.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace markora {
namespace {

class BannerPanel final : public QWidget {
public:
    BannerPanel()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        setWindowTitle(QStringLiteral("Screen Recording is ready"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(background, QColor(30, 30, 32, 235));
    }
};

QLabel* whiteLabel(const QString& text, qreal pixelSize, QFont::Weight weight, qreal alpha) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(int(pixelSize));
    font.setWeight(weight);
    label->setFont(font);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, float(alpha)));
    label->setPalette(colors);
    return label;
}

// A button that is pressed with the mouse only: the banner never takes the keyboard.
QPushButton* bannerButton(const QString& text) {
    auto* button = new QPushButton(text);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

StaleTokenBanner& StaleTokenBanner::shared() {
    static StaleTokenBanner* instance = new StaleTokenBanner; // lives as long as the process
    return *instance;
}

StaleTokenBanner::~StaleTokenBanner() {
    // m_panel is a QPointer: a panel already deleted elsewhere reads as null here and the delete
    // does nothing.
    delete m_panel;
}

QRect StaleTokenBanner::bannerGeometry(const QSize& size, const std::optional<QRect>& screen) {
    if (!screen)
        return QRect(QPoint(0, 0), size);
    // Example: a screen at x 1920 and 2560 wide with a 400-wide banner gives x = 1920 + round(1280
    // - 200) = 3000, and y = screen top + 24.
    const int x = screen->x() + int(std::round(screen->width() / 2.0 - size.width() / 2.0));
    return QRect(QPoint(x, screen->y() + topMargin), size);
}

QPushButton* StaleTokenBanner::restartButton() const {
    return m_panel ? m_panel->findChild<QPushButton*>(QStringLiteral("restart")) : nullptr;
}

QPushButton* StaleTokenBanner::dismissButton() const {
    return m_panel ? m_panel->findChild<QPushButton*>(QStringLiteral("dismiss")) : nullptr;
}

void StaleTokenBanner::show(std::function<void()> onRestart) {
    if (m_panel)
        return;
    m_onRestart = std::move(onRestart);

    auto* panel = new BannerPanel;
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(whiteLabel(QStringLiteral("Screen Recording is ready"), 13, QFont::DemiBold,
                                1.0));
    texts->addWidget(whiteLabel(QStringLiteral("Restart Markora to enable capture."), 11,
                                QFont::Normal, 0.75));
    row->addLayout(texts);
    QPushButton* restart = bannerButton(QStringLiteral("Restart Now"));
    restart->setObjectName(QStringLiteral("restart"));
    restart->setDefault(true);
    connect(restart, &QPushButton::clicked, this, [this] { restartTapped(); });
    row->addWidget(restart);
    QPushButton* dismiss = bannerButton({});
    dismiss->setObjectName(QStringLiteral("dismiss"));
    dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    dismiss->setToolTip(QStringLiteral("Dismiss"));
    dismiss->setFlat(true);
    QColor cross = Qt::white;
    cross.setAlphaF(0.6f);
    dismiss->setIcon(icons::icon(icons::Symbol::xmark, cross));
    dismiss->setIconSize(QSize(12, 12));
    dismiss->setFixedSize(22, 22);
    connect(dismiss, &QPushButton::clicked, this, [this] { dismissTapped(); });
    row->addWidget(dismiss);

    // adjustSize lays out the new children first so the size hint below covers the labels and
    // buttons before the window is placed.
    panel->adjustSize();
    const QSize size = panel->sizeHint();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().first();
    panel->setGeometry(bannerGeometry(size, screen ? std::optional(screen->geometry())
                                                   : std::nullopt));
    // The native window is prepared and given its layer before fadeIn shows it; restack then
    // applies the layering once the banner is visible.
    if (m_stacking) {
        prepareFloatingWidget(*m_stacking, *panel);
        keepWidgetAbove(*m_stacking, *panel, platform::StackingLayer::hud);
    }
    fadeIn(panel, fadeSeconds);
    if (m_stacking)
        m_stacking->restack();
    m_panel = panel;
}

QWidget* StaleTokenBanner::takePanel() {
    QWidget* panel = m_panel;
    m_panel = nullptr;
    // Forgotten here, before the fade starts, so the stacking helper no longer manages a window
    // that is about to be deleted.
    if (panel && m_stacking)
        forgetWidget(*m_stacking, *panel);
    return panel;
}

void StaleTokenBanner::restartTapped() {
    // Copied first because the member is cleared once the panel is taken; with no panel showing,
    // the kept callback still runs.
    std::function<void()> restart = m_onRestart;
    if (QWidget* panel = takePanel()) {
        m_onRestart = nullptr;
        // The QPointer covers the panel being deleted before the fade ends, for instance by the
        // destructor.
        fadeOut(panel, fadeSeconds, [panel = QPointer<QWidget>(panel)] {
            if (panel)
                panel->deleteLater();
        });
    }
    if (restart)
        restart(); // starts while the banner fades
}

void StaleTokenBanner::dismissTapped() {
    QWidget* panel = takePanel();
    if (!panel)
        return;
    m_onRestart = nullptr;
    fadeOut(panel, fadeSeconds, [panel = QPointer<QWidget>(panel)] {
        if (panel)
            panel->deleteLater();
    });
}

bool RestartBannerTrigger::shouldShow(const Facts& facts,
                                      const std::function<bool()>& hasScreenRecordingNow) {
    // Any one of these facts vetoes the banner without querying the current grant. Example:
    // settings opened, launched without recording, no onboarding, no banner, and the callback
    // returning true gives true; a null callback gives false.
    if (!facts.hasOpenedSettings || facts.launchedWithScreenRecording || facts.isOnboardingOpen ||
        facts.isBannerShowing)
        return false;
    return hasScreenRecordingNow && hasScreenRecordingNow();
}

} // namespace markora
