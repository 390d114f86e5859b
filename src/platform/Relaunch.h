#pragma once

#include <QString>

namespace markora::platform {

// Starts Markora again as a new instance (even though this one still runs and holds the
// single-instance socket), then quits this one. `executable` names the copy to start when
// it is not the running one's path (an update put a new file in its place).
void relaunch(const QString& executable = {});

} // namespace markora::platform
