/*
 * Judges the bytes one connection has sent so far: nothing counts until a newline, and only the
 * exact line "reopen" is accepted.
 */
#include "platform/InstanceRequest.h"

namespace markora::platform {

InstanceRequest readInstanceRequest(QByteArrayView received) {
    const qsizetype end = received.indexOf('\n');
    // Without a newline, 64 or more bytes are refused, while fewer still wait.
    if (end < 0)
        return received.size() >= maxInstanceRequestLength ? InstanceRequest::refused
                                                           : InstanceRequest::incomplete;
    if (end >= maxInstanceRequestLength)
        return InstanceRequest::refused;
    return received.first(end) == QByteArrayView("reopen") ? InstanceRequest::reopen
                                                           : InstanceRequest::refused;
}

} // namespace markora::platform
