#pragma once

namespace markora::platform {

// Starts Markora again as a new instance (even though this one still runs and holds the
// single-instance socket), then quits this one.
void relaunch();

} // namespace markora::platform
