#pragma once

#include <QByteArray>
#include <QString>

namespace markora::update {

// Checks the detached Ed25519 signature of the feed's exact bytes against the public key
// the build carries. The key is base64 of its 32 raw bytes; the signature file holds base64
// of the 64 raw signature bytes (surrounding white space ignored). Anything malformed fails.
class FeedSignature {
public:
    explicit FeedSignature(const QString& publicKeyBase64);

    bool hasUsableKey() const { return m_publicKey.size() == 32; }
    bool verifies(const QByteArray& feed, const QByteArray& signatureFile) const;

private:
    QByteArray m_publicKey;
};

} // namespace markora::update
