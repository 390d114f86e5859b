// Times a copy of the screen until "image/png" is offered on the clipboard.
//
// For each round: presses Ctrl+C through XTEST (or, given a command, starts it), waits for
// the clipboard's owner to change (XFixes reports every new ownership), asks the new owner
// for its TARGETS and checks that "image/png" is among them. Prints one line per round, in
// milliseconds, then the median of the first five rounds and of the rounds after them.
//
// Usage: markora_copy_probe [ROUNDS] [-- COMMAND ARGUMENTS...]   (DISPLAY names the display)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

// posix_spawnp receives this environment, so the command inherits DISPLAY and the rest.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Interns the name, creating the atom if it does not exist. It returns None when no reply arrives.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

// Takes the first keycode that produces the keysym, or 0 when none does. The returned list is
// freed here.
xcb_keycode_t keycode(xcb_key_symbols_t* symbols, xcb_keysym_t keysym) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    return code;
}

// The next event of `type` (masked response type), or null after `timeout`.
xcb_generic_event_t* waitFor(xcb_connection_t* c, uint8_t type, Clock::duration timeout,
                             uint8_t xfixesBase = 0) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            // Masking with 0x7f drops the bit that marks events sent by clients.
            const uint8_t got = event->response_type & 0x7f;
            // XFixes numbers its events from the extension's first event code. A base of 0 turns
            // this match off.
            if (got == type || (xfixesBase && got == xfixesBase + XCB_XFIXES_SELECTION_NOTIFY))
                return event;
            std::free(event);
        }
        // Polling in 200 µs sleeps bounds the timing error to about that much per wait.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return nullptr;
}

// Sorts its own copy. An odd count takes the middle value; an even count averages the two middle
// ones, e.g. {3, 1, 2, 4} gives 2.5. report() never passes an empty list.
double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times.size() % 2 ? times[times.size() / 2]
                            : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
}

void report(const char* name, std::vector<double> times) {
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    std::printf("%s: median %.1f ms (min %.1f, max %.1f, %zu rounds)\n", name, median(times),
                times.front(), times.back(), times.size());
}

// Starts `command` and leaves it running: a copying program may hold the clipboard's
// content until the next one takes it over.
pid_t start(char** command) {
    pid_t child = 0;
    if (posix_spawnp(&child, command[0], nullptr, nullptr, command, environ) != 0) {
        std::fprintf(stderr, "copy_probe: cannot start %s\n", command[0]);
        std::exit(1);
    }
    return child;
}

} // namespace

int main(int argc, char** argv) {
    // The first argument is the round count unless it is "--". A non-numeric count gives 0 rounds,
    // and the default is 10.
    const int rounds = argc > 1 && std::strcmp(argv[1], "--") != 0 ? std::atoi(argv[1]) : 10;
    char** command = nullptr;
    // The command starts after a "--" that has at least one argument following it.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--") == 0 && i + 1 < argc)
            command = argv + i + 1;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "copy_probe: cannot open the display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) {
        std::fprintf(stderr, "copy_probe: the display has no XFixes\n");
        return 1;
    }
    // XFixes requests need a version negotiated first. Only the exchange matters, so the reply is
    // discarded.
    std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));

    const xcb_atom_t clipboard = atom(c, "CLIPBOARD");
    const xcb_atom_t targets = atom(c, "TARGETS");
    const xcb_atom_t png = atom(c, "image/png");
    const xcb_atom_t property = atom(c, "MARKORA_COPY_PROBE");

    // A 1×1 input-only window placed off screen receives the selection events and conversions.
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    // Only changes of the CLIPBOARD owner are reported, not the PRIMARY selection.
    xcb_xfixes_select_selection_input(c, window, clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    const xcb_keycode_t control = keycode(symbols, 0xffe3); // Control_L
    const xcb_keycode_t letterC = keycode(symbols, 0x0063); // c
    xcb_flush(c);

    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        // Whatever is still queued from before belongs to no round.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c))
            std::free(event);
        // The clock starts before the trigger, so spawn or key-injection time is included.
        const auto begin = Clock::now();
        pid_t child = 0;
        if (command) {
            child = start(command);
        } else {
            xcb_test_fake_input(c, XCB_KEY_PRESS, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(c, XCB_KEY_PRESS, letterC, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(c, XCB_KEY_RELEASE, letterC, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                                0);
            xcb_test_fake_input(c, XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_flush(c);
        }
        // A masked type never exceeds 0x7f, so 0xff matches no core event and only the XFixes
        // owner change ends the wait, within 5 s.
        xcb_generic_event_t* owned = waitFor(c, 0xff, std::chrono::seconds(5), xfixes->first_event);
        // The round's time ends at the change of owner; the TARGETS check after it is not counted.
        const auto ownedAt = Clock::now();
        if (!owned) {
            std::fprintf(stderr, "copy_probe: round %d: the clipboard did not change\n", round + 1);
            return 1;
        }
        const auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(owned);
        // Converting at the new owner's timestamp asks the owner that just took over.
        const xcb_timestamp_t when = notify->selection_timestamp;
        std::free(owned);

        // The owner answers by writing its TARGETS list into the property on the probe's window
        // and sending SelectionNotify.
        xcb_convert_selection(c, window, clipboard, targets, property, when);
        xcb_flush(c);
        bool offersPng = false;
        if (xcb_generic_event_t* event =
                waitFor(c, XCB_SELECTION_NOTIFY, std::chrono::seconds(5))) {
            const auto* reply = reinterpret_cast<xcb_selection_notify_event_t*>(event);
            if (reply->property != XCB_NONE) {
                auto* value = xcb_get_property_reply(
                    c, xcb_get_property(c, 1, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
                if (value) {
                    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(value));
                    // The length is in bytes, so dividing by 4 gives the atom count.
                    const int count = xcb_get_property_value_length(value) / 4;
                    offersPng = std::find(atoms, atoms + count, png) != atoms + count;
                    std::free(value);
                }
            }
            std::free(event);
        }
        if (!offersPng) {
            std::fprintf(stderr, "copy_probe: round %d: no image/png on the clipboard\n", round + 1);
            return 1;
        }
        const double ms = std::chrono::duration<double, std::milli>(ownedAt - begin).count();
        times.push_back(ms);
        std::printf("round %d: %.1f ms\n", round + 1, ms);
        std::fflush(stdout);
        // Blocks until the started command exits before the next round.
        if (child > 0)
            waitpid(child, nullptr, 0);
        // Let the message bubble go and the application come to rest.
        std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    }
    // With fewer than six rounds the second group is empty, and report prints nothing for it.
    const auto firstEnd = times.begin() + std::min<std::ptrdiff_t>(5, std::ssize(times));
    report("first five", std::vector<double>(times.begin(), firstEnd));
    report("after them", std::vector<double>(firstEnd, times.end()));
    xcb_key_symbols_free(symbols);
    xcb_disconnect(c);
    return 0;
}
