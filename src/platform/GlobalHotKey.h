#pragma once

#include <QObject>

#include <memory>
#include <optional>

class QDBusConnection;

namespace markora::platform {

// One system-wide key combination that reports its release, whichever window has the
// keyboard.
class GlobalHotKey : public QObject {
    Q_OBJECT
public:
    struct Keys {
        quint32 keysym = 0;
        bool control = false;
        bool shift = false;
        bool alt = false;
        bool super = false;
        bool operator==(const Keys&) const = default;
    };

    enum class GrabResult {
        grabbed,
        cleared,             // no keys: nothing is listened to
        heldByAnotherClient, // the combination belongs to someone else
        unknownKey,          // the keyboard has no such key
        unavailable,         // no X display to listen on
    };

    using QObject::QObject;

    // Replaces the combination listened to; takes effect at once.
    virtual GrabResult setKeys(std::optional<Keys> keys) = 0;

    // No client can listen for keys here: the user binds `markora --toggle` in the
    // desktop's own settings instead. May turn true once the desktop has answered, or
    // refused the shortcut.
    virtual bool needsDesktopBinding() const { return false; }

    // Where the desktop owns the binding, the keys it reports for the shortcut in its own
    // words ("Ctrl+Shift+A"): what the user set there may differ from what Markora asked
    // for. Empty where Markora listens itself, until the desktop has said, or when it
    // assigned no keys.
    virtual QString desktopTrigger() const { return {}; }

signals:
    // The combination was pressed and has now been released.
    void released();
    // `needsDesktopBinding` changed.
    void desktopBindingNeedChanged();
    // `desktopTrigger` changed.
    void desktopTriggerChanged();
};

// A passive key grab on the X server, or one that grabs nothing without an X connection.
std::unique_ptr<GlobalHotKey> createX11GlobalHotKey();
// Wayland: the desktop's GlobalShortcuts portal where it offers one; otherwise the desktop
// has to bind the command itself.
std::unique_ptr<GlobalHotKey> createPortalGlobalHotKey();
// The same on a bus of the caller's choosing (tests).
std::unique_ptr<GlobalHotKey> createPortalGlobalHotKey(const QDBusConnection& bus);
// The keys in the portal's trigger notation ("CTRL+SHIFT+a"); empty for a key without a
// plain name there, for which the desktop asks the user.
QString portalTrigger(const GlobalHotKey::Keys& keys);

} // namespace markora::platform
