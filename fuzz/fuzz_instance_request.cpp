// Bytes sent to the instance socket, however they arrive in pieces: the verdict never goes
// back to "incomplete" once given, a reopen needs the exact line, and more than a line's
// worth of bytes without an end is refused.
#include "platform/InstanceRequest.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace markora::platform;
    const QByteArrayView all(reinterpret_cast<const char*>(data), qsizetype(size));
    InstanceRequest settled = InstanceRequest::incomplete;
    for (qsizetype received = 0; received <= all.size(); ++received) {
        const InstanceRequest verdict = readInstanceRequest(all.first(received));
        if (settled != InstanceRequest::incomplete && verdict != settled)
            std::abort();
        if (verdict == InstanceRequest::incomplete && received >= maxInstanceRequestLength)
            std::abort();
        settled = verdict;
    }
    if (settled == InstanceRequest::reopen && !all.startsWith("reopen\n"))
        std::abort();
    return 0;
}
