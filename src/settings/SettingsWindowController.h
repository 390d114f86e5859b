#pragma once

#include "desktop/LoginItem.h"

#include "settings/SettingsSection.h"

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QSplitter;

namespace markora {

class PermissionActions;
class Preferences;
class ShortcutRecorderTarget;

// The sidebar's icon of a section: a 22 × 22 rounded tile shaded from the section's tint,
// with the white symbol on it.
QPixmap sidebarIcon(SettingsSection section, qreal devicePixelRatio);

// What the settings window works with.
struct SettingsContext {
    Preferences& preferences;
    ShortcutRecorderTarget& shortcut;
    PermissionActions& permissions;
    std::function<void()> restart;
    // The autostart entry "Start Markora at login" switches; this copy's unless a test
    // points it elsewhere.
    std::shared_ptr<LoginItem> loginItem = std::make_shared<LoginItem>(LoginItem::forThisCopy());
    // Why this copy does not install its updates itself, for the About pane; empty when it
    // does.
    QString updatesNote = {};
};

// The sidebar of sections and the pane of the selected one. A pane is built when its
// section is selected and dropped when another is, so a pane's state (the permission poll)
// lives only while it is shown.
class SettingsRootView : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarMinimumWidth = 215;
    static constexpr int sidebarMaximumWidth = 220;
    static constexpr int detailMinimumWidth = 500;

    explicit SettingsRootView(SettingsContext context, QWidget* parent = nullptr);

    SettingsSection selection() const { return m_selection; }
    void select(SettingsSection section);
    QWidget* pane() const { return m_pane; }
    QListWidget* sidebar() const { return m_sidebar; }
    QSplitter* splitter() const { return m_splitter; }

private:
    void buildPane();

    SettingsContext m_context;
    SettingsSection m_selection = SettingsSection::general;
    QSplitter* m_splitter = nullptr;
    QListWidget* m_sidebar = nullptr;
    QWidget* m_detail = nullptr;
    QLabel* m_title = nullptr;
    QPointer<QWidget> m_pane;
};

// The settings window: built once, hidden when closed, its frame kept across launches.
class SettingsWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int initialWidth = 715;
    static constexpr int initialHeight = 480;
    static inline const QString frameKey = QStringLiteral("MarkoraSettingsWindow");

    explicit SettingsWindowController(SettingsContext context, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    QWidget* window() const;
    SettingsRootView* rootView() const { return m_root; }
    // Shows the window in front with the keyboard; centred the first time unless a saved
    // frame was restored.
    void showWindow();

private:
    class Window;
    void saveFrame();

    Preferences& m_preferences;
    std::unique_ptr<Window> m_window;
    SettingsRootView* m_root = nullptr;
    QTimer m_saveFrame;
    bool m_hasFrame = false;
};

} // namespace markora
