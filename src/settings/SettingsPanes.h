#pragma once

#include "permissions/PermissionState.h"

#include "shared/Icons.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QLabel;

namespace markora {

class PermissionActions;
class Preferences;
class LoginItem;
class ShortcutRecorder;
class ShortcutRecorderTarget;

namespace form {
class ToggleSwitch;
}

// One switch of the General pane and what it is bound to.
struct SwitchBinding {
    QString title;
    QString description;
    std::function<bool()> value;
    std::function<void(bool)> setValue;
};

// The General pane's switches, bound to the user's preferences.
std::vector<SwitchBinding> generalSwitches(Preferences& preferences);
// "Start Markora at login", bound to the autostart entry of this copy.
SwitchBinding loginItemSwitch(std::shared_ptr<LoginItem> item);

// Switches bound both ways: a flip is written at once, and a change made elsewhere shows at
// once (whoever owns a binding's value calls `refresh`, e.g. on a preference change).
class GeneralPane : public QWidget {
    Q_OBJECT
public:
    explicit GeneralPane(std::vector<SwitchBinding> switches, QWidget* parent = nullptr);
    void refresh();
    std::vector<form::ToggleSwitch*> switches() const { return m_switchViews; }

private:
    std::vector<SwitchBinding> m_bindings;
    std::vector<form::ToggleSwitch*> m_switchViews;
};

// The rows of the Shortcuts pane's reference list.
struct ShortcutRow {
    icons::Symbol symbol;
    QString label;
    QString keys;
};
struct ShortcutGroup {
    QString title;
    std::vector<ShortcutRow> rows;
};
const std::vector<ShortcutGroup>& shortcutReference();

// The global shortcut's recorder pinned on top, the fixed overlay keys scrolling below.
class ShortcutsPane : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutsPane(ShortcutRecorderTarget& target, QWidget* parent = nullptr);
    // None where the desktop binds the shortcut itself; the advice shows instead.
    ShortcutRecorder* recorder() const { return m_recorder; }
    QLabel* bindingAdvice() const { return m_bindingAdvice; }

private:
    ShortcutRecorder* m_recorder = nullptr;
    QLabel* m_bindingAdvice = nullptr;
};

// A status dot and "Granted", "Not granted" or "Not needed".
class StatusPill : public QWidget {
    Q_OBJECT
public:
    explicit StatusPill(QWidget* parent = nullptr);
    void setGranted(bool granted);
    void setState(PermissionState state);
    bool isGranted() const { return m_granted; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_granted = false;
    QLabel* m_label;
};

// The two permissions' state, polled once a second while the pane is shown, with buttons
// to grant them. A Screen Recording grant seen while the pane is shown offers a restart,
// once per pane.
class PermissionsPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int pollMilliseconds = 1000;
    static constexpr int restartAlertDelayMilliseconds = 1500;

    PermissionsPane(PermissionActions& actions, std::function<void()> restart,
                    QWidget* parent = nullptr);
    ~PermissionsPane() override;

    void refresh();
    bool hasScreenRecording() const { return m_hasScreenRecording; }
    bool hasAccessibility() const { return m_hasAccessibility; }
    bool promptedRestart() const { return m_promptedRestart; }
    bool isPolling() const { return m_poll.isActive(); }
    StatusPill* accessibilityPill() const { return m_accessibilityPill; }
    StatusPill* screenRecordingPill() const { return m_screenRecordingPill; }
    QAbstractButton* accessibilityButton() const { return m_accessibilityButton; }
    QAbstractButton* screenRecordingButton() const { return m_screenRecordingButton; }
    // The restart alert while it is open.
    QMessageBox* restartAlert() const { return m_alert; }

    static QString restartAlertText();
    static QString restartAlertInformativeText();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showRestartAlert();

    PermissionActions& m_actions;
    std::function<void()> m_restart;
    bool m_hasScreenRecording = false;
    bool m_hasAccessibility = false;
    bool m_promptedRestart = false;
    QTimer m_poll;
    StatusPill* m_accessibilityPill = nullptr;
    StatusPill* m_screenRecordingPill = nullptr;
    QAbstractButton* m_accessibilityButton = nullptr;
    QAbstractButton* m_screenRecordingButton = nullptr;
    QPointer<QMessageBox> m_alert;
};

// Name, version, icon, oldest supported system and website.
class AboutPane : public QWidget {
    Q_OBJECT
public:
    // `updatesNote`: why this copy does not update itself, shown when not empty.
    explicit AboutPane(const QString& updatesNote = {}, QWidget* parent = nullptr);
    // The application icon at `size`, or the fallback tile when there is none.
    static QPixmap iconPixmap(int size, qreal devicePixelRatio, bool useFallback = false);
};

} // namespace markora
