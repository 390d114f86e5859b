#include "overlay/SpaceKeyMonitors.h"
#include "shared/NotificationCenter.h"
#include "shared/NotificationNames.h"

#include "FakePlatform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace markora;
using namespace markora::testing;

namespace {

// Space as the X server sends it with detectable auto-repeat: presses with no release in
// between, none of them marked as a repeat.
void sendSpace(QWidget& target, QEvent::Type type, bool markedRepeat = false) {
    constexpr quint32 spaceScanCode = 65;
    QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, spaceScanCode, 0x20, 0,
                    QStringLiteral(" "), markedRepeat);
    QApplication::sendEvent(&target, &event);
}

} // namespace

TEST(SpaceKeyMonitors, AHeldSpaceStartsThePassThroughOnceAndAgainAfterItsRelease) {
    NotificationCenter center;
    FakeKeyMonitor keys;
    std::vector<QVariantMap> posted;
    ScopedObserver observer(center, notifications::overlaySpaceHeldChanged, nullptr,
                            [&](const Notification& n) { posted.push_back(n.userInfo); });
    // Nobody records the held state, so only the monitors' own tracking can tell a repeat.
    SpaceKeyMonitors monitors(keys, center, [] { return true; }, [] { return false; });
    monitors.install();
    QWidget window;

    sendSpace(window, QEvent::KeyPress);
    sendSpace(window, QEvent::KeyPress);
    sendSpace(window, QEvent::KeyPress);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted.front(),
              (QVariantMap{{notifications::heldKey, true}, {notifications::synthKey, true}}));

    // Without detectable auto-repeat the release in each repeat pair is marked: still held.
    sendSpace(window, QEvent::KeyRelease, true);
    sendSpace(window, QEvent::KeyPress, true);
    EXPECT_EQ(posted.size(), 1u);

    sendSpace(window, QEvent::KeyRelease);
    sendSpace(window, QEvent::KeyPress);
    EXPECT_EQ(posted.size(), 2u) << "a new press after the release";

    // Keys on their way to other applications: a repeat never starts it either.
    ASSERT_TRUE(keys.handler);
    if (!QGuiApplication::focusWindow()) {
        keys.handler({0x20, true, true, false});
        EXPECT_EQ(posted.size(), 2u);
        keys.handler({0x20, true, false, false});
        ASSERT_EQ(posted.size(), 3u);
        EXPECT_EQ(posted.back(),
                  (QVariantMap{{notifications::heldKey, true}, {notifications::synthKey, false}}));
    }
    monitors.remove();
    EXPECT_FALSE(keys.isRunning());
}
