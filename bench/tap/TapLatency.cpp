// How long the pointer tap takes to decide about a left press, and what a press costs in
// processor time. Run on a private display by bench/tap-latency.sh.
//
// A second connection plays the hand: it moves the pointer and presses and releases the
// left button through XTEST, alternating between a point the rule takes (routed to the main
// thread with its release) and one it lets through. The time from sending the press to the
// tap's decision is measured per press; processor time is that of the whole process minus
// the hand's own thread.
//
// Usage: markora_tap_latency [PRESSES]
#include "platform/PointerTap.h"

#include <QGuiApplication>
#include <QRect>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <time.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

using Clock = std::chrono::steady_clock;

class LeftHalf final : public markora::platform::PressRule {
public:
    bool takesPress(QPoint p) const override { return p.x() < 500; }
};

double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& v) { return double(v.tv_sec) + double(v.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Decisions {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Clock::time_point> at;
    double tapThreadCpu = 0;
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * double(values.size() - 1) + 0.5);
    return values[index];
}

} // namespace

int main(int argc, char** argv) {
    const int presses = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);

    Decisions decisions;
    auto tap = markora::platform::createX11PointerTap(
        std::chrono::milliseconds(500), [&](const markora::platform::PressDecision& d) {
            const std::lock_guard lock(decisions.mutex);
            decisions.at.push_back(d.decidedAt);
            decisions.tapThreadCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            decisions.changed.notify_all();
        });
    tap->publish(std::make_shared<LeftHalf>());
    int routed = 0;
    if (!tap->install([&](const markora::platform::TappedEvent&) { ++routed; })) {
        std::fprintf(stderr, "the tap could not be installed on this display\n");
        return 1;
    }

    std::vector<double> latencies;
    double handCpu = 0;
    const double cpuBefore = processCpuSeconds();
    std::thread hand([&] {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const auto fake = [&](uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0) {
            xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, root, x, y, 0);
        };
        for (int i = 0; i < presses; ++i) {
            const int16_t x = (i % 2 == 0) ? 200 : 800;
            fake(XCB_MOTION_NOTIFY, 0, x, int16_t(300 + i % 50));
            std::size_t seen = 0;
            {
                const std::lock_guard lock(decisions.mutex);
                seen = decisions.at.size();
            }
            const Clock::time_point sent = Clock::now();
            fake(XCB_BUTTON_PRESS, 1);
            xcb_flush(c);
            std::unique_lock lock(decisions.mutex);
            if (!decisions.changed.wait_for(lock, std::chrono::seconds(2),
                                            [&] { return decisions.at.size() > seen; })) {
                std::fprintf(stderr, "press %d was never decided\n", i);
                break;
            }
            latencies.push_back(
                std::chrono::duration<double, std::micro>(decisions.at.back() - sent).count());
            lock.unlock();
            // A hand lets go a little after pressing.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            fake(XCB_BUTTON_RELEASE, 1);
            xcb_flush(c);
            // The server answers only when everything before has been handled.
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
        handCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        xcb_disconnect(c);
        QMetaObject::invokeMethod(&app, [] { QTimer::singleShot(200, qApp, &QCoreApplication::quit); });
    });
    app.exec();
    hand.join();
    const double cpuAfter = processCpuSeconds();
    tap->uninstall();

    if (latencies.empty())
        return 1;
    const double tapCpu = [&] {
        const std::lock_guard lock(decisions.mutex);
        return decisions.tapThreadCpu;
    }();
    std::printf("presses: %zu (half taken, half let through); events routed to the main "
                "thread: %d\n",
                latencies.size(), routed);
    std::printf("press to decision: p50 %.0f us, p99 %.0f us, max %.0f us\n",
                percentile(latencies, 0.5), percentile(latencies, 0.99),
                *std::max_element(latencies.begin(), latencies.end()));
    std::printf("processor time per press: tap thread %.1f us, tap and main thread %.1f us\n",
                tapCpu / double(latencies.size()) * 1e6,
                (cpuAfter - cpuBefore - handCpu) / double(latencies.size()) * 1e6);
    return 0;
}
