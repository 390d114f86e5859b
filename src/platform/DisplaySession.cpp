/*
 * Picks how Markora reaches the display from environment facts and applies the choice.
 * chooseDisplaySession honours a forced xcb platform, prefers native Wayland when a layer shell
 * exists and the build supports it, and otherwise falls back to X11 or Xwayland.
 * applyDisplaySession sets QT_QPA_PLATFORM to match and prints the reason for any Xwayland
 * fallback to stderr.
 */
#include "platform/DisplaySession.h"

#include <cstdio>

namespace markora::platform {

bool applyDisplaySession(const DisplayEnvironment& env, DisplaySession session) {
    bool choseThePlatform = false;
    if (session == DisplaySession::waylandLayerShell) {
        // True only when no platform was forced, so this choice decided it; a forced value is
        // overwritten all the same.
        choseThePlatform = env.forcedPlatform.isEmpty();
        qputenv("QT_QPA_PLATFORM", "wayland");
        // Qt's Wayland client otherwise moves every window to its screen's origin, and a
        // layer surface's margins come from the window's place: the toolbar, its panels and
        // the toast would all sit in the top-left corner.
        qputenv("QT_WAYLAND_DISABLE_FIXED_POSITIONS", "1");
    } else if (session == DisplaySession::xwayland) {
        choseThePlatform = env.forcedPlatform.isEmpty();
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    const QString message = xwaylandFallbackMessage(env, session);
    if (!message.isEmpty())
        std::fputs(qPrintable(message), stderr);
    return choseThePlatform;
}

DisplaySession chooseDisplaySession(const DisplayEnvironment& env) {
    // Only the part before the first colon names the platform, so a value like "xcb:option" counts
    // as xcb.
    const QString forced = env.forcedPlatform.section(QLatin1Char(':'), 0, 0);
    if (forced == QLatin1String("xcb"))
        return env.xDisplay ? (env.waylandDisplay ? DisplaySession::xwayland : DisplaySession::x11)
                            : DisplaySession::none;
    if (env.waylandDisplay && env.layerShell && env.nativeWaylandBuilt)
        return DisplaySession::waylandLayerShell;
    // A forced platform other than xcb gets no special case: without a layer shell it still falls
    // back to X11 or Xwayland.
    if (env.xDisplay)
        return env.waylandDisplay ? DisplaySession::xwayland : DisplaySession::x11;
    return DisplaySession::none;
}

QString xwaylandFallbackMessage(const DisplayEnvironment& env, DisplaySession session) {
    if (session != DisplaySession::xwayland)
        return {};
    if (env.forcedPlatform.section(QLatin1Char(':'), 0, 0) == QLatin1String("xcb"))
        return QStringLiteral("markora: QT_QPA_PLATFORM=%1 asks for X11: running through "
                              "Xwayland.\n")
            .arg(env.forcedPlatform);
    if (!env.nativeWaylandBuilt)
        return QStringLiteral("markora: this build has no native Wayland support: running "
                              "through Xwayland. Drawings may sit under native windows and "
                              "captures of them may come out black.\n");
    return QStringLiteral("markora: this desktop offers no layer shell for overlays (GNOME "
                          "does not): running through Xwayland. Drawings may sit under native "
                          "windows and captures of them may come out black.\n");
}

} // namespace markora::platform
