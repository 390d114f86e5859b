#pragma once

#include "annotating/AnnotatingSwitch.h"
#include "shared/NotificationCenter.h"

#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace markora {

class Updater;

// The tray item: a pencil with a small menu to start and stop annotating, open the
// whiteboard and the settings, check for updates and quit. Its first item's title always
// follows the overlay's state and the current tool.
class StatusBarController : public QObject {
    Q_OBJECT
public:
    // Its first item switches `annotating`, whose title it follows from then on.
    StatusBarController(AnnotatingSwitch& annotating, NotificationCenter& center, Updater& updater,
                        QObject* parent = nullptr);
    ~StatusBarController() override;

    void refreshMenuTitle();

    std::function<void()> onOpenSettings;
    std::function<void()> onOpenWhiteboard;
    std::function<void()> onQuit;

    QMenu* menu() const { return m_menu.get(); }
    // "Settings…" and "Quit Markora", whose keys work from any of our windows that carries
    // them.
    QList<QAction*> applicationActions() const;
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    // Whether the desktop shows tray items at all.
    bool isTrayAvailable() const;

    // The pencil, or "MK" lettering when no pencil can be drawn.
    static QIcon makeIcon();

private:
    void buildMenu(Updater& updater);

    AnnotatingSwitch& m_switch;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_tray = nullptr;
    QAction* m_toggleAction = nullptr;
    QAction* m_settingsAction = nullptr;
    QAction* m_quitAction = nullptr;
    ScopedObserver m_toolObserver;
};

} // namespace markora
