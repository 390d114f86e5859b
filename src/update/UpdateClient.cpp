/*
 * Fetches the signed update feed and verified downloads through one QNetworkAccessManager, keeping
 * at most one reply in flight in m_reply. Every request starts in get(), which applies the stall
 * timeout, a total deadline and the redirect check. fetchBounded collects a body up to a byte
 * limit. fetchFeed chains the feed, its ".sig" file, the signature check and parsing. download
 * streams into a temporary file while hashing it and, once size, digest and sync check out, hands
 * the file on as a StagedFile. Each finished handler first compares its reply with m_reply, so a
 * reply abandoned by cancel() or by a newer request reports nothing.
 */
#include "update/UpdateClient.h"

#include "update/UpdateAddressPolicy.h"
#include "update/UpdateInstaller.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>
#include <QTimer>

#include <memory>
#include <unistd.h>
#include <utility>

namespace markora::update {
namespace {
// A chain of redirects longer than this is a loop or a detour.
constexpr int maximumRedirects = 5;
} // namespace

StagedFile::StagedFile(QString path)
    : m_path(std::move(path)) {}

// Removes the staged file unless its ownership moved away or keep() cleared the path.
StagedFile::~StagedFile() {
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

// Leaves the source with an empty path, so only one object removes the file.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : m_path(std::exchange(other.m_path, {})) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        // Removes the file this object held before it takes over the other's, since nothing else
        // would remove it.
        if (!m_path.isEmpty())
            QFile::remove(m_path);
        m_path = std::exchange(other.m_path, {});
    }
    return *this;
}

