#include "platform/StderrWriter.h"

#include <cerrno>
#include <unistd.h>

namespace markora::platform {
namespace {

// Messages are rare (one per stall or stop); more than this waiting means the terminal is
// not reading.
constexpr std::size_t capacity = 16;

void writeAll(const std::string& message) {
    std::size_t done = 0;
    while (done < message.size()) {
        const ssize_t written =
            ::write(STDERR_FILENO, message.data() + done, message.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
}

} // namespace

StderrWriter::StderrWriter()
    : m_thread([this] { run(); }) {}

StderrWriter::~StderrWriter() {
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_queued.notify_one();
    m_thread.join();
}

void StderrWriter::post(std::string message) {
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock() || m_messages.size() >= capacity)
        return;
    m_messages.push_back(std::move(message));
    lock.unlock();
    m_queued.notify_one();
}

void StderrWriter::run() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_queued.wait(lock, [this] { return m_closing || !m_messages.empty(); });
        if (m_messages.empty())
            return;
        const std::string message = std::move(m_messages.front());
        m_messages.pop_front();
        // Written without the lock, so that a slow terminal never keeps `post` waiting.
        lock.unlock();
        writeAll(message);
        lock.lock();
    }
}

} // namespace markora::platform
