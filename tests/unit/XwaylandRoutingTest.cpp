#include "platform/DisplayProbes.h"
#include "platform/Permissions.h"

#include <gtest/gtest.h>

using namespace markora::platform;

namespace {

// Through Xwayland the compositor routes presses by our input shapes; no X11 tap or grant
// can hand a press to a native window.
TEST(XwaylandRouting, PressesAreRoutedByInputShapesAndNeverByATap) {
    const auto probes = createXwaylandDisplayProbes();
    EXPECT_TRUE(probes->routesPressesByInputRegion());
    EXPECT_FALSE(probes->isTrusted());
}

// Accessibility is not "Granted" there: nothing to grant, and what cannot pass is said.
TEST(XwaylandRouting, AccessibilityIsNotNeededAndTheReasonSaysWhatStaysWithTheOverlay) {
    const auto permissions = createXwaylandPermissions();
    EXPECT_TRUE(permissions->hasAccessibility());
    EXPECT_TRUE(permissions->accessibilityAdvice().isEmpty());
    const QString reason = permissions->accessibilityNotNeededReason();
    EXPECT_TRUE(reason.contains(QStringLiteral("Xwayland"))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("wheel"))) << reason.toStdString();
}

} // namespace
