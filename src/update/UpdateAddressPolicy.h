#pragma once

#include <QUrl>

namespace markora::update {

// Feeds and downloads come over HTTPS. Plain HTTP is accepted only from this machine's
// loopback interface, where no one on the network can alter it (a local test server).
bool isAllowedUpdateAddress(const QUrl& address);

} // namespace markora::update
