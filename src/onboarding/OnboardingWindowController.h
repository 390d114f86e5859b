#pragma once

#include "permissions/PermissionState.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace markora {

class PermissionActions;

// One permission of the onboarding list: symbol, name, description and either a "Grant"
// button or a "✓ Granted" mark. A row that may not be acted on yet is dimmed and shows its
// hint instead of the description.
class PermissionRow : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal dimmedOpacity = 0.55;

    struct Spec {
        int symbol; // an icons::Symbol
        QString name;
        QString description;
        std::function<bool()> isGrantedQuery;
        std::function<bool()> isEnabledQuery;
        std::optional<QString> disabledHint;
        std::function<void()> onGrantAction;
        // Why the desktop has nothing to grant; empty (or unset) where it has.
        std::function<QString()> notNeededReasonQuery = nullptr;
    };

    explicit PermissionRow(Spec spec, QWidget* parent = nullptr);

    void refresh();
    // Granted, or not needed on this desktop: nothing left to do.
    bool isGranted() const { return m_isGranted; }
    PermissionState state() const { return m_state; }
    bool isDimmed() const { return m_isDimmed; }
    QString descriptionText() const;
    QPushButton* grantButton() const { return m_grantButton; }
    QLabel* grantedPill() const { return m_grantedPill; }
    QString name() const { return m_spec.name; }

private:
    Spec m_spec;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_descLabel = nullptr;
    QPushButton* m_grantButton = nullptr;
    QLabel* m_grantedPill = nullptr;
    bool m_isGranted = false;
    PermissionState m_state = PermissionState::missing;
    bool m_isDimmed = false;
};

// The window that walks the user through the two permissions at launch. It ends, calling
// `onComplete` exactly once, through "Start Annotating", "Skip for now" or its close button.
class OnboardingWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int side = 460;
    static constexpr int pollMilliseconds = 1000;

    explicit OnboardingWindowController(PermissionActions& actions, QObject* parent = nullptr);
    ~OnboardingWindowController() override;

    std::function<void()> onComplete;

    QWidget* window() const;
    // Shows the window in front with the keyboard and starts polling.
    void showWindow();
    void startPolling();
    void refresh();
    bool isPolling() const { return m_pollTimer.isActive(); }

    const std::vector<PermissionRow*>& permissionRows() const { return m_rows; }
    QPushButton* primaryButton() const { return m_primaryButton; }
    QPushButton* skipButton() const { return m_skipButton; }

    void continueTapped();
    void skipTapped();

private:
    class Window;
    void finish();
    void windowWillClose();

    std::unique_ptr<Window> m_window;
    QTimer m_pollTimer;
    std::vector<PermissionRow*> m_rows;
    QPushButton* m_primaryButton = nullptr;
    QPushButton* m_skipButton = nullptr;
};

} // namespace markora
