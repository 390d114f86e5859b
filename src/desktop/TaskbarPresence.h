#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace markora {

class Preferences;

namespace platform {
class TaskbarEntry;
}

// Keeps Markora's ordinary windows (settings, whiteboard) in or out of the task bar as the
// "Show in the task bar" preference says: applied whenever such a window is shown and
// whenever the preference changes, here or elsewhere.
class TaskbarPresence : public QObject {
    Q_OBJECT
public:
    TaskbarPresence(Preferences& preferences, std::unique_ptr<platform::TaskbarEntry> entry,
                    QObject* parent = nullptr);
    ~TaskbarPresence() override;

    void manage(QWidget* window);
    // Puts every shown window in or out of the task bar, then gives the window that had the
    // keyboard (or else the first shown one) the keyboard again and raises it.
    void applyDockVisibility(bool showInDock);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Preferences& m_preferences;
    std::unique_ptr<platform::TaskbarEntry> m_entry;
    std::vector<QPointer<QWidget>> m_windows;
    bool m_shown;
};

} // namespace markora
