#pragma once

#include <QString>

#include <functional>

namespace markora::platform {

// Starts Markora again as a new instance (even though this one still runs and serves the
// single-instance socket), then quits this one once the new instance serves the socket,
// so that a launch in between always finds one.
void relaunch();

// The same for another copy of Markora: starts `executable` as the new instance and runs
// `beforeQuit` just before this one quits. Whatever becomes of the new instance, this one
// quits (after a few seconds at the latest).
void relaunchFrom(const QString& executable, std::function<void()> beforeQuit);

// True once this process has started the instance that replaces it: what it leaves behind
// (saved drawings) is for that instance.
bool isRelaunching();

// Set in the environment of a relaunched instance to the secret that lets it take the
// running instance's place; read (and removed) at start-up.
inline constexpr const char* relaunchVariable = "MARKORA_RELAUNCH";

} // namespace markora::platform
