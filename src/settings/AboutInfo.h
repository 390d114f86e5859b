#pragma once

#include <QString>

#include <optional>

namespace markora::about {

// The application's identity as the About pane shows it. Each function takes the build's
// value, which may be missing, and falls back to a fixed default.
QString appName(const std::optional<QString>& name);
// "Version 0.1.0 (66)".
QString versionString(const std::optional<QString>& version, const std::optional<QString>& build);
// "Debian 12 or later": a trailing ".0" of the version is dropped once.
QString compatibilityString(const std::optional<QString>& systemName,
                            const std::optional<QString>& minimumVersion);
// The text a link shows: the address's host, or the whole address without one.
QString linkText(const QString& address);

// The same for this build.
QString appName();
QString versionString();
QString compatibilityString();
QString website();

} // namespace markora::about
