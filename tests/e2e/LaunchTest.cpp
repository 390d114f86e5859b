#include "XSession.h"

#include <csignal>
#include <sys/wait.h>

#include <gtest/gtest.h>

using namespace markora::testing;
using namespace std::chrono_literals;

TEST(Launch, StartsOnTheDisplayStaysUpAndExitsCleanlyOnSigterm) {
    XSession session;
    ASSERT_TRUE(session.start({})) << session.error().toStdString();

    ChildProcess& app = session.launchMarkora();
    // Staying up for a while means it connected to the display and reached its event loop.
    EXPECT_FALSE(XSession::waitUntil([&] { return !app.isRunning(); }, 2000ms))
        << app.log().toStdString();

    app.sendSignal(SIGTERM);
    const auto status = app.waitForExit(15s);
    ASSERT_TRUE(status.has_value()) << "did not exit after SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status)) << app.log().toStdString();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << app.log().toStdString();
}
