#pragma once

#include "shared/HeldKeys.h"

#include <QObject>

#include <functional>
#include <optional>

class QKeyEvent;

namespace markora {

class NotificationCenter;

namespace platform {
class GlobalKeyMonitor;
struct GlobalKeyEvent;
} // namespace platform

// The four Space monitors: a plain first press of Space, seen by one of our windows (local)
// or on its way to another application (global), reports the space bar held; its release
// reports it up. Keys are only watched, never taken.
class SpaceKeyMonitors : public QObject {
public:
    SpaceKeyMonitors(platform::GlobalKeyMonitor& keyMonitor, NotificationCenter& center,
                     std::function<bool()> spacebarPanEnabled, std::function<bool()> spaceHeld);
    ~SpaceKeyMonitors() override;

    void install();
    void remove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onGlobalKey(const platform::GlobalKeyEvent& key);
    void onLocalKey(const QKeyEvent& key, bool isPress);
    void postSpaceHeld(bool held, std::optional<bool> synth);

    platform::GlobalKeyMonitor& m_keyMonitor;
    NotificationCenter& m_center;
    std::function<bool()> m_spacebarPanEnabled;
    std::function<bool()> m_spaceHeld;
    bool m_localInstalled = false;
    HeldKeys m_heldLocally;
};

} // namespace markora
