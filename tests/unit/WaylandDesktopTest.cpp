/*
 * Tests the desktop-facing helpers. permissionState turns a grant flag and an optional not-needed
 * reason into one PermissionState. onboardingIsDue decides from a marker flag and two such states.
 * Wayland permissions report accessibility as not needed, with a reason. The desktop is recognised
 * from its variables, shortcut advice is spelled in each desktop's syntax, the toggle command is
 * quoted for a shell, and key combinations become portal trigger strings.
 */
#include "permissions/PermissionState.h"
#include "platform/GlobalHotKey.h"
#include "platform/Permissions.h"
#include "shortcut/DesktopShortcutAdvice.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace markora;

TEST(PermissionState, ADesktopWithoutThePermissionNeitherAsksForItNorCountsItMissing) {
    const QString reason = QStringLiteral("input regions route the presses");
    struct Case {
        bool granted;
        QString notNeededReason;
        PermissionState state;
    };
    // A non-empty reason wins over the grant flag: both a grant and a missing grant give
    // notNeeded.
    for (const Case& c : {Case{true, {}, PermissionState::granted},
                          Case{false, {}, PermissionState::missing},
                          Case{false, reason, PermissionState::notNeeded},
                          Case{true, reason, PermissionState::notNeeded}})
        EXPECT_EQ(permissionState(c.granted, c.notNeededReason), c.state)
            << c.granted << " " << c.notNeededReason.toStdString();

    using S = PermissionState;
    struct Launch {
        bool marker;
        S accessibility;
        S screenRecording;
        bool onboarding;
    };
    // In these cases onboarding is due when either state is missing or the marker is set, and
    // notNeeded counts like granted.
    for (const Launch& l : {Launch{false, S::granted, S::granted, false},
                            Launch{false, S::notNeeded, S::granted, false},
                            Launch{false, S::notNeeded, S::notNeeded, false},
                            Launch{false, S::missing, S::granted, true},
                            Launch{false, S::notNeeded, S::missing, true},
                            Launch{true, S::notNeeded, S::granted, true}})
        EXPECT_EQ(onboardingIsDue(l.marker, l.accessibility, l.screenRecording), l.onboarding)
            << l.marker << int(l.accessibility) << int(l.screenRecording);
}

TEST(WaylandPermissions, PassingInputThroughNeedsNoGrantAndSaysWhy) {
    const auto permissions = platform::createWaylandPermissions();
    const QString reason = permissions->accessibilityNotNeededReason();
    EXPECT_TRUE(reason.contains(QStringLiteral("Wayland"))) << reason.toStdString();
    EXPECT_EQ(permissionState(permissions->hasAccessibility(), reason), PermissionState::notNeeded);
    // Empty advice, since with nothing to grant there is nothing to tell the user to do.
    EXPECT_TRUE(permissions->accessibilityAdvice().isEmpty());
}

TEST(DesktopShortcutAdvice, KnowsTheDesktopFromItsVariables) {
    struct Case {
        const char* currentDesktop;
        bool swaySocket;
        bool hyprland;
        DesktopKind kind;
    };
    // A set current-desktop value decides over the socket and Hyprland flags, so KDE with a
    // SWAYSOCK stays other. The flags decide only when that value is empty.
    for (const Case& c : {Case{"sway", false, false, DesktopKind::sway},
                          Case{"", true, false, DesktopKind::sway},
                          Case{"Hyprland", false, false, DesktopKind::hyprland},
                          Case{"", false, true, DesktopKind::hyprland},
                          Case{"KDE", true, false, DesktopKind::other}, // a stray SWAYSOCK
                          Case{"ubuntu:GNOME", false, false, DesktopKind::other},
                          Case{"", false, false, DesktopKind::other}})
        EXPECT_EQ(desktopKindOf(QString::fromLatin1(c.currentDesktop), c.swaySocket, c.hyprland),
                  c.kind)
            << c.currentDesktop;
}

