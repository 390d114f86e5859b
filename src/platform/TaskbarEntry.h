#pragma once

#include <memory>

class QWindow;

namespace markora::platform {

// Whether one of our ordinary windows has an entry in the desktop's task bar and pager.
class TaskbarEntry {
public:
    virtual ~TaskbarEntry() = default;
    // Takes effect on a shown window at once; call again after every show, since the window
    // system resets the window's state when it is mapped.
    virtual void setShownInTaskbar(QWindow& window, bool shown) = 0;
};

std::unique_ptr<TaskbarEntry> createX11TaskbarEntry();
// A Wayland compositor gives every toplevel its task-bar entry; no client can take it away.
std::unique_ptr<TaskbarEntry> createWaylandTaskbarEntry();

} // namespace markora::platform
