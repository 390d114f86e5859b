#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace markora::platform {

// Standard error for a thread that must never wait on it: a terminal can hold a write up
// for good (scrolling paused, a background job stopped by SIGTTOU, a full pipe). `post`
// never waits; a thread of the writer's own does the writing.
class StderrWriter {
public:
    StderrWriter();
    // Writes what is still queued first, however long the terminal takes.
    ~StderrWriter();
    StderrWriter(const StderrWriter&) = delete;
    StderrWriter& operator=(const StderrWriter&) = delete;

    // Queues one message as is (newline included). Dropped when the queue is full or busy
    // at that very moment: the message is worth less than the caller's time.
    void post(std::string message);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<std::string> m_messages;
    bool m_closing = false;
    std::thread m_thread;
};

} // namespace markora::platform
