#pragma once

#include "update/FeedSignature.h"
#include "update/UpdateFeed.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;

namespace markora::update {

struct UpdateFailure {
    QString message;
    int httpStatus = 0; // when the server answered with an error
};

// A file of ours, written, synced and closed, beside the copy it is to replace (same file
// system, so the swap is one rename). Dropping it removes the file unless it was kept.
class StagedFile {
public:
    explicit StagedFile(QString path);
    ~StagedFile();
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;

    const QString& path() const { return m_path; }
    // The file was put in place: its name belongs to the copy now.
    void keep() { m_path.clear(); }

private:
    QString m_path;
};

// A download whose size and SHA-256 matched the signed feed.
struct VerifiedDownload {
    StagedFile file;
    UpdateFeed release;
};

// Fetches the signed feed and the download it names. Every request is bounded: in bytes
// (the feed's and signature's limits, the feed's declared size), in silence (a server that
// sends nothing for `stallTimeout` is given up) and in total time.
class UpdateClient : public QObject {
    Q_OBJECT
public:
    struct Limits {
        std::chrono::milliseconds stallTimeout{30'000};
        std::chrono::milliseconds feedTotalTimeout{60'000};
        std::chrono::milliseconds downloadTotalTimeout{30 * 60'000};
    };

    // The signature is fetched from the feed's address with ".sig" appended.
    UpdateClient(QUrl feedUrl, FeedSignature signature, Limits limits, QObject* parent = nullptr);
    ~UpdateClient() override;

    using FeedResult = std::variant<UpdateFeed, UpdateFailure>;
    using DownloadResult = std::variant<VerifiedDownload, UpdateFailure>;

    // One fetch at a time; a new call abandons the one in flight without reporting it.
    void fetchFeed(std::function<void(FeedResult)> done);
    void download(const UpdateFeed& release, const QString& folder,
                  std::function<void(qint64 received, qint64 total)> progress,
                  std::function<void(DownloadResult)> done);
    void cancel();

private:
    struct Transfer;
    QNetworkReply* get(const QUrl& address, std::chrono::milliseconds totalTimeout);
    void fetchBounded(const QUrl& address, qint64 limit,
                      std::function<void(std::variant<QByteArray, UpdateFailure>)> done);
    static UpdateFailure failureOf(QNetworkReply* reply, bool timedOut);

    QUrl m_feedUrl;
    FeedSignature m_signature;
    Limits m_limits;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
};

} // namespace markora::update
