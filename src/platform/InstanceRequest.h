#pragma once

#include <QByteArrayView>

#include <chrono>

namespace markora::platform {

// What a later launch asks the running instance, one line over the local socket.
enum class InstanceRequest {
    incomplete, // no full line yet: wait for more
    reopen,
    refused, // anything else: the connection is closed without an answer
};

// The longest line a later launch sends; a peer that sends more is refused at once.
inline constexpr qsizetype maxInstanceRequestLength = 64;
// How long a peer may take to send its line before it is disconnected.
inline constexpr std::chrono::milliseconds instanceRequestTimeout{2000};

// Reads the bytes received so far on one connection.
InstanceRequest readInstanceRequest(QByteArrayView received);

} // namespace markora::platform
