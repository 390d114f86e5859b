#pragma once

#include <QString>

#include <optional>

namespace markora::update {

// Moves `file` into the trash as the entry of `originalPath`, in the layout of the
// freedesktop.org trash: the file goes to Trash/files/<entry> and Trash/info/<entry>.trashinfo
// records `originalPath`, so that restoring puts it back there under that path's own name.
// The entry is named after `originalPath` too ("markora"); only when the trash already holds
// one of that name does it get a number ("markora.2"). Returns the entry's name, or nothing
// when the file could not be moved (it then stays where it was).
std::optional<QString> moveToTrashAs(const QString& file, const QString& originalPath,
                                     const QString& trashFolder);

// The user's own trash: Trash in $XDG_DATA_HOME (~/.local/share).
QString homeTrash();

} // namespace markora::update
