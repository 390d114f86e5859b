/*
 * Turns the JSON of an update feed into an UpdateFeed, checking one field after another and
 * stopping at the first field that is absent, of the wrong JSON type or out of range, with that
 * field named in a FeedError. The helpers accept a field only when its JSON type matches, so a
 * number given as text counts as missing. The file also holds the version pattern and a numeric
 * ordering of releases by version and then build.
 */
#include "update/UpdateFeed.h"

#include "update/UpdateAddressPolicy.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace markora::update {
namespace {

// Absent keys and non-string values both give nullopt, e.g. "version": 2 is refused, not
// converted.
std::optional<QString> stringField(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1StringView(name));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// JSON numbers are doubles; only whole numbers in range count.
std::optional<qint64> wholeNumberField(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1StringView(name));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range tests run first, so the cast only sees values inside qint64. 9.0e15 is below 2^53,
    // so every accepted double is an exact integer. The round trip through the cast refuses
    // fractions such as 1.5.
    if (number < 0 || number > 9.0e15 || number != static_cast<double>(static_cast<qint64>(number)))
        return std::nullopt;
    return static_cast<qint64>(number);
}

FeedError missing(const char* name) {
    return {QStringLiteral("the field \"%1\" is missing or not valid").arg(QLatin1StringView(name))};
}

} // namespace

bool isVersionText(const QString& version) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    return pattern.match(version).hasMatch();
}

int compareReleases(const QString& versionA, int buildA, const QString& versionB, int buildB) {
    const QStringList a = versionA.split(u'.');
    const QStringList b = versionB.split(u'.');
    // A missing segment counts as 0: "1.2" against "1.2.1" compares 0 with 1 at index 2 and gives
    // -1. Leading zeros do not matter, so "1.02" equals "1.2".
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 left = i < a.size() ? a[i].toLongLong() : 0;
        const qint64 right = i < b.size() ? b[i].toLongLong() : 0;
        if (left != right)
            return left < right ? -1 : 1;
    }
    // The build decides only when every segment is equal: 1.2 build 7 against 1.2.0 build 9 gives
    // -1.
    return buildA == buildB ? 0 : (buildA < buildB ? -1 : 1);
}

std::variant<UpdateFeed, FeedError> parseFeed(const QByteArray& json) {
    // Checked before parsing, so an oversized document is never parsed at all.
    if (json.size() > maximumFeedBytes)
        return FeedError{QStringLiteral("the document is too large")};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return FeedError{QStringLiteral("the document is not a JSON object")};
    const QJsonObject object = document.object();

    UpdateFeed feed;
    const auto version = stringField(object, "version");
    if (!version || !isVersionText(*version))
        return missing("version");
    feed.version = *version;

    const auto build = wholeNumberField(object, "build");
    // The helper allows values up to 9.0e15, so anything above INT_MAX is refused here rather than
    // truncated.
    if (!build || *build > std::numeric_limits<int>::max())
        return missing("build");
    feed.build = static_cast<int>(*build);

    const auto date = stringField(object, "releaseDate");
    // Both a missing date and a date that is not ISO give an invalid QDate.
    feed.releaseDate = date ? QDate::fromString(*date, Qt::ISODate) : QDate();
    if (!feed.releaseDate.isValid())
        return missing("releaseDate");

    const auto notes = stringField(object, "notes");
    if (!notes)
        return missing("notes");
    feed.notes = *notes;

    const auto url = stringField(object, "url");
    // StrictMode makes a malformed address invalid instead of correcting it tolerantly.
    feed.downloadUrl = url ? QUrl(*url, QUrl::StrictMode) : QUrl();
    if (!feed.downloadUrl.isValid() || !isAllowedUpdateAddress(feed.downloadUrl))
        return missing("url");

    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const auto sha256 = stringField(object, "sha256");
    if (!sha256 || !hex.match(*sha256).hasMatch())
        return missing("sha256");
    // The pattern admits exactly 64 hex digits in either case, so fromHex always yields 32 bytes.
    feed.sha256 = QByteArray::fromHex(sha256->toLatin1());

    const auto size = wholeNumberField(object, "size");
    if (!size || *size < 1 || *size > maximumDownloadBytes)
        return missing("size");
    feed.size = *size;
    return feed;
}

} // namespace markora::update
