/*
 * Tests the update code paths. parseFeed turns compact JSON bytes into either an UpdateFeed or a
 * FeedError that names the field at fault. compareReleases orders versions by their numbers and
 * then by build. The address policy limits where feeds and redirects may lead. FeedSignature
 * checks detached libsodium signatures. classifyInstallation decides from a copy's path how that
 * copy is updated. UpdateSchedule gives the delay before the next check. Only the signature test
 * generates keys, and it calls sodium_init before any other libsodium call.
 */
#include "update/UpdateFeed.h"
#include "update/FeedSignature.h"
#include "update/InstallationKind.h"
#include "update/UpdateAddressPolicy.h"
#include "update/UpdateSchedule.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QTimeZone>

#include <gtest/gtest.h>
#include <sodium.h>

using namespace markora::update;
using namespace std::chrono_literals;

namespace {

// Baseline feed that every parsing case starts from. Each field holds a value parseFeed accepts,
// so a case that changes one field tests that field's check alone. sha256 is 64 hex 'a'
// characters, which decode to the 32 bytes of 0xaa expected below.
QJsonObject validFeed() {
    return QJsonObject{
        {"version", "0.2.0"},
        {"build", 70},
        {"releaseDate", "2026-12-01"},
        {"notes", "Faster drawing."},
        {"url", "https://downloads.example.org/markora-0.2.0"},
        {"sha256", QString(64, QChar('a'))},
        {"size", 1234},
    };
}

// Compact form, so the bytes that are signed and the bytes that are parsed are one exact string.
// The signature test depends on this, because a single added space already fails verification.
QByteArray bytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

TEST(UpdateFeed, AValidFeedIsReadFieldByField) {
    const auto parsed = parseFeed(bytes(validFeed()));
    ASSERT_TRUE(std::holds_alternative<UpdateFeed>(parsed));
    const auto& feed = std::get<UpdateFeed>(parsed);
    EXPECT_EQ(feed.version, "0.2.0");
    EXPECT_EQ(feed.build, 70);
    EXPECT_EQ(feed.releaseDate, QDate(2026, 12, 1));
    // The JSON key is "url", but it is read into downloadUrl.
    EXPECT_EQ(feed.downloadUrl, QUrl("https://downloads.example.org/markora-0.2.0"));
    // Each pair of hex 'a' characters becomes one byte 0xaa, so 64 characters give 32 bytes.
    EXPECT_EQ(feed.sha256, QByteArray(32, char(0xaa)));
    EXPECT_EQ(feed.size, 1234);
}

TEST(UpdateFeed, EveryFieldIsChecked) {
    struct Case {
        const char* field;
        QJsonValue value; // Undefined removes the field
    };
    // Each entry breaks one rule. version must be a non-empty string of numbers only, so a "-beta"
    // suffix, a JSON number or an empty string fail. build must be a non-negative whole number of
    // bounded size, so -1, 1.5, a string and 1e12 fail. url must be https with no user info.
    // sha256 must be exactly 64 hex digits. size must be a positive, bounded JSON number.
    const Case cases[] = {
        {"version", QJsonValue::Undefined}, {"version", "0.2.0-beta"}, {"version", 2},
        {"version", ""},                     {"build", -1},            {"build", 1.5},
        {"build", "70"},                     {"build", 1e12},          {"releaseDate", "yesterday"},
        {"notes", QJsonValue::Null},         {"url", "ftp://example.org/m"},
        {"url", "http://example.org/m"},     {"url", "https://user:pw@example.org/m"},
        {"url", "not a url"},                {"sha256", QString(63, QChar('a'))},
        {"sha256", QString(64, QChar('g'))}, {"size", 0},              {"size", 1e15},
        {"size", "12"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh valid feed, so exactly one field is wrong at a time.
        QJsonObject feed = validFeed();
        // Undefined marks a case that deletes the key instead of setting it.
        if (c.value.isUndefined())
            feed.remove(c.field);
        else
            feed[c.field] = c.value;
        const auto parsed = parseFeed(bytes(feed));
        // The value is printed wrapped in an object, because a bare QJsonValue cannot be written
        // as a document.
        ASSERT_TRUE(std::holds_alternative<FeedError>(parsed))
            << c.field << " = " << QJsonDocument(QJsonObject{{"v", c.value}}).toJson().constData();
        // The reason must contain the field's name, so an error that blames the wrong field fails
        // the case.
        EXPECT_TRUE(std::get<FeedError>(parsed).reason.contains(c.field));
    }
    // Input that is not a feed at all: empty bytes, a JSON array instead of an object, truncated
    // JSON, and a valid feed after 70 KiB of spaces. The last one is valid JSON, so its size alone
    // is what makes it fail.
    for (const QByteArray& garbage : {QByteArray(), QByteArray("[1,2]"), QByteArray("{\"version\":"),
                                      QByteArray(70 * 1024, ' ') + bytes(validFeed())})
        EXPECT_TRUE(std::holds_alternative<FeedError>(parseFeed(garbage)));
}

TEST(UpdateFeed, ReleasesCompareByVersionNumbersThenBuild) {
    struct Case {
        const char* a;
        int buildA;
        const char* b;
        int buildB;
        int expected;
    };
    const Case cases[] = {
        {"0.2.0", 1, "0.1.0", 99, 1},  {"0.10.0", 1, "0.9.0", 1, 1}, {"1.2", 5, "1.2.0", 5, 0},
        {"1.2.0", 4, "1.2.0", 5, -1},  {"0.1.0", 1, "0.1.1", 1, -1}, {"2", 0, "1.9.9.9", 0, 1},
    };
    // The expected values are exactly -1, 0 or 1, so the function must return a sign, not a
    // difference.
    for (const Case& c : cases)
        EXPECT_EQ(compareReleases(c.a, c.buildA, c.b, c.buildB), c.expected)
            << c.a << "(" << c.buildA << ") vs " << c.b << "(" << c.buildB << ")";
}

TEST(UpdateAddressPolicy, HttpsAnywherePlainHttpOnlyOnLoopback) {
    // https is allowed to any host. Plain http is allowed only to a literal loopback address,
    // meaning any 127.x.x.x or [::1]. The name localhost, LAN addresses, the file scheme, user
    // info and an empty address are all refused.
    const std::pair<const char*, bool> cases[] = {
        {"https://updates.example.org/feed.json", true},
        {"http://127.0.0.1:8080/feed.json", true},
        {"http://127.3.4.5/feed.json", true},
        {"http://[::1]:9000/feed.json", true},
        {"http://localhost/feed.json", false}, // a name is what the resolver says it is
        {"http://192.168.1.10/feed.json", false},
        {"http://updates.example.org/feed.json", false},
        {"file:///tmp/feed.json", false},
        {"https://user@updates.example.org/feed.json", false},
        {"", false},
    };
    for (const auto& [address, allowed] : cases)
        EXPECT_EQ(isAllowedUpdateAddress(QUrl(address)), allowed) << address;
}

TEST(UpdateAddressPolicy, ARedirectReachesThisMachineOnlyFromAFeedOnIt) {
    struct Case {
        const char* feed;
        const char* next;
        bool allowed;
    };
    const Case cases[] = {
        {"https://updates.example.org/feed.json", "https://mirror.example.net/feed.json", true},
        {"https://updates.example.org/feed.json", "http://127.0.0.1:8080/admin", false},
        {"https://updates.example.org/feed.json", "https://127.0.0.1:8443/admin", false},
        {"https://updates.example.org/feed.json", "http://[::1]:631/", false},
        {"https://updates.example.org/feed.json", "https://localhost/admin", false},
        {"https://updates.example.org/feed.json", "https://0.0.0.0:9000/", false},
        {"https://updates.example.org/feed.json", "http://mirror.example.net/feed.json", false},
        {"http://127.0.0.1:8080/feed.json", "http://127.0.0.1:9090/moved/feed.json", true},
        {"http://127.0.0.1:8080/feed.json", "https://updates.example.org/feed.json", true},
        {"http://127.0.0.1:8080/feed.json", "http://localhost:9090/feed.json", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAllowedRedirect(QUrl(c.feed), QUrl(c.next)), c.allowed)
            << c.feed << " -> " << c.next;
}

TEST(FeedSignature, OnlyTheExactBytesSignedByTheKeyVerify) {
    // sodium_init must run before keypair generation or signing. It returns 1 when libsodium is
    // already initialised, hence the test allows any value of zero or more.
    ASSERT_GE(sodium_init(), 0);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    unsigned char otherPublic[crypto_sign_PUBLICKEYBYTES];
    unsigned char otherSecret[crypto_sign_SECRETKEYBYTES];
    // The second key pair only supplies a public key that must reject the first pair's signature.
    crypto_sign_keypair(otherPublic, otherSecret);

    const QByteArray feed = bytes(validFeed());
    unsigned char signature[crypto_sign_BYTES];
    // Detached signature over exactly the feed's bytes. The null length pointer means the
    // signature length is not reported back.
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(feed.data()),
                         feed.size(), secretKey);
    // The signature file format FeedSignature reads: base64 of the raw signature plus a trailing
    // newline, which verifies must tolerate.
    const QByteArray signatureFile =
        QByteArray(reinterpret_cast<const char*>(signature), crypto_sign_BYTES).toBase64() + "\n";
    // The key FeedSignature takes is the base64 of the 32 raw public key bytes.
    const QString key = QByteArray(reinterpret_cast<const char*>(publicKey), 32).toBase64();

    const FeedSignature check(key);
    // Asserted first, so the verify results below cannot be explained by a key that was never
    // usable.
    ASSERT_TRUE(check.hasUsableKey());
    EXPECT_TRUE(check.verifies(feed, signatureFile));

    QByteArray tampered = feed;
    // A one-character change inside the signed bytes must break verification.
    tampered.replace("0.2.0", "0.2.1");
    EXPECT_FALSE(check.verifies(tampered, signatureFile));
    EXPECT_FALSE(check.verifies(feed + " ", signatureFile));
    EXPECT_FALSE(FeedSignature(QByteArray(reinterpret_cast<const char*>(otherPublic), 32).toBase64())
                     .verifies(feed, signatureFile));
    // Each broken signature file must give false: empty, not base64, cut to 40 characters, and
    // 4096 'A' characters, which decode fine but to the wrong length.
    for (const QByteArray& broken : {QByteArray(), QByteArray("not base64!"),
                                     signatureFile.left(40), QByteArray(4096, 'A')})
        EXPECT_FALSE(check.verifies(feed, broken)) << broken.left(40).constData();
    // Keys that are empty, placeholder text, too short once decoded, or not base64 all report that
    // no key is usable.
    for (const char* badKey : {"", "REPLACE_WITH_PUBLIC_ED_KEY", "AAAA", "####"})
        EXPECT_FALSE(FeedSignature(badKey).hasUsableKey()) << badKey;
}

TEST(InstallationKind, TheCopysPlaceDecidesHowItIsUpdated) {
    // Only this one build-tree marker file exists, so copies under that build folder count as
    // development copies.
    const auto buildTree = [](const QString& file) {
        return file == "/home/ada/src/markora/build/CMakeCache.txt";
    };
    // The user may write in the home folder only.
    const auto canWrite = [](const QString& folder) { return folder.startsWith("/home/ada/"); };
    struct Case {
        const char* copy;
        InstallationKind kind;
        const char* path;
        // Empty by default; only packages whose manager is named set it.
        const char* manager = "";
    };
    // System locations count as package. Some path prefixes also name the manager. Writable places
    // in the home folder count as portable, and the "." path part is cleaned out of the reported
    // path. Unwritable places outside package prefixes count as readOnly. The "/application" case
    // shows a package prefix must match a whole folder name, not just the leading text "/app".
    const Case cases[] = {
        {"/usr/bin/markora", InstallationKind::package, "/usr/bin/markora"},
        {"/opt/markora/bin/markora", InstallationKind::package, "/opt/markora/bin/markora"},
        {"/app/bin/markora", InstallationKind::package, "/app/bin/markora", "Flatpak"},
        {"/snap/markora/12/usr/bin/markora", InstallationKind::package,
         "/snap/markora/12/usr/bin/markora", "Snap"},
        {"/nix/store/0abc-markora-0.1.0/bin/markora", InstallationKind::package,
         "/nix/store/0abc-markora-0.1.0/bin/markora", "Nix"},
        {"/home/ada/Applications/markora", InstallationKind::portable,
         "/home/ada/Applications/markora"},
        {"/home/ada/Downloads/markora", InstallationKind::portable, "/home/ada/Downloads/markora"},
        {"/home/ada/Applications/./Markora.AppImage", InstallationKind::portable,
         "/home/ada/Applications/Markora.AppImage"},
        {"/srv/tools/Markora.AppImage", InstallationKind::readOnly, "/srv/tools/Markora.AppImage"},
        {"/application/markora", InstallationKind::readOnly, "/application/markora"},
        {"/home/ada/src/markora/build/src/markora", InstallationKind::development,
         "/home/ada/src/markora/build/src/markora"},
    };
    for (const Case& c : cases) {
        const Installation found = classifyInstallation(c.copy, buildTree, canWrite);
        EXPECT_EQ(found.kind, c.kind) << c.copy;
        EXPECT_EQ(found.path, c.path) << c.copy;
        EXPECT_EQ(found.manager, c.manager) << c.copy;
        // Every copy that does not update itself says why.
        EXPECT_EQ(whyNotUpdatedInPlace(found).isEmpty(), c.kind == InstallationKind::portable)
            << c.copy;
    }
    // A named manager appears in the message. An empty manager gives the generic package-manager
    // wording. readOnly names the folder that holds the copy, not the file.
    EXPECT_EQ(whyNotUpdatedInPlace({InstallationKind::package, "/app/bin/markora", "Flatpak"}),
              "This copy was installed by Flatpak, which also installs its updates.");
    EXPECT_EQ(whyNotUpdatedInPlace({InstallationKind::package, "/usr/bin/markora"}),
              "This copy was installed by your system's package manager, which also installs "
              "its updates.");
    EXPECT_EQ(whyNotUpdatedInPlace({InstallationKind::readOnly, "/srv/tools/Markora.AppImage"}),
              "This copy does not update itself: Markora cannot write to /srv/tools.");
}

TEST(UpdateSchedule, FirstAMinuteAfterLaunchThenDailyAcrossRestarts) {
    // Fixed UTC instant, so the expected delays do not depend on the local time zone.
    const QDateTime now(QDate(2026, 12, 16), QTime(12, 0), QTimeZone::utc());
    // A null last check means never checked, so the first check comes a minute after launch.
    EXPECT_EQ(UpdateSchedule::delayUntilNextCheck(now, QDateTime()), 60s);
    // Checked an hour ago, so 24h − 1h = 23h remain.
    EXPECT_EQ(UpdateSchedule::delayUntilNextCheck(now, now.addSecs(-3600)), 23h);
    EXPECT_EQ(UpdateSchedule::delayUntilNextCheck(now, now.addDays(-3)), 60s);
    // Only 10 s remain, but the one-minute floor after launch still applies.
    EXPECT_EQ(UpdateSchedule::delayUntilNextCheck(now, now.addSecs(-86400 + 10)), 60s)
        << "never sooner than a minute after launch";
    EXPECT_EQ(UpdateSchedule::delayUntilNextCheck(now, now.addSecs(7200)), 24h)
        << "a last check in the future counts as now";
}
