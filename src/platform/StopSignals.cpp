#include "platform/StopSignals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace markora::platform {
namespace {

constexpr std::array stopSignals{SIGTSTP, SIGTTIN, SIGTTOU};

// Where the handler notes a request; read inside a signal handler, hence a lock-free atomic.
std::atomic<int> requestsTo{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// The handling the signals had before they were caught, for when catching ends.
std::array<struct sigaction, stopSignals.size()> earlierHandling{};

void onStop(int signalNumber) {
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    // A full pipe already holds a request, which is all the poller needs.
    [[maybe_unused]] const auto written = ::write(requestsTo.load(), &byte, 1);
    errno = savedErrno;
}

struct sigaction catching() {
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    // Whatever another thread was waiting for goes on waiting.
    action.sa_flags = SA_RESTART;
    return action;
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
    for (std::size_t i = 0; i < stopSignals.size(); ++i)
        ::sigaction(stopSignals[i], &action, &earlierHandling[i]);
}

StopSignals::~StopSignals() {
    if (m_read < 0)
        return;
    for (std::size_t i = 0; i < stopSignals.size(); ++i)
        ::sigaction(stopSignals[i], &earlierHandling[i], nullptr);
    requestsTo = -1;
    ::close(m_read);
    ::close(m_write);
}

int StopSignals::takeRequest() {
    int latest = 0;
    char bytes[16];
    ssize_t count = 0;
    while ((count = ::read(m_read, bytes, sizeof bytes)) > 0)
        latest = static_cast<unsigned char>(bytes[count - 1]);
    return latest;
}

void StopSignals::stopNow(int signalNumber) {
    // Asked for again before it happens (Ctrl+Z twice): the same stop, not a second one
    // waiting for the process to go on.
    takeRequest();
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
