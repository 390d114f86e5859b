/*
 * Runs the release signing shell script, which uses OpenSSL, and checks that its feed.json and
 * feed.json.sig pass the application's own checks. It makes an Ed25519 key in a temporary folder,
 * extracts the raw public key, and signs a small download and a notes file. It then verifies the
 * signature with FeedSignature and parses the feed with parseFeed. Finally it runs the script with
 * an http address and expects a nonzero exit. openssl, sh, tail and base64 must be on PATH, and
 * MARKORA_SOURCE_DIR must be defined at build time.
 */
#include "update/FeedSignature.h"
#include "update/UpdateFeed.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace markora::update;

namespace {

// Runs a program in the given folder and returns its standard output. Without exitCode, a nonzero
// exit fails the test and standard error is printed. With exitCode, the status is handed back
// unchecked for the caller to judge.
QByteArray run(const QString& program, const QStringList& arguments, const QString& folder,
               int* exitCode = nullptr) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << qPrintable(program);
    if (exitCode)
        *exitCode = process.exitCode();
    else
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    return process.readAllStandardOutput();
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    // Returns empty bytes when the file cannot be opened, so a missing output shows up as a failed
    // verify or parse rather than here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The maintainer's tools (OpenSSL) and the application's check (libsodium) must agree.
TEST(UpdateSigningScript, AFeedSignedByTheReleaseScriptVerifiesInTheApplication) {
    QTemporaryDir folder;
    const QString dir = folder.path();
    run("openssl", {"genpkey", "-algorithm", "ed25519", "-out", "release.key"}, dir);
    QProcess publicKey;
    publicKey.setWorkingDirectory(dir);
    // The DER form of an Ed25519 public key ends with the 32 raw key bytes, so tail -c 32 keeps
    // exactly what FeedSignature expects before base64 encodes it.
    publicKey.start("sh", {"-c", "openssl pkey -in release.key -pubout -outform DER | tail -c 32 | base64"});
    ASSERT_TRUE(publicKey.waitForFinished(30000));
    // trimmed drops the newline that base64 appends.
    const QString key = QString::fromLatin1(publicKey.readAllStandardOutput().trimmed());

    QFile download(QDir(dir).filePath("markora-0.2.0"));
    ASSERT_TRUE(download.open(QIODevice::WriteOnly));
    // Ten bytes, which the feed's size must report.
    download.write("a new copy");
    download.close();
    QFile notes(QDir(dir).filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    // The quote and the back slash check that the script escapes notes for JSON.
    notes.write("Quotes \" and \\ back slashes survive.\n");
    notes.close();

    const QString script = QStringLiteral(MARKORA_SOURCE_DIR "/scripts/sign-update.sh");
    // Argument order: key, download file, version, build, download address, notes file.
    run(script, {"release.key", "markora-0.2.0", "0.2.0", "70",
                 "https://example.org/markora-0.2.0", "notes.txt"},
        dir);

    const QByteArray feed = readAll(QDir(dir).filePath("feed.json"));
    // Verified over the bytes exactly as written to disk, with no reformatting.
    EXPECT_TRUE(FeedSignature(key).verifies(feed, readAll(QDir(dir).filePath("feed.json.sig"))));
    const auto parsed = parseFeed(feed);
    ASSERT_TRUE(std::holds_alternative<UpdateFeed>(parsed));
    const auto& release = std::get<UpdateFeed>(parsed);
    EXPECT_EQ(release.version, "0.2.0");
    EXPECT_EQ(release.build, 70);
    EXPECT_EQ(release.size, 10);
    EXPECT_EQ(release.sha256, QCryptographicHash::hash("a new copy", QCryptographicHash::Sha256));
    // The notes file's trailing newline is not part of the parsed notes.
    EXPECT_EQ(release.notes, "Quotes \" and \\ back slashes survive.");

    int exitCode = 0;
    // The exit code is taken so the expected failure is not reported as a test error.
    run(script, {"release.key", "markora-0.2.0", "0.2.0", "70", "http://example.org/m"}, dir,
        &exitCode);
    EXPECT_NE(exitCode, 0) << "a plain-HTTP download address is refused";
}
