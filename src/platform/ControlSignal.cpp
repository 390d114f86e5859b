/*
 * Delivers SIGUSR1 through a signalfd watched by a QSocketNotifier, so the Qt signal is emitted
 * from the event loop rather than inside a signal handler; the signal stays blocked and is only
 * read from the descriptor.
 */
#include "platform/ControlSignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace markora::platform {

namespace {

sigset_t controlSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    return set;
}

} // namespace

void ControlSignal::reserve() {
    const sigset_t set = controlSet();
    // Blocked in every thread, the signal is only ever read from the descriptor.
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

ControlSignal::ControlSignal(QObject* parent)
    : QObject(parent) {
    // Blocked again in case reserve was not called; a signalfd only reports signals that are
    // blocked.
    reserve();
    const sigset_t set = controlSet();
    m_fd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        signalfd_siginfo info;
        // Non-blocking reads drain every pending siginfo, emitting once each; standard signals do
        // not queue, so rapid repeats may arrive as one.
        while (::read(m_fd, &info, sizeof info) == sizeof info)
            emit received();
    });
}

ControlSignal::~ControlSignal() {
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace markora::platform
