#pragma once

#include <QString>

#include <optional>

namespace markora {

// Desktop entries (the freedesktop .desktop files) that start Markora from a given place.
namespace desktopentry {

// `argument` as one argument of an Exec key: double-quoted, with the characters the
// format reserves escaped, so that a path with spaces, quotes, `$` or `%` starts exactly
// that file. None for text a desktop entry cannot carry (control characters).
std::optional<QString> quoteExecArgument(const QString& argument);

// An application entry that starts `executable`; none when the path cannot be written.
// `autostart` marks the entry for starting at login.
std::optional<QString> applicationEntry(const QString& executable, const QString& iconName,
                                        bool autostart);

// Writes `contents` to `path` atomically, creating the folder; false with `error` set
// when it cannot.
bool writeEntry(const QString& path, const QString& contents, QString* error);

} // namespace desktopentry
} // namespace markora
