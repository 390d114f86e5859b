#pragma once

#include <QString>

#include <functional>

namespace markora::platform {

// Starts Markora again as a new instance (even though this one still runs and serves the
// single-instance socket), then quits this one once the new instance serves the socket,
// so that a launch in between always finds one.
void relaunch();

// The same for another copy of Markora: starts `executable` as the new instance and runs
// `beforeQuit` just before this one quits. When the new instance does not take over (see
// `handOverTo`), `beforeQuit` does not run and this one keeps running.
void relaunchFrom(const QString& executable, std::function<void()> beforeQuit);

// For a copy replaced in place by an update: starts `executable` as the new instance. Once it
// serves, `tookOver(true)` runs and this one quits. When it cannot be started, ends, or does
// not serve within the hand-over time, `tookOver(false)` runs and this instance goes on
// serving; a new instance still running by then is stopped.
void handOverTo(const QString& executable, std::function<void(bool tookOver)> tookOver);

// What this process does around every hand-over, whichever way it was asked for (a
// relaunch, an update, a move): `prepare` runs before the new instance starts, so that
// what that one reads at start (the drawings) is complete and nothing changes it after;
// `resume` runs when the new instance does not take over and this one goes on. Set by the
// owner of what is handed over; none by default.
struct HandOverSteps {
    std::function<void()> prepare;
    std::function<void()> resume;
};
void setHandOverSteps(HandOverSteps steps);

// True once this process has started the instance that replaces it: what it leaves behind
// (saved drawings) is for that instance.
bool isRelaunching();

// Set in the environment of a relaunched instance to the secret that lets it take the
// running instance's place; read (and removed) at start-up.
inline constexpr const char* relaunchVariable = "MARKORA_RELAUNCH";

} // namespace markora::platform
