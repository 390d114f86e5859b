/*
 * Taskbar entry for Wayland whose setter does nothing, so a window's taskbar visibility stays
 * unchanged.
 */
#include "platform/TaskbarEntry.h"

namespace markora::platform {
namespace {

class WaylandTaskbarEntry final : public TaskbarEntry {
public:
    void setShownInTaskbar(QWindow&, bool) override {}
};

} // namespace

std::unique_ptr<TaskbarEntry> createWaylandTaskbarEntry() {
    return std::make_unique<WaylandTaskbarEntry>();
}

} // namespace markora::platform
