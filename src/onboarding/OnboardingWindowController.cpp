/*
 * Builds the launch window that lists permission rows and ends through a button or the close box.
 * The constructor lays out an owned Window with icon, title, rows and two buttons; a timer calling
 * refresh every pollMilliseconds re-runs each PermissionRow's Spec queries, then shows "Start
 * Annotating" only when every row has nothing left to do and "Skip for now" otherwise. showWindow
 * starts that polling. finish and windowWillClose both stop it and run onComplete, which
 * std::exchange clears first, so the close inside finish that reaches windowWillClose finds it
 * empty and cannot run it twice.
 */
#include "onboarding/OnboardingWindowController.h"

#include "permissions/PermissionActions.h"
#include "platform/Permissions.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsPanes.h"
#include "shared/Icons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace markora {

namespace {

// Window text at 40 % alpha; used for the hint of a dimmed row, fainter than
// form::secondaryTextColor.
QColor tertiaryTextColor(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.4f);
    return color;
}

// Works on a copy of the label's palette and changes only WindowText, so the label's other roles
// stay as they were.
void setTextColor(QLabel* label, const QColor& color) {
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
}

// Takes the font by value, so the caller's font is untouched and only the returned copy gets the
// new size and weight.
QFont sized(QFont font, qreal points, QFont::Weight weight = QFont::Normal) {
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

} // namespace

// --- PermissionRow -------------------------------------------------------------------------

