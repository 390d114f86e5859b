#pragma once

#include "platform/WithdrawalWatch.h"

#include <memory>

namespace markora::platform {

// Follows the withdrawal on a private connection: the windows' own unmap notices mark when
// they went, and damage reported on the root window (which includes whatever a compositor
// draws on its overlay) marks what was drawn after that. Null when the display has no
// damage extension or cannot be reached.
std::unique_ptr<WithdrawalWatch> createX11WithdrawalWatch(const QList<QWindow*>& shown);

} // namespace markora::platform
