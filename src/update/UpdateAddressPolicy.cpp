#include "update/UpdateAddressPolicy.h"

#include <QHostAddress>

namespace markora::update {
namespace {

// A literal loopback address. A name, even "localhost", is whatever the resolver says it is.
bool isLiteralLoopback(const QUrl& address) {
    const QHostAddress host(address.host());
    return !host.isNull() && host.isLoopback();
}

// Whatever a connection to the host would reach on this machine: loopback, the unspecified
// address (which Linux connects to this machine) and the names that stand for it.
bool reachesThisMachine(const QUrl& address) {
    const QString name = address.host().toLower();
    if (name == QLatin1StringView("localhost") || name.endsWith(QLatin1StringView(".localhost")))
        return true;
    const QHostAddress host(name);
    return !host.isNull() &&
           (host.isLoopback() || host == QHostAddress::AnyIPv4 || host == QHostAddress::AnyIPv6);
}

} // namespace

bool isAllowedUpdateAddress(const QUrl& address) {
    if (!address.isValid() || address.host().isEmpty() || !address.userInfo().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1StringView("https"))
        return true;
    if (scheme != QLatin1StringView("http"))
        return false;
    return isLiteralLoopback(address);
}

bool isAllowedRedirect(const QUrl& feed, const QUrl& next) {
    if (!isAllowedUpdateAddress(next))
        return false;
    return !reachesThisMachine(next) || reachesThisMachine(feed);
}

} // namespace markora::update
