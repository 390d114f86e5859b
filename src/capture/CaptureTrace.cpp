/*
 * Prints capture timings to stderr when MARKORA_CAPTURE_TRACE is set; the variable is read once
 * per process. captureTraceStart restarts one shared timer, and captureTrace prints the
 * milliseconds since that start. Nothing is printed before the first start.
 */
#include "capture/CaptureTrace.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <cstdio>

namespace markora {
namespace {

bool tracing() {
    static const bool enabled = qEnvironmentVariableIsSet("MARKORA_CAPTURE_TRACE");
    return enabled;
}

QElapsedTimer& clock() {
    static QElapsedTimer timer;
    return timer;
}

} // namespace

void captureTraceStart() {
    if (!tracing())
        return;
    clock().start();
    std::fprintf(stderr, "capture: start\n");
}

void captureTrace(const char* stage) {
    if (!tracing() || !clock().isValid())
        return;
    std::fprintf(stderr, "capture: %6.1f ms %s\n", double(clock().nsecsElapsed()) / 1e6, stage);
}

} // namespace markora
