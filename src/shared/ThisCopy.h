#pragma once

#include <QString>

#include <functional>

namespace markora {

// "This copy" of Markora: the file the user keeps, which the updater replaces, the login
// item starts and the move to ~/Applications moves. For a program run by the AppImage
// runtime that is the AppImage ($APPIMAGE); otherwise the executable itself.
//
// The runtime's variables are inherited by whatever the AppImage starts, so a Markora
// launched from a terminal that itself runs inside another AppImage sees that other
// program's $APPIMAGE. They count only when $APPIMAGE is an absolute path to a regular
// file and the running executable lies inside $APPDIR, the mount the runtime made for us.
//
// `executable` is the running program's own path (as /proc/self/exe gives it), `appImage`
// and `appDir` the variables (empty when unset, `appDir` resolved); `isRegularFile`
// answers for a path (injectable for tests).
QString thisCopyPath(const QString& executable, const QString& appImage, const QString& appDir,
                     const std::function<bool(const QString&)>& isRegularFile);

// The same for the running process.
QString thisCopyPath();

} // namespace markora
