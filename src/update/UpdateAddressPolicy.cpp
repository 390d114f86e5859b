#include "update/UpdateAddressPolicy.h"

#include <QHostAddress>

namespace markora::update {

bool isAllowedUpdateAddress(const QUrl& address) {
    if (!address.isValid() || address.host().isEmpty() || !address.userInfo().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1StringView("https"))
        return true;
    if (scheme != QLatin1StringView("http"))
        return false;
    // Only literal loopback addresses: a name, even "localhost", is whatever the resolver
    // says it is.
    const QHostAddress host(address.host());
    return !host.isNull() && host.isLoopback();
}

} // namespace markora::update
