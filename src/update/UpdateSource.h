#pragma once

#include <QString>

namespace markora::update {

// Where a build's updates come from: the key that signs its feed and the feed's address.
struct UpdateSource {
    QString publicKey; // base64 of the Ed25519 public key; the placeholder when unset
    QString feedUrl;
};

// This executable's source: the values the build was configured with. An executable may
// link a definition of its own ahead of the libraries instead; the updater's end-to-end
// test builds a copy that way.
UpdateSource buildUpdateSource();

} // namespace markora::update
