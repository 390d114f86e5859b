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

namespace {
volatile std::sig_atomic_t stopsSeenAfterwards = 0;
void countStop(int) {
    stopsSeenAfterwards = stopsSeenAfterwards + 1;
}
} // namespace

// A stop noted while nobody was there to carry it out (the tap's thread gone, its grab not
// yet released) is not lost when catching ends: the handling the signal has again decides.
TEST(StopSignals, AStopStillWaitingWhenCatchingEndsIsCarriedOutThen) {
    struct sigaction counting {};
    counting.sa_handler = countStop;
    sigemptyset(&counting.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGTTIN, &counting, &before), 0);
    stopsSeenAfterwards = 0;
    {
        StopSignals stops;
        ASSERT_GE(stops.descriptor(), 0);
        ASSERT_EQ(::pthread_kill(::pthread_self(), SIGTTIN), 0);
        EXPECT_EQ(stopsSeenAfterwards, 0) << "caught, not yet carried out";
    }
    EXPECT_EQ(stopsSeenAfterwards, 1);
    {
        // Continued before catching ended: nothing is left to carry out.
        StopSignals stops;
        ASSERT_EQ(::pthread_kill(::pthread_self(), SIGTTIN), 0);
        ASSERT_EQ(::pthread_kill(::pthread_self(), SIGCONT), 0);
    }
    EXPECT_EQ(stopsSeenAfterwards, 1);
    ::sigaction(SIGTTIN, &before, nullptr);
}
