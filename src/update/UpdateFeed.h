#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace markora::update {

// One release as the signed update feed describes it. Nothing in it is used before the
// feed's signature has been checked against the key the build carries.
struct UpdateFeed {
    QString version;     // "0.2.0"
    int build = 0;       // the build number, breaks ties between equal versions
    QDate releaseDate;
    QString notes;
    QUrl downloadUrl;
    QByteArray sha256;   // 32 raw bytes
    qint64 size = 0;     // bytes of the download

    friend bool operator==(const UpdateFeed&, const UpdateFeed&) = default;
};

// The largest feed document and download accepted; anything larger is refused unread.
inline constexpr qint64 maximumFeedBytes = 64 * 1024;
inline constexpr qint64 maximumSignatureBytes = 1024;
inline constexpr qint64 maximumDownloadBytes = qint64(512) * 1024 * 1024;

struct FeedError {
    QString reason;
};

// Reads the feed's JSON. Every field is required and checked: a version of dot-separated
// numbers, a non-negative build, an ISO date, a download address the update policy allows,
// a SHA-256 of 64 hex digits and a size between 1 byte and the download limit.
std::variant<UpdateFeed, FeedError> parseFeed(const QByteArray& json);

// Orders two releases by version (numerically, segment by segment; "1.2" equals "1.2.0")
// and then by build. Negative, zero or positive like a comparison function.
int compareReleases(const QString& versionA, int buildA, const QString& versionB, int buildB);

// Whether a version text is dot-separated decimal numbers ("0.1.0").
bool isVersionText(const QString& version);

} // namespace markora::update