TEST(DesktopShortcutAdvice, SpellsTheBindingInTheDesktopsOwnSyntax) {
    const QString command = QStringLiteral("markora --toggle");
    // Super+Alt+F5: Control is Super here, Option is Alt; F5 is virtual key 96.
    const KeyCombination superAltF5{96, carbon::controlKey | carbon::optionKey};
    struct Case {
        DesktopKind desktop;
        std::optional<KeyCombination> keys;
        QString line;
    };
    // sway writes modifiers as Mod1/Mod4 or Ctrl+Shift and the letter in lower case. Hyprland
    // spaces its modifiers, capitalises the key and separates fields with commas. Without keys, a
    // "<keys>" slot is left for the user to fill. Other desktops get only the spelled-out
    // combination.
    for (const Case& c :
         {Case{DesktopKind::sway, defaultToggleAnnotatingShortcut,
               "bindsym Ctrl+Shift+a exec markora --toggle"},
          Case{DesktopKind::sway, superAltF5, "bindsym Mod1+Mod4+F5 exec markora --toggle"},
          Case{DesktopKind::sway, std::nullopt, "bindsym <keys> exec markora --toggle"},
          Case{DesktopKind::hyprland, defaultToggleAnnotatingShortcut,
               "bind = CTRL SHIFT, A, exec, markora --toggle"},
          Case{DesktopKind::other, defaultToggleAnnotatingShortcut, "Ctrl+Shift+A"}}) {
        const QString advice = desktopShortcutAdvice(c.desktop, c.keys, command);
        EXPECT_TRUE(advice.contains(c.line)) << advice.toStdString();
        // Every piece of advice ends with the command itself.
        EXPECT_TRUE(advice.endsWith(command)) << advice.toStdString();
    }
}

TEST(DesktopShortcutAdvice, NamesThisProgramSoThatAShellRunsIt) {
    QTemporaryDir dir;
    const QString here = dir.filePath(QStringLiteral("markora"));
    ASSERT_TRUE(QFile(here).open(QIODevice::WriteOnly));
    // When the second argument names this same file, the bare program name is enough for a shell.
    EXPECT_EQ(toggleCommand(here, here), QStringLiteral("markora --toggle")) << "found on PATH";
    EXPECT_EQ(toggleCommand(here, {}), here + QStringLiteral(" --toggle"));
    // When it names a different file, the full path is used, single-quoted because of the space.
    EXPECT_EQ(toggleCommand(QStringLiteral("/opt/My Tools/markora"), QStringLiteral("/usr/bin/markora")),
              QStringLiteral("'/opt/My Tools/markora' --toggle"));
    // A single quote inside the path closes the quoting, adds an escaped quote, and reopens the
    // quoting.
    EXPECT_EQ(toggleCommand(QStringLiteral("/tmp/it's/markora"), {}),
              QStringLiteral("'/tmp/it'\\''s/markora' --toggle"));
}

TEST(PortalTrigger, UsesThePortalsNotationOrLeavesTheChoiceToTheDesktop) {
    using Keys = platform::GlobalHotKey::Keys;
    struct Case {
        Keys keys;
        QString trigger;
    };
    // Keys fields in order: key, Ctrl, Shift, Alt, Logo. A letter keeps its case and 0x20 is
    // written "space". A key with no plain name gives an empty trigger, which leaves the choice to
    // the desktop.
    for (const Case& c : {Case{{'a', true, true, false, false}, "CTRL+SHIFT+a"},
                          Case{{0xffc2, false, false, true, true}, "ALT+LOGO+F5"},
                          Case{{0x20, true, false, false, false}, "CTRL+space"},
                          Case{{0xff0d, true, false, false, false}, ""}}) // Return: no plain name
        EXPECT_EQ(platform::portalTrigger(c.keys), c.trigger) << c.trigger.toStdString();
}