PermissionRow::PermissionRow(Spec spec, QWidget* parent)
    : QWidget(parent)
    , m_spec(std::move(spec)) {
    // 56 covers two single lines plus the 10-point top and bottom margins; a wrapped description
    // makes the row taller.
    setMinimumHeight(56);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(8, 10, 8, 10);
    line->setSpacing(12);
    auto* symbol = new form::SymbolView(icons::Symbol(m_spec.symbol));
    symbol->setFixedSize(22, 22);
    symbol->setAccessibleName(m_spec.name);
    line->addWidget(symbol, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_nameLabel = new QLabel(m_spec.name);
    m_nameLabel->setFont(sized(font(), 10.5, QFont::DemiBold));
    texts->addWidget(m_nameLabel);
    m_descLabel = new QLabel(m_spec.description);
    m_descLabel->setFont(sized(font(), 9.0));
    // Wrapped rather than cut off: the row grows to show the whole description.
    m_descLabel->setWordWrap(true);
    texts->addWidget(m_descLabel);
    line->addLayout(texts, 1);

    // A row shows either this button or the pill below; refresh decides which, so both are added
    // to the layout.
    m_grantButton = new QPushButton(QStringLiteral("Grant"));
    connect(m_grantButton, &QPushButton::clicked, this, [this] {
        // An unset action makes the click do nothing; the row does not refresh itself after the
        // action runs.
        if (m_spec.onGrantAction)
            m_spec.onGrantAction(); // the next poll shows the outcome
    });
    line->addWidget(m_grantButton, 0, Qt::AlignVCenter);
    m_grantedPill = new QLabel(QStringLiteral("✓ Granted"));
    m_grantedPill->setFont(sized(font(), 9.5, QFont::DemiBold));
    // The same RGB as palette::systemGreen.
    setTextColor(m_grantedPill, QColor(52, 199, 89));
    line->addWidget(m_grantedPill, 0, Qt::AlignVCenter);
    // Run once here so visibility and texts match the queries before the first poll.
    refresh();
}

QString PermissionRow::descriptionText() const {
    return m_descLabel->text();
}

void PermissionRow::refresh() {
    // An unset query counts as "needed", giving an empty reason.
    const QString notNeededReason =
        m_spec.notNeededReasonQuery ? m_spec.notNeededReasonQuery() : QString();
    // A missing isGrantedQuery counts as not granted.
    m_state = permissionState(m_spec.isGrantedQuery && m_spec.isGrantedQuery(), notNeededReason);
    m_isGranted = leavesNothingToDo(m_state);
    m_grantedPill->setText(m_state == PermissionState::notNeeded ? QStringLiteral("✓ Not needed")
                                                                 : QStringLiteral("✓ Granted"));
    m_grantedPill->setVisible(m_isGranted);
    m_grantButton->setVisible(!m_isGranted);
    // A missing isEnabledQuery counts as enabled.
    const bool enabled = !m_spec.isEnabledQuery || m_spec.isEnabledQuery();
    m_grantButton->setEnabled(enabled);
    // A row is dimmed only when it is not done, its button is disabled and it has a hint to show
    // instead. Example: Screen Recording before Accessibility is granted has isGranted false,
    // enabled false and a hint, so it dims and reads "Grant Accessibility first"; a disabled row
    // with no hint keeps its description undimmed.
    const bool normal = m_isGranted || enabled || !m_spec.disabledHint;
    m_isDimmed = !normal;
    // The not-needed reason wins over both the description and the hint.
    m_descLabel->setText(m_state == PermissionState::notNeeded ? notNeededReason
                         : normal                                ? m_spec.description
                                                                 : *m_spec.disabledHint);
    setTextColor(m_descLabel, normal ? form::secondaryTextColor(palette())
                                     : tertiaryTextColor(palette()));
    // The whole row shows at 55 % while it cannot be acted on.
    if (m_isDimmed && !graphicsEffect()) {
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(dimmedOpacity);
        setGraphicsEffect(fade);
    } else if (!m_isDimmed && graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
}

// --- OnboardingWindowController -------------------------------------------------------------

class OnboardingWindowController::Window : public QWidget {
public:
    // The owner holds this window through a unique_ptr, so the reference lives as long as the
    // window.
    explicit Window(OnboardingWindowController& owner)
        : m_owner(owner) {}

protected:
    // Closing by any route, the close box or finish, reaches the owner here.
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        m_owner.windowWillClose();
    }
    // Return answers the default button, as in a dialog.
    void keyPressEvent(QKeyEvent* event) override {
        // Key_Enter is the keypad key, so both Return keys count.
        const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // The primary button is visible only while every row is done; otherwise the key goes to
        // the normal handling.
        if (isReturn && m_owner.m_primaryButton->isVisible()) {
            m_owner.m_primaryButton->click();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    OnboardingWindowController& m_owner;
};

// The lambdas in the row specs refer to actions and its Permissions object, so both must outlive
// this controller's rows.
OnboardingWindowController::OnboardingWindowController(PermissionActions& actions, QObject* parent)
    : QObject(parent)
    , m_window(std::make_unique<Window>(*this)) {
    QWidget* window = m_window.get();
    window->setWindowTitle(QStringLiteral("Markora"));
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::CustomizeWindowHint);
    // Fixed at side by side (460 × 460); the layout below is spaced to fit that.
    window->setFixedSize(side, side);

    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 32, 0, 16);
    column->setSpacing(0);

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("onboardingIcon"));
    icon->setFixedSize(64, 64);
    // Drawn for high-density displays too; a label shows it at 64 points.
    icon->setPixmap(AboutPane::iconPixmap(64, std::max<qreal>(2.0, window->devicePixelRatioF())));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    auto* title = new QLabel(QStringLiteral("Grant permissions"));
    title->setFont(sized(window->font(), 18.0, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(6);

    auto* subtitle = new QLabel(QStringLiteral(
        "These permissions let Markora forward drags to the app underneath and capture annotated "
        "screenshots."));
    subtitle->setWordWrap(true);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setFont(sized(window->font(), 10.0));
    setTextColor(subtitle, form::secondaryTextColor(subtitle->palette()));
    subtitle->setContentsMargins(36, 0, 36, 0);
    column->addWidget(subtitle);
    column->addSpacing(28);

    platform::Permissions& permissions = actions.permissions();
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(24, 0, 24, 0);
    rows->setSpacing(0);
    // Always enabled and without a hint, so it never dims; it alone has a not-needed reason query.
    m_rows.push_back(new PermissionRow(
        {int(icons::Symbol::accessibility), QStringLiteral("Accessibility"),
         QStringLiteral("Forward drags to apps underneath when holding Space"),
         [&permissions] { return permissions.hasAccessibility(); }, [] { return true; },
         std::nullopt, [&actions] { actions.openAccessibilitySettings(); },
         [&permissions] { return permissions.accessibilityNotNeededReason(); }}));
    // Enabled only once Accessibility is granted; it gives no not-needed reason, so it can never
    // show "✓ Not needed".
    m_rows.push_back(new PermissionRow(
        {int(icons::Symbol::display), QStringLiteral("Screen Recording"),
         QStringLiteral("Capture the screen behind your annotations to copy or save"),
         [&permissions] { return permissions.hasScreenRecording(); },
         [&permissions] { return permissions.hasAccessibility(); },
         QStringLiteral("Grant Accessibility first"),
         [&actions] { actions.requestScreenRecording(); }}));
    // Separators go only between rows: two rows get one.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (i > 0) {
            auto* separator = new QFrame;
            separator->setFrameShape(QFrame::HLine);
            separator->setFrameShadow(QFrame::Sunken);
            rows->addWidget(separator);
        }
        rows->addWidget(m_rows[i]);
    }
    column->addLayout(rows);
    column->addSpacing(24);

    m_primaryButton = new QPushButton(QStringLiteral("Start Annotating"));
    m_primaryButton->setMinimumWidth(180);
    m_primaryButton->setMinimumHeight(32);
    // Provisional: refresh below sets the default to whether every row is done.
    m_primaryButton->setDefault(true);
    m_primaryButton->setAutoDefault(true);
    connect(m_primaryButton, &QPushButton::clicked, this, [this] { continueTapped(); });
    m_skipButton = new QPushButton(QStringLiteral("Skip for now"));
    m_skipButton->setFlat(true);
    // The flat skip button uses the secondary text colour so it reads as the lesser choice.
    QPalette quiet = m_skipButton->palette();
    quiet.setColor(QPalette::ButtonText, form::secondaryTextColor(quiet));
    m_skipButton->setPalette(quiet);
    connect(m_skipButton, &QPushButton::clicked, this, [this] { skipTapped(); });
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    buttons->addWidget(m_primaryButton, 0, Qt::AlignHCenter);
    buttons->addWidget(m_skipButton, 0, Qt::AlignHCenter);
    column->addLayout(buttons);
    column->addStretch(1);

    // Only configured here; startPolling, through showWindow, starts the timer.
    m_pollTimer.setInterval(pollMilliseconds);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { refresh(); });
    // Must come after the buttons exist, since refresh shows and hides them.
    refresh();
}