UpdateClient::UpdateClient(QUrl feedUrl, FeedSignature signature, Limits limits, QObject* parent)
    : QObject(parent)
    , m_feedUrl(std::move(feedUrl))
    , m_signature(std::move(signature))
    , m_limits(limits)
    , m_network(new QNetworkAccessManager(this)) {
    // Every redirect is held to the address policy of the first request (see get()).
    m_network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

UpdateClient::~UpdateClient() {
    cancel();
}

void UpdateClient::cancel() {
    // Disconnects this object's handlers before aborting, so the finished signal of the aborted
    // reply reaches neither fetchBounded nor download. The redirect and deadline handlers are
    // bound to the reply and go away with it.
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

QNetworkReply* UpdateClient::get(const QUrl& address, std::chrono::milliseconds totalTimeout) {
    // Abandons any request in flight, which keeps m_reply to one reply at a time.
    cancel();
    QNetworkRequest request(address);
    // Used as the stall limit: Qt aborts a transfer that receives nothing for this long (30 s by
    // default).
    request.setTransferTimeout(static_cast<int>(m_limits.stallTimeout.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setMaximumRedirectsAllowed(maximumRedirects);
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    // A relative redirect target is resolved against the reply's current address. Every redirect,
    // including those of a download, is judged against the feed's address, so a download can reach
    // this machine only when the feed is on it.
    connect(reply, &QNetworkReply::redirected, reply, [reply, feed = m_feedUrl](const QUrl& to) {
        const QUrl next = reply->url().resolved(to);
        if (isAllowedRedirect(feed, next)) {
            emit reply->redirectAllowed();
            return;
        }
        // The refused address is stored on the reply so that failureOf can name it; the abort on
        // its own would look like a cancellation.
        reply->setProperty("markoraRefusedRedirect", next);
        reply->abort();
    });
    // A server that trickles bytes forever is as stuck as a silent one.
    auto* deadline = new QTimer(reply);
    // The timer is a child of the reply, so it is deleted with the reply and cannot fire for a
    // later request.
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply] {
        reply->setProperty("markoraTimedOut", true);
        reply->abort();
    });
    // By default this is 60 s each for the feed and its signature, and 30 minutes for a download.
    deadline->start(totalTimeout);
    return reply;
}

UpdateFailure UpdateClient::failureOf(QNetworkReply* reply, bool timedOut) {
    // A refused redirect is checked first because its abort also produces OperationCanceledError,
    // which would otherwise be reported as a time-out.
    const QUrl refused = reply->property("markoraRefusedRedirect").toUrl();
    if (refused.isValid())
        return {QStringLiteral("The update server sent Markora on to %1, which is not secure; "
                               "only HTTPS is used.")
                    .arg(refused.toDisplayString())};
    if (timedOut || reply->property("markoraTimedOut").toBool() ||
        reply->error() == QNetworkReply::OperationCanceledError ||
        reply->error() == QNetworkReply::TimeoutError)
        return {QStringLiteral("The update server did not answer in time.")};
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only statuses of 400 and above carry their code, which fetchFeed uses to recognise a missing
    // signature (404).
    if (status >= 400)
        return {QStringLiteral("The update server answered with an error (HTTP %1).").arg(status),
                status};
    return {QStringLiteral("Could not reach the update server (%1).").arg(reply->errorString())};
}

void UpdateClient::fetchBounded(const QUrl& address, qint64 limit,
                                std::function<void(std::variant<QByteArray, UpdateFailure>)> done) {
    // Checked before any request is made, so a refused address never opens a connection.
    if (!isAllowedUpdateAddress(address)) {
        done(UpdateFailure{QStringLiteral("The update address %1 is not secure; only HTTPS is "
                                          "used.").arg(address.toDisplayString())});
        return;
    }
    QNetworkReply* reply = get(address, m_limits.feedTotalTimeout);
    // Shared pointers, so both handlers see the same buffer and flag after this call has returned.
    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::readyRead, this, [reply, body, tooLarge, limit] {
        body->append(reply->readAll());
        // For example, with a limit of 1000 bytes, a body that reaches 1001 aborts the transfer at
        // once.
        if (body->size() > limit) {
            *tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, tooLarge, done] {
        // A reply abandoned by cancel() or by a newer get() is no longer m_reply, so it reports
        // nothing.
        if (m_reply != reply)
            return;
        m_reply = nullptr;
        // deleteLater, because the reply is still emitting finished.
        reply->deleteLater();
        if (reply->isOpen())
            body->append(reply->readAll());
        // Checked before the reply's error because the abort it caused leaves
        // OperationCanceledError, which failureOf would report as a time-out.
        if (*tooLarge) {
            done(UpdateFailure{QStringLiteral("The update server sent more than expected.")});
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            done(failureOf(reply, false));
            return;
        }
        done(*body);
    });
}

void UpdateClient::fetchFeed(std::function<void(FeedResult)> done) {
    fetchBounded(m_feedUrl, maximumFeedBytes, [this, done](auto feedBytes) {
        if (auto* failure = std::get_if<UpdateFailure>(&feedBytes)) {
            done(*failure);
            return;
        }
        const QByteArray feed = std::get<QByteArray>(feedBytes);
        QUrl signatureUrl = m_feedUrl;
        // Appends only to the path and keeps scheme, host and query, so …/feed becomes …/feed.sig.
        signatureUrl.setPath(m_feedUrl.path() + QStringLiteral(".sig"));
        // This fetch starts inside the first fetch's finished handler, after m_reply was cleared,
        // so the cancel() in get() has nothing to abandon.
        fetchBounded(signatureUrl, maximumSignatureBytes, [this, feed, done](auto signature) {
            if (auto* failure = std::get_if<UpdateFailure>(&signature)) {
                // A missing signature (404) gets its own message; any other failure passes through
                // unchanged.
                done(failure->httpStatus == 404
                         ? UpdateFailure{QStringLiteral("The update information has no signature.")}
                         : *failure);
                return;
            }
            // Not one field of the feed is looked at before its signature checks out.
            if (!m_signature.verifies(feed, std::get<QByteArray>(signature))) {
                done(UpdateFailure{QStringLiteral(
                    "The update information is not signed with Markora's key.")});
                return;
            }
            auto parsed = parseFeed(feed);
            if (auto* error = std::get_if<FeedError>(&parsed)) {
                done(UpdateFailure{
                    QStringLiteral("The update information could not be read: %1.")
                        .arg(error->reason)});
                return;
            }
            done(std::get<UpdateFeed>(parsed));
        });
    });
}

void UpdateClient::download(const UpdateFeed& release, const QString& folder,
                            std::function<void(qint64, qint64)> progress,
                            std::function<void(DownloadResult)> done) {
    if (!isAllowedUpdateAddress(release.downloadUrl)) {
        done(UpdateFailure{QStringLiteral("The download address is not secure.")});
        return;
    }
    // A shared pointer to a unique_ptr, so the handlers share one slot and the finished handler
    // can destroy the QTemporaryFile through it while the lambdas still exist.
    auto file = std::make_shared<std::unique_ptr<QTemporaryFile>>(std::make_unique<QTemporaryFile>(
        QDir(folder).filePath(downloadPattern(QCoreApplication::applicationPid()))));
    if (!(*file)->open()) {
        done(UpdateFailure{QStringLiteral("Markora cannot write to %1 (%2).")
                               .arg(QDir::toNativeSeparators(folder), (*file)->errorString())});
        return;
    }
    QNetworkReply* reply = get(release.downloadUrl, m_limits.downloadTotalTimeout);
    auto hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
    auto received = std::make_shared<qint64>(0);
    auto problem = std::make_shared<QString>();
    connect(reply, &QNetworkReply::readyRead, this,
            [reply, file, hash, received, problem, release, progress] {
                const QByteArray chunk = reply->readAll();
                *received += chunk.size();
                // Counted before anything is hashed or written, so a server that sends more than
                // the feed's announced size is stopped before the excess reaches the file.
                if (*received > release.size) {
                    *problem = QStringLiteral("The download is larger than announced.");
                    reply->abort();
                    return;
                }
                hash->addData(chunk);
                // A short write also aborts. The partial file is left to QTemporaryFile's
                // auto-removal.
                if ((*file)->write(chunk) != chunk.size()) {
                    *problem = QStringLiteral("The download could not be written (%1).")
                                   .arg((*file)->errorString());
                    reply->abort();
                    return;
                }
                if (progress)
                    progress(*received, release.size);
            });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, file, hash, received, problem, release, done] {
                if (m_reply != reply)
                    return;
                m_reply = nullptr;
                reply->deleteLater();
                // A recorded problem is checked before the reply's error, since the abort it
                // caused would otherwise be reported as a cancelled or timed-out request.
                if (!problem->isEmpty()) {
                    done(UpdateFailure{*problem});
                    return;
                }
                if (reply->error() != QNetworkReply::NoError) {
                    done(failureOf(reply, false));
                    return;
                }
                // The size must match exactly, so a transfer that ended early without an error is
                // still refused.
                if (*received != release.size) {
                    done(UpdateFailure{QStringLiteral(
                        "The download does not have the announced size.")});
                    return;
                }
                if (hash->result() != release.sha256) {
                    done(UpdateFailure{QStringLiteral(
                        "The download does not match its announced checksum.")});
                    return;
                }
                QTemporaryFile& written = **file;
                // Flushed and synced so the bytes are on disk before the file is used.
                if (!written.flush() || ::fsync(static_cast<int>(written.handle())) != 0) {
                    done(UpdateFailure{QStringLiteral("The download could not be written.")});
                    return;
                }
                // Its descriptor must be closed before anything runs the file: a file open
                // for writing cannot be executed (ETXTBSY), and QTemporaryFile::close()
                // leaves the descriptor open. Only dropping the object closes it.
                written.setAutoRemove(false);
                // The name is taken before reset(), because the QTemporaryFile no longer exists
                // afterwards. From here on, StagedFile removes the file unless it is kept.
                StagedFile staged(written.fileName());
                file->reset();
                done(VerifiedDownload{std::move(staged), release});
            });
}

} // namespace markora::update
