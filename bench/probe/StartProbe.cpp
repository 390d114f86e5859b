// Times a program's start to its first window on the screen: watches the root window for
// the first top-level window mapped, starts the program, and prints the milliseconds from
// the start to that map. The program is stopped (SIGTERM) afterwards.
//
// Usage: markora_start_probe TIMEOUT_MS PROGRAM [ARGUMENTS...]
// Prints "first-window MS WIDTHxHEIGHT" on success; exits 1 when no window showed within the timeout.

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void stop(pid_t child) {
    ::kill(child, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(child, nullptr, WNOHANG) == child)
            return;
        ::usleep(20'000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TIMEOUT_MS PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    const int timeoutMs = std::atoi(argv[1]);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "cannot reach the X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Another client (a compositor) may hold SubstructureRedirect; SubstructureNotify is
    // shared by any number of clients.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    // A round trip: the mask is in force before the program starts.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        ::_exit(127);
    }
    if (child < 0) {
        std::perror("fork");
        return 2;
    }

    pollfd watched{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (millisecondsSince(start) < timeoutMs) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event,
                                                                                   &std::free);
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const double elapsed = millisecondsSince(start);
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
                    connection, xcb_get_geometry(connection, map->window), nullptr);
                std::printf("first-window %.1f %dx%d\n", elapsed, geometry ? geometry->width : 0,
                            geometry ? geometry->height : 0);
                std::free(geometry);
                std::fflush(stdout);
                stop(child);
                xcb_disconnect(connection);
                return 0;
            }
        }
        if (xcb_connection_has_error(connection))
            break;
        ::poll(&watched, 1, 10);
    }
    std::fprintf(stderr, "no window within %d ms\n", timeoutMs);
    stop(child);
    xcb_disconnect(connection);
    return 1;
}
