#pragma once

namespace markora {

// With MARKORA_CAPTURE_TRACE set in the environment, prints to standard error how many
// milliseconds after the start of the current capture each named stage was reached, so
// that the time of a copy can be taken apart. Costs nothing otherwise.
void captureTraceStart();
void captureTrace(const char* stage);

} // namespace markora
