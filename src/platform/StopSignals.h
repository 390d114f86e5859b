#pragma once

namespace markora::platform {

// The stops a terminal asks for: SIGTSTP (Ctrl+Z), SIGTTIN and SIGTTOU (a background job
// that reads or writes the terminal). A process that holds something the whole display
// shares must let go of it before it stops, or everyone waits until it goes on. So the
// handler only notes the request on a descriptor; the thread that polls it lets go of what
// it holds and then calls `stopNow`, which stops the process the way the signal would have.
// SIGCONT is noted too: a stop that is continued before it was carried out (a script, a
// supervisor) is no longer asked for, as the system drops a stop that SIGCONT overtakes.
//
// Catching lasts as long as the object; one at a time per process. SIGSTOP and a debugger's
// stops cannot be caught.
class StopSignals {
public:
    StopSignals();
    // The signals' earlier handling comes back; a stop still waiting is then carried out
    // the way that handling says, so that none is lost to the end of catching.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Readable while a stop is waiting (or was continued before it was served); -1 when the
    // signals could not be caught (they then keep their default and stop the process at
    // once).
    int descriptor() const { return m_read; }
    // The signal of the latest stop asked for since the last call and not continued since,
    // or 0; never waits.
    int takeRequest();
    // Stops the process as `signalNumber` does by default, answering every request waiting
    // so far, and returns once SIGCONT goes on with it; returns at once where the system
    // drops such a stop (a process group that no terminal's job control could continue), or
    // when SIGCONT came since it was asked for. Call it from the thread that polls.
    void stopNow(int signalNumber);

private:
    int m_read = -1;
    int m_write = -1;
};

} // namespace markora::platform
