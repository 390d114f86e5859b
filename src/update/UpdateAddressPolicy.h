#pragma once

#include <QUrl>

namespace markora::update {

// Feeds and downloads come over HTTPS. Plain HTTP is accepted only from this machine's
// loopback interface, where no one on the network can alter it (a local test server).
bool isAllowedUpdateAddress(const QUrl& address);

// Where a redirect met while fetching from a feed at `feed` may lead: the same rules, and
// this machine itself only when the feed is on it. A server elsewhere must not be able to
// send the client to the services of the machine it runs on.
bool isAllowedRedirect(const QUrl& feed, const QUrl& next);

} // namespace markora::update
