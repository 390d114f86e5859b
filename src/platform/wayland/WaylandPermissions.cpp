#include "platform/Permissions.h"

namespace markora::platform {
namespace {

class WaylandPermissions final : public Permissions {
public:
    // Space pass-through and click-through need no grant here: the overlay's input region
    // says which presses it takes and the compositor hands the rest to the window below.
    bool hasAccessibility() override { return true; }
    QString accessibilityNotNeededReason() override {
        // The second sentence is what no Wayland client can do: pass on a press the
        // compositor gave it.
        return QStringLiteral("Not needed on Wayland: the compositor hands clicks, drags and "
                              "scrolls to the app underneath wherever the overlay lets them "
                              "through, also while you hold Space. While a drawing tool is "
                              "selected, right and middle clicks and the wheel stay with "
                              "Markora: hold Space or choose the cursor tool to use them.");
    }
    QString accessibilityAdvice() override { return {}; }

    bool hasScreenRecording() override { return false; }
    void requestScreenRecording() override {}
    QString screenRecordingAdvice() override {
        return QStringLiteral("Markora cannot capture the screen of this Wayland desktop yet.");
    }
};

} // namespace

std::unique_ptr<Permissions> createWaylandPermissions() {
    return std::make_unique<WaylandPermissions>();
}

} // namespace markora::platform