QWidget* OnboardingWindowController::window() const {
    return m_window.get();
}

OnboardingWindowController::~OnboardingWindowController() {
    // Stopped before the members go, so no timeout reaches refresh while the rows and window are
    // being torn down.
    m_pollTimer.stop();
}

void OnboardingWindowController::showWindow() {
    // Centres on the primary screen's area without docks and panels; with no primary screen the
    // window keeps its position.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), m_window->size());
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    startPolling();
}

void OnboardingWindowController::startPolling() {
    m_pollTimer.start();
}

// Every row is refreshed on every pass; with no rows allGranted stays true and the primary button
// shows.
void OnboardingWindowController::refresh() {
    bool allGranted = true;
    for (PermissionRow* row : m_rows) {
        row->refresh();
        allGranted = allGranted && row->isGranted();
    }
    m_primaryButton->setVisible(allGranted);
    m_skipButton->setVisible(!allGranted);
    // Return answers "Start Annotating" only while it is shown.
    m_primaryButton->setDefault(allGranted);
    // Focus is only moved onto a visible window, so the constructor's refresh leaves focus alone.
    if (allGranted && m_window->isVisible())
        m_primaryButton->setFocus();
}

// Both buttons end the same way; onComplete cannot tell which one was used.
void OnboardingWindowController::continueTapped() {
    finish();
}

void OnboardingWindowController::skipTapped() {
    finish();
}

// Order: stop polling, run the callback, then close; the close runs windowWillClose, which finds
// onComplete already empty.
void OnboardingWindowController::finish() {
    m_pollTimer.stop();
    if (auto complete = std::exchange(onComplete, nullptr))
        complete();
    m_window->close();
}

// Reached when the close box is used, without a button: stops polling and runs onComplete if it
// has not run yet.
void OnboardingWindowController::windowWillClose() {
    m_pollTimer.stop();
    if (auto complete = std::exchange(onComplete, nullptr))
        complete();
}

} // namespace markora
