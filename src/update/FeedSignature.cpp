/*
 * Decodes the public key once at construction and blanks it unless its length is
 * `crypto_sign_PUBLICKEYBYTES`. `verifies` then checks a strictly decoded detached signature with
 * libsodium, and returns false when any step fails.
 */
#include "update/FeedSignature.h"

#include <sodium.h>

namespace markora::update {
namespace {

// Trims white space, then decodes strictly. Any invalid character gives an empty array, which then
// fails every length check.
QByteArray strictBase64(const QByteArray& text) {
    const auto decoded = QByteArray::fromBase64Encoding(
        text.trimmed(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

bool sodiumReady() {
    // `sodium_init` runs once per process and its result is cached; a negative result means
    // libsodium cannot be used.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

FeedSignature::FeedSignature(const QString& publicKeyBase64)
    : m_publicKey(strictBase64(publicKeyBase64.toLatin1())) {
    if (m_publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        m_publicKey.clear();
}

bool FeedSignature::verifies(const QByteArray& feed, const QByteArray& signatureFile) const {
    // A signature file over 1024 bytes is rejected before any decoding.
    if (!hasUsableKey() || !sodiumReady() || signatureFile.size() > 1024)
        return false;
    const QByteArray signature = strictBase64(signatureFile);
    if (signature.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(signature.constData()),
               reinterpret_cast<const unsigned char*>(feed.constData()),
               static_cast<unsigned long long>(feed.size()),
               reinterpret_cast<const unsigned char*>(m_publicKey.constData())) == 0;
}

} // namespace markora::update
