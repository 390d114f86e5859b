/*
 * Puts a pencil icon in the system tray with a menu whose first item toggles the annotating
 * switch. That item's title is read again from the switch whenever the switch reports a change or
 * a tool-change notification arrives, and once at construction. Settings, whiteboard and quit go
 * out through callbacks; quit falls back to ending the application when no callback is set.
 */
#include "tray/StatusBarController.h"

#include "shared/NotificationNames.h"
#include "update/Updater.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>

#include <utility>

namespace markora {

StatusBarController::StatusBarController(AnnotatingSwitch& annotating, NotificationCenter& center,
                                         Updater& updater, QObject* parent)
    : QObject(parent)
    , m_switch(annotating)
    , m_menu(std::make_unique<QMenu>()) {
    // The callback captures `this`, so the destructor clears it.
    m_switch.onSwitched = [this] { refreshMenuTitle(); };
    buildMenu(updater);
    // The tray icon is parented to this controller. The menu has no Qt parent and lives in
    // `m_menu`.
    m_tray = new QSystemTrayIcon(makeIcon(), this);
    m_tray->setToolTip(QStringLiteral("Markora"));
    m_tray->setContextMenu(m_menu.get());
    // A left click opens the same menu, as a menu-bar item would.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // Trigger is the plain click; the context menu already covers the other click.
        if (r == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    m_tray->show();
    m_toolObserver = ScopedObserver(center, notifications::toolDidChange, nullptr,
                                    [this](const Notification&) { refreshMenuTitle(); });
    // Sets the first item's title now instead of waiting for the first change.
    refreshMenuTitle();
}

StatusBarController::~StatusBarController() {
    // Stops the switch from calling into a destroyed controller.
    m_switch.onSwitched = nullptr;
}

bool StatusBarController::isTrayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void StatusBarController::buildMenu(Updater& updater) {
    // This title is replaced at once by `refreshMenuTitle` at the end of the constructor.
    m_toggleAction =
        m_menu->addAction(QStringLiteral("Start Annotating"), this, [this] { m_switch.toggle(); });
    m_menu->addAction(QStringLiteral("New Whiteboard"), this, [this] {
        if (onOpenWhiteboard)
            onOpenWhiteboard();
    });
    m_menu->addSeparator();
    auto* settings = m_settingsAction =
        m_menu->addAction(QStringLiteral("Settings…"), this, [this] {
            if (onOpenSettings)
                onOpenSettings();
        });
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // There is no menu bar: the application menu's keys work from any of our windows.
    settings->setShortcutContext(Qt::ApplicationShortcut);
    m_menu->addAction(QStringLiteral("Check for Updates…"), this,
                      [&updater] { updater.checkForUpdates(); });
    m_menu->addSeparator();
    auto* quit = m_quitAction = m_menu->addAction(QStringLiteral("Quit Markora"), this, [this] {
        // An owner's `onQuit` takes over quitting completely; only without one does the
        // application quit directly.
        if (onQuit)
            onQuit();
        else
            QApplication::quit();
    });
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
}

QList<QAction*> StatusBarController::applicationActions() const {
    return {m_settingsAction, m_quitAction};
}

void StatusBarController::refreshMenuTitle() {
    // `onSwitched` is installed before `buildMenu` creates the action, so the check covers a
    // switch in between.
    if (m_toggleAction)
        m_toggleAction->setText(m_switch.menuTitle());
}

QIcon StatusBarController::makeIcon() {
    QIcon icon;
    // Drawn in a 22-unit design space and scaled, so 16 px uses a factor of 16/22 ≈ 0.73 and 44 px
    // uses 2.
    for (const int size : {16, 22, 32, 44}) {
        QPixmap pixmap(size, size);
        // A size whose pixmap cannot be made is skipped. If every size fails, the icon stays null
        // and the lettering below is used.
        if (pixmap.isNull())
            continue;
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 22.0, size / 22.0);
        // A pencil leaning to the lower left: body, ferrule line and tip.
        painter.translate(11, 11);
        painter.rotate(-45);
        QPainterPath body;
        body.moveTo(-8, -2.5);
        body.lineTo(5, -2.5);
        body.lineTo(9, 0);
        body.lineTo(5, 2.5);
        body.lineTo(-8, 2.5);
        body.closeSubpath();
        // White on a dark outline: the tray's background may be light or dark, and the
        // palette a tray host reports says nothing reliable about it.
        const QColor outline(0, 0, 0, 210);
        // Dark outline first at 3.4, then white at 1.6 on top, leaving 0.9 units of outline on
        // each side.
        for (const auto& [colour, width] : {std::pair{outline, 3.4}, std::pair{QColor(Qt::white), 1.6}}) {
            painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(body);
            painter.drawLine(QPointF(-5, -2.5), QPointF(-5, 2.5));
            painter.setBrush(colour);
            painter.drawEllipse(QPointF(8.2, 0), 0.9, 0.9);
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    if (!icon.isNull())
        return icon;
    // Fallback: white "MK" on a dark square, used only when no pencil pixmap was added.
    QPixmap lettering(32, 32);
    lettering.fill(Qt::transparent);
    QPainter painter(&lettering);
    painter.fillRect(lettering.rect(), QColor(0, 0, 0, 210));
    painter.setPen(Qt::white);
    painter.drawText(lettering.rect(), Qt::AlignCenter, QStringLiteral("MK"));
    painter.end();
    return QIcon(lettering);
}

} // namespace markora
