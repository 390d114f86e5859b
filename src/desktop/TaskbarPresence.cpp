/*
 * Applies the task bar preference to the windows it manages. `m_shown` holds the last value
 * applied. `manage` registers a window and applies the value at once if the window is already
 * showing, the event filter applies it again after each Show, and a change to the preference
 * applies the new value to every shown window. Windows are held through QPointer, so windows
 * destroyed since then are skipped.
 */
#include "desktop/TaskbarPresence.h"

#include "platform/TaskbarEntry.h"
#include "shared/Preferences.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace markora {

TaskbarPresence::TaskbarPresence(Preferences& preferences,
                                 std::unique_ptr<platform::TaskbarEntry> entry, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_entry(std::move(entry))
    , m_shown(preferences.showInDock()) {
    // Comparing with `m_shown` makes a write of the unchanged value do nothing, so windows are not
    // raised for nothing.
    connect(&m_preferences, &Preferences::valueChanged, this, [this](const QString& key) {
        if (key != QString(prefkeys::showInDock))
            return;
        const bool shown = m_preferences.showInDock();
        if (shown != m_shown)
            applyDockVisibility(shown);
    });
}

TaskbarPresence::~TaskbarPresence() {
    // Only windows that still exist can have the filter removed.
    for (const auto& window : m_windows) {
        if (window)
            window->removeEventFilter(this);
    }
}

void TaskbarPresence::manage(QWidget* window) {
    if (!window)
        return;
    window->installEventFilter(this);
    m_windows.emplace_back(window);
    if (window->isVisible() && window->windowHandle())
        m_entry->setShownInTaskbar(*window->windowHandle(), m_shown);
}

bool TaskbarPresence::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        // After the window is mapped: mapping resets its state.
        QPointer<QWidget> window(qobject_cast<QWidget*>(watched));
        // A zero timer runs once the show has been handled, and `this` as context stops it from
        // running after this object is gone.
        QTimer::singleShot(0, this, [this, window] {
            if (window && window->isVisible() && window->windowHandle())
                m_entry->setShownInTaskbar(*window->windowHandle(), m_shown);
        });
    }
    // The base result is passed on, so the Show event is never consumed here.
    return QObject::eventFilter(watched, event);
}

void TaskbarPresence::applyDockVisibility(bool showInDock) {
    m_shown = showInDock;
    // The window with the keyboard is read before the loop and need not be a managed window; when
    // no window is active and no managed one is shown, nothing is raised.
    QWidget* key = QApplication::activeWindow();
    QWidget* firstShown = nullptr;
    for (const auto& window : m_windows) {
        if (!window || !window->isVisible() || !window->windowHandle())
            continue;
        if (!firstShown)
            firstShown = window;
        m_entry->setShownInTaskbar(*window->windowHandle(), showInDock);
    }
    QWidget* target = key ? key : firstShown;
    if (!target)
        return;
    target->raise();
    target->activateWindow();
}

} // namespace markora
