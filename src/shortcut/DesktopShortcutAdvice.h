#pragma once

#include "shortcut/ShortcutStorage.h"

#include <QString>

#include <optional>

namespace markora {

// Desktops whose configuration syntax for binding a key to a command we can spell out.
enum class DesktopKind { sway, hyprland, other };

// From XDG_CURRENT_DESKTOP and the compositors' own IPC variables (SWAYSOCK,
// HYPRLAND_INSTANCE_SIGNATURE).
DesktopKind desktopKindOf(const QString& currentDesktop, bool swaySocket, bool hyprlandSignature);
DesktopKind desktopKindOfThisSession();

// How to run the toggle from a key binding: the bare name where the program found on PATH
// is this one, else this executable's path, quoted for a shell where needed.
QString toggleCommand(const QString& thisExecutable, const QString& foundOnPath);
QString toggleCommandOfThisProcess();

// What the user does so that `keys` switch annotating where no application can listen for
// a global shortcut; `keys` none when the user has cleared the shortcut.
QString desktopShortcutAdvice(DesktopKind desktop, const std::optional<KeyCombination>& keys,
                              const QString& command);

} // namespace markora
