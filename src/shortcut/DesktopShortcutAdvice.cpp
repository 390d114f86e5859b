/*
 * Builds a short message telling the user how to bind a global shortcut that runs this program
 * with --toggle. The session is classified as sway, Hyprland or other from environment variables,
 * the command uses the bare name only when it is on PATH, and the key combination is written in
 * the chosen desktop's binding syntax. Key names come from looking up the combination's carbon key
 * code as a Qt key, rendered as portable text.
 */
#include "shortcut/DesktopShortcutAdvice.h"

#include "shared/ThisCopy.h"
#include "shortcut/KeyCodeTable.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QRegularExpression>
#include <QStandardPaths>

namespace markora {
namespace {

QString keyName(const KeyCombination& keys) {
    const auto entry = keyForCarbonCode(keys.carbonKeyCode);
    // An unknown key code gives an empty name, so the key part of the result is empty.
    if (!entry)
        return {};
    return QKeySequence(QKeyCombination(Qt::NoModifier, Qt::Key(entry->qtKey)))
        .toString(QKeySequence::PortableText);
}

// sway: "Ctrl+Shift+a". Its key names are xkb keysym names, looked up ignoring case, but
// a capital letter names the shifted keysym first: letters go lower case.
QString swayKeys(const KeyCombination& keys) {
    QStringList parts;
    // Modifiers always appear in this order whatever was pressed: commandKey as Ctrl, optionKey as
    // Mod1, shiftKey as Shift, controlKey as Mod4.
    if (keys.carbonModifiers & carbon::commandKey)
        parts << QStringLiteral("Ctrl");
    if (keys.carbonModifiers & carbon::optionKey)
        parts << QStringLiteral("Mod1");
    if (keys.carbonModifiers & carbon::shiftKey)
        parts << QStringLiteral("Shift");
    if (keys.carbonModifiers & carbon::controlKey)
        parts << QStringLiteral("Mod4");
    const QString key = keyName(keys);
    // Single letters go lower case, longer names stay as they are: commandKey and shiftKey with A
    // give "Ctrl+Shift+a", with F5 give "Ctrl+Shift+F5".
    parts << (key.size() == 1 ? key.toLower() : key);
    return parts.join(QLatin1Char('+'));
}

// Hyprland: "CTRL SHIFT, A".
QString hyprlandKeys(const KeyCombination& keys) {
    QStringList modifiers;
    if (keys.carbonModifiers & carbon::commandKey)
        modifiers << QStringLiteral("CTRL");
    if (keys.carbonModifiers & carbon::optionKey)
        modifiers << QStringLiteral("ALT");
    if (keys.carbonModifiers & carbon::shiftKey)
        modifiers << QStringLiteral("SHIFT");
    if (keys.carbonModifiers & carbon::controlKey)
        modifiers << QStringLiteral("SUPER");
    // With no modifiers the result starts with the separator: A alone gives ", A".
    return modifiers.join(QLatin1Char(' ')) + QStringLiteral(", ") + keyName(keys);
}

QString shellQuoted(const QString& text) {
    // Text of only these characters is passed through; anything else is put in single quotes with
    // each ' written as '\'' (close, escaped quote, reopen), so a path with a space becomes one
    // shell word.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    if (plain.match(text).hasMatch())
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

DesktopKind desktopKindOf(const QString& currentDesktop, bool swaySocket, bool hyprlandSignature) {
    // XDG_CURRENT_DESKTOP is a colon list, lower-cased here: "sway:wlroots" gives sway. Hyprland
    // is checked first, so a list naming both gives hyprland; the socket and signature variables
    // decide only when the list is empty.
    const QStringList names = currentDesktop.toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (names.contains(QLatin1String("hyprland")) || (names.isEmpty() && hyprlandSignature))
        return DesktopKind::hyprland;
    if (names.contains(QLatin1String("sway")) || (names.isEmpty() && swaySocket))
        return DesktopKind::sway;
    return DesktopKind::other;
}

DesktopKind desktopKindOfThisSession() {
    return desktopKindOf(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                         qEnvironmentVariableIsSet("SWAYSOCK"),
                         qEnvironmentVariableIsSet("HYPRLAND_INSTANCE_SIGNATURE"));
}

QString toggleCommand(const QString& thisExecutable, const QString& foundOnPath) {
    // Canonical paths make a symlink on PATH count as this file; a path that does not exist gives
    // an empty string and so is never on PATH.
    const QString here = QFileInfo(thisExecutable).canonicalFilePath();
    const bool onPath = !here.isEmpty() && !foundOnPath.isEmpty() &&
                        QFileInfo(foundOnPath).canonicalFilePath() == here;
    // Otherwise the full path is written, quoted for the shell if needed.
    return (onPath ? QStringLiteral("markora") : shellQuoted(thisExecutable)) +
           QStringLiteral(" --toggle");
}

QString toggleCommandOfThisProcess() {
    // The file the user keeps: an AppImage's executable lies in a mount that ends with it.
    return toggleCommand(thisCopyPath(), QStandardPaths::findExecutable(QStringLiteral("markora")));
}

QString desktopShortcutAdvice(DesktopKind desktop, const std::optional<KeyCombination>& keys,
                              const QString& command) {
    // Short enough for a message bubble: the desktop's settings hold the shortcut.
    switch (desktop) {
    case DesktopKind::sway:
        return QStringLiteral("For a global shortcut, add to your sway configuration and "
                              "reload it:\nbindsym %1 exec %2")
            .arg(keys ? swayKeys(*keys) : QStringLiteral("<keys>"), command);
    case DesktopKind::hyprland:
        return QStringLiteral("For a global shortcut, add to your Hyprland configuration:\n"
                              "bind = %1, exec, %2")
            .arg(keys ? hyprlandKeys(*keys) : QStringLiteral("<modifiers>, <key>"), command);
    case DesktopKind::other:
        break;
    }
    // Reached for other desktops; without keys the text says "a key".
    return QStringLiteral("For a global shortcut, bind %1 to this command in your desktop's "
                          "keyboard settings:\n%2")
        .arg(keys ? describe(*keys) : QStringLiteral("a key"), command);
}

} // namespace markora
