#include "platform/StopSignals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace markora::platform {
namespace {

// The stops, and SIGCONT, which calls off a stop not yet carried out.
constexpr std::array caughtSignals{SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};

// Where the handler notes a request; read inside a signal handler, hence lock-free atomics.
std::atomic<int> requestsTo{-1};
// Handlers between reading `requestsTo` and writing to it: the pipe must outlive them.
std::atomic<int> handlersWriting{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The handling the signals had before they were caught, for when catching ends.
std::array<struct sigaction, caughtSignals.size()> earlierHandling{};

void onSignal(int signalNumber) {
    const int savedErrno = errno;
    handlersWriting.fetch_add(1);
    if (const int fd = requestsTo.load(); fd >= 0) {
        const char byte = static_cast<char>(signalNumber);
        // A full pipe already holds a request, which is all the poller needs.
        [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    }
    handlersWriting.fetch_sub(1);
    errno = savedErrno;
}

struct sigaction catching() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Whatever another thread was waiting for goes on waiting.
    action.sa_flags = SA_RESTART;
    return action;
}

// Everything noted since the last look: nothing, or the latest stop still asked for (0 when
// SIGCONT came after it).
std::optional<int> drain(int fd) {
    std::optional<int> latest;
    char bytes[16];
    ssize_t count = 0;
    while ((count = ::read(fd, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            const int signalNumber = static_cast<unsigned char>(bytes[i]);
            latest = signalNumber == SIGCONT ? 0 : signalNumber;
        }
    }
    return latest;
}

} // namespace

StopSignals::StopSignals() {
    if (requestsTo.load() >= 0)
        return;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_read = ends[0];
    m_write = ends[1];
    requestsTo = m_write;
    const struct sigaction action = catching();
    for (std::size_t i = 0; i < caughtSignals.size(); ++i)
        ::sigaction(caughtSignals[i], &action, &earlierHandling[i]);
}

StopSignals::~StopSignals() {
    if (m_read < 0)
        return;
    for (std::size_t i = 0; i < caughtSignals.size(); ++i)
        ::sigaction(caughtSignals[i], &earlierHandling[i], nullptr);
    requestsTo = -1;
    // A handler on another thread may have read the descriptor just before: closed under
    // it, the number could already belong to a file opened since.
    while (handlersWriting.load() != 0)
        ::sched_yield();
    const int waiting = takeRequest();
    ::close(m_read);
    ::close(m_write);
    if (waiting != 0)
        ::raise(waiting);
}

int StopSignals::takeRequest() {
    return drain(m_read).value_or(0);
}

void StopSignals::stopNow(int signalNumber) {
    // Asked for again before it happens (Ctrl+Z twice): the same stop, not a second one
    // waiting for the process to go on. Continued since: no stop at all.
    if (drain(m_read) == 0)
        return;
    // Sent to this thread alone and not blocked here, the signal is taken on the way out
    // of `raise`: the process stops there, and the call returns once it goes on. The
    // default action decides, so a stop the system would drop is dropped here too.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    sigset_t earlierMask;
    ::pthread_sigmask(SIG_UNBLOCK, &only, &earlierMask);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    struct sigaction ours {};
    ::sigaction(signalNumber, &byDefault, &ours);
    ::raise(signalNumber);
    ::sigaction(signalNumber, &ours, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &earlierMask, nullptr);
}

} // namespace markora::platform
