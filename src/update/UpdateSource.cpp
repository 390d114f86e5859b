/*
 * Decodes the build-time key and feed address from UTF-8 into an UpdateSource.
 */
#include "update/UpdateSource.h"

#include "shared/AppInfo.h"

namespace markora::update {

UpdateSource buildUpdateSource() {
    return {QString::fromUtf8(appinfo::updatePublicKey), QString::fromUtf8(appinfo::updateFeedUrl)};
}

} // namespace markora::update
