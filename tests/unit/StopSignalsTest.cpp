#include "platform/StopSignals.h"

#include <csignal>
#include <pthread.h>
#include <vector>

#include <gtest/gtest.h>

using markora::platform::StopSignals;

// What the poller finds after a burst of signals: the stop still asked for, if any. A stop
// that SIGCONT overtakes before it was carried out is no stop, as the system would have
// dropped it; a stop after SIGCONT is one again.
TEST(StopSignals, AStopContinuedBeforeItIsCarriedOutIsNoLongerAskedFor) {
    StopSignals stops;
    ASSERT_GE(stops.descriptor(), 0);
    struct Case {
        const char* name;
        std::vector<int> signals;
        int asked;
    };
    const Case cases[] = {
        {"Ctrl+Z", {SIGTSTP}, SIGTSTP},
        {"stopped and continued at once", {SIGTSTP, SIGCONT}, 0},
        {"a background read, continued", {SIGTTIN, SIGCONT}, 0},
        {"continued, then stopped", {SIGCONT, SIGTTOU}, SIGTTOU},
        {"stopped, continued, stopped again", {SIGTSTP, SIGCONT, SIGTSTP}, SIGTSTP},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) {
        // Sent to this thread, each is handled before pthread_kill returns.
        for (const int signalNumber : c.signals)
            ASSERT_EQ(::pthread_kill(::pthread_self(), signalNumber), 0);
        EXPECT_EQ(stops.takeRequest(), c.asked) << c.name;
        EXPECT_EQ(stops.takeRequest(), 0) << c.name << ": answered once";
    }
}
