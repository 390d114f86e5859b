#pragma once

#include <QObject>

#include <memory>
#include <optional>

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

signals:
    // The combination was pressed and has now been released.
    void released();
};

// The implementation for the running display, or one that grabs nothing.
std::unique_ptr<GlobalHotKey> createGlobalHotKey();

} // namespace markora::platform
