#pragma once

#include "platform/GlobalHotKey.h"
#include "shortcut/DesktopShortcutAdvice.h"
#include "shortcut/ShortcutRecorderTarget.h"
#include "shortcut/ShortcutStorage.h"

#include <QObject>

#include <functional>

namespace markora {

class Preferences;

// The "toggleAnnotating" shortcut: what is stored for it, and the system-wide key that
// serves it. A recorded or cleared shortcut takes effect at once.
class GlobalShortcut : public QObject, public ShortcutRecorderTarget {
    Q_OBJECT
public:
    GlobalShortcut(Preferences& preferences, platform::GlobalHotKey& hotKey,
                   QObject* parent = nullptr);

    // Starts listening; `onKeyUp` runs on every release of the combination in force.
    void registerKeyUpHandler(std::function<void()> onKeyUp);

    StoredShortcut stored() const;
    std::optional<KeyCombination> effectiveKeys() const;
    // Records (or clears) the shortcut as the recorder control does.
    void store(const StoredShortcut& shortcut);
    // Stores the shortcut only when its combination can be put in force; otherwise the
    // previous one stays stored and in force.
    Outcome record(const StoredShortcut& shortcut);

    // ShortcutRecorderTarget
    std::optional<QKeyCombination> currentShortcut() const override;
    Outcome recordShortcut(std::optional<QKeyCombination> keys) override;
    void setRecording(bool recording) override;
    QString desktopBindingAdvice() const override;

    // The desktop the advice is spelled for; by default this session's, and this program
    // as the command.
    void setDesktop(DesktopKind desktop, const QString& toggleCommand);

    // Told once per combination that another client already holds.
    std::function<void(const QString& message)> onConflict;
    // Told once per installation (remembered in the preferences) when the desktop has to
    // bind the shortcut itself: how to do it.
    std::function<void(const QString& advice)> onDesktopBindingNeeded;

    static std::optional<platform::GlobalHotKey::Keys> hotKeyFor(const KeyCombination& keys);

private:
    void apply();
    void adviseOnce();

    Preferences& m_preferences;
    platform::GlobalHotKey& m_hotKey;
    std::function<void()> m_onKeyUp;
    bool m_isRecording = false;
    std::optional<KeyCombination> m_reportedConflict;
    std::optional<DesktopKind> m_desktop;
    QString m_toggleCommand;
};

} // namespace markora
