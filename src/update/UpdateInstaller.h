#pragma once

#include "update/UpdateClient.h"

#include <QString>

#include <optional>

namespace markora::update {

// Puts a verified download in place of the copy at `target`: the new file takes the old
// one's permissions (so it stays executable) and replaces it with one rename, so the path
// holds either the whole old or the whole new copy at every moment. The old copy goes to
// the trash afterwards. Returns the reason when nothing was replaced.
std::optional<QString> replaceInPlace(VerifiedDownload& download, const QString& target);

} // namespace markora::update
