/*
 * Drives the update flow and reports it as a series of UpdateStatus values, each sent through
 * setStatus to onStatusChanged. A scheduled or user-started check fetches the feed, refuses one
 * older than the newest release seen before, compares it with the running version and, depending
 * on the installation kind, offers or only announces it. installAndRestart downloads the release,
 * replaces the copy in place and hands over to the new executable; finishHandOver then trashes or
 * restores the previous copy depending on the answer. Preferences keep the time of the last check
 * and the newest version and build seen, across runs.
 */
#include "update/UpdateController.h"

#include "shared/Preferences.h"
#include "update/UpdateInstaller.h"
#include "update/UpdateSchedule.h"

#include <QFileInfo>
#include <QPointer>

#include <cstdio>

namespace markora::update {

using Phase = UpdateStatus::Phase;

UpdateController::UpdateController(std::unique_ptr<UpdateClient> client, Setup setup,
                                   Preferences& preferences, QObject* parent)
    : QObject(parent)
    , m_client(std::move(client))
    , m_setup(std::move(setup))
    , m_preferences(preferences) {
    // Each finished check sets the next timeout through scheduleNext, and starting the timer again
    // replaces any pending one.
    m_scheduleTimer.setSingleShot(true);
    connect(&m_scheduleTimer, &QTimer::timeout, this, [this] { checkNow(false); });
}

UpdateController::~UpdateController() = default;

QDateTime UpdateController::lastCheck() const {
    // A missing or unreadable preference gives an invalid QDateTime.
    return QDateTime::fromString(m_preferences.value(lastCheckKey).toString(), Qt::ISODate);
}

void UpdateController::startSchedule() {
    // Development builds are never scheduled; a check the user starts still explains why.
    if (m_setup.installation.kind == InstallationKind::development)
        return;
    m_isScheduled = true;
    scheduleNext();
}

void UpdateController::scheduleNext() {
    // Until startSchedule has run, finished checks and cancel() leave the timer unset.
    if (!m_isScheduled)
        return;
    m_scheduleTimer.start(UpdateSchedule::delayUntilNextCheck(m_setup.now(), lastCheck()));
}

void UpdateController::setStatus(UpdateStatus status) {
    m_status = std::move(status);
    if (onStatusChanged)
        onStatusChanged(m_status);
}

void UpdateController::fail(const QString& title, const QString& message) {
    // A check the user did not start is also reported on stderr.
    if (!m_status.userInitiated)
        std::fprintf(stderr, "markora: update check: %s\n", qPrintable(message));
    setStatus({Phase::failed, title,
               message + QStringLiteral(" Your copy of Markora was not changed."), {}, 0, 0,
               m_status.userInitiated});
}

void UpdateController::checkNow(bool userInitiated) {
    if (m_setup.installation.kind == InstallationKind::development) {
        setStatus({Phase::developmentBuild,
                   QStringLiteral("Updates are off for development builds"),
                   QStringLiteral("This copy of Markora runs from a build folder. Build the "
                                  "new version from its source instead."),
                   {}, 0, 0, userInitiated});
        return;
    }
    // A check already running is joined, not restarted; the user now sees it. While
    // restarting, the copy kept for the way back must stay as it is: a second install would
    // replace it.
    if (m_status.phase == Phase::checking || m_status.phase == Phase::downloading ||
        m_status.phase == Phase::restarting) {
        // The flag can only turn on. setStatus sends the status again so listeners learn that the
        // user is now waiting for the result.
        m_status.userInitiated = m_status.userInitiated || userInitiated;
        setStatus(m_status);
        return;
    }
    // The instance that replaces this one checks for itself; should it not take over, this
    // one goes on, and so do its checks.
    if (m_setup.isHandingOver()) {
        // No check starts during a hand-over; only the timer is set again.
        scheduleNext();
        return;
    }
    setStatus({Phase::checking, QStringLiteral("Checking for updates…"), {}, {}, 0, 0,
               userInitiated});
    m_client->fetchFeed([this](UpdateClient::FeedResult result) { finishCheck(std::move(result)); });
}

void UpdateController::finishCheck(UpdateClient::FeedResult result) {
    // Recorded and rescheduled before the result is examined, so a failed or replayed feed still
    // counts as a check and the next one waits the usual delay.
    m_preferences.setValue(lastCheckKey, m_setup.now().toString(Qt::ISODate));
    scheduleNext();
    if (auto* failure = std::get_if<UpdateFailure>(&result)) {
        fail(QStringLiteral("Could not check for updates"), failure->message);
        return;
    }
    const UpdateFeed& release = std::get<UpdateFeed>(result);
    // A replayed feed has already been reported through fail().
    if (refusedAsReplay(release))
        return;
    const bool user = m_status.userInitiated;
    // Equal or older counts as up to date and drops any release kept from before, so
    // installAndRestart has nothing to install.
    if (compareReleases(release.version, release.build, m_setup.currentVersion,
                        m_setup.currentBuild) <= 0) {
        m_release.reset();
        setStatus({Phase::upToDate, QStringLiteral("Markora is up to date"),
                   QStringLiteral("Version %1 (%2) is the newest version.")
                       .arg(m_setup.currentVersion)
                       .arg(m_setup.currentBuild),
                   {}, 0, 0, user});
        return;
    }
    m_release = release;
    const QString title = QStringLiteral("Markora %1 is available").arg(release.version);
    // Told, but not offered: a copy that cannot be replaced here would fail only once the
    // whole download is in.
    const Installation& installation = m_setup.installation;
    // Package and read-only copies both get availableForPackage, which installAndRestart refuses,
    // unlike available.
    if (installation.kind == InstallationKind::package) {
        const bool system = installation.manager.isEmpty();
        setStatus(
            {Phase::availableForPackage, title,
             QStringLiteral("You have version %1. This copy was installed by %2: install "
                            "the new version with it%3")
                 .arg(m_setup.currentVersion,
                      system ? QStringLiteral("your system's package manager")
                             : installation.manager,
                      system ? QStringLiteral(" (for example with Software, Discover or apt).")
                             : QStringLiteral(".")),
             release.notes, 0, 0, user});
        return;
    }
    if (installation.kind == InstallationKind::readOnly) {
        setStatus({Phase::availableForPackage, title,
                   QStringLiteral("You have version %1. %2")
                       .arg(m_setup.currentVersion, whyNotUpdatedInPlace(installation)),
                   release.notes, 0, 0, user});
        return;
    }
    setStatus({Phase::available, title,
               QStringLiteral("You have version %1.").arg(m_setup.currentVersion), release.notes,
               0, 0, user});
}

bool UpdateController::refusedAsReplay(const UpdateFeed& release) {
    // A signed feed stays genuine forever: served again after a newer one, it would hold
    // this copy on an older release, with the faults the newer one fixed.
    const QString seenVersion = m_preferences.value(newestSeenVersionKey).toString();
    const int seenBuild = m_preferences.value(newestSeenBuildKey).toInt();
    // With no valid version stored, order is 1, so the first feed is accepted and recorded. Once
    // 2.1 build 40 is stored, a feed for 2.0 build 39 compares below it and is refused; the same
    // release served again compares equal, is accepted and stores nothing.
    const int order = isVersionText(seenVersion)
                          ? compareReleases(release.version, release.build, seenVersion, seenBuild)
                          : 1;
    if (order < 0) {
        fail(QStringLiteral("Could not check for updates"),
             QStringLiteral("The update information (version %1, build %2) is older than one "
                            "received before (version %3, build %4), so it is not used.")
                 .arg(release.version)
                 .arg(release.build)
                 .arg(seenVersion)
                 .arg(seenBuild));
        return true;
    }
    if (order > 0) {
        m_preferences.setValue(newestSeenVersionKey, release.version);
        m_preferences.setValue(newestSeenBuildKey, release.build);
    }
    return false;
}

void UpdateController::finishHandOver(bool tookOver, PreviousCopy& previous) {
    if (tookOver) {
        // The new instance took over, so the previous copy goes to the trash.
        previous.moveToTrash();
        return;
    }
    QString message = notStartedMessage;
    // restore() returns a problem only when it fails; the message then says where the previous
    // copy is kept.
    if (const auto problem = previous.restore())
        message = QStringLiteral("The new version could not start, and the previous copy could "
                                 "not be put back (%1); it is kept as %2.")
                      .arg(*problem, previous.keptAt());
    std::fprintf(stderr, "markora: update: %s\n", qPrintable(message));
    setStatus({Phase::failed, QStringLiteral("Update failed"), message, {}, 0, 0, true});
    // A scheduled check that came due while restarting was joined to it: this copy goes on,
    // and so do its checks.
    scheduleNext();
}

void UpdateController::installAndRestart() {
    // Only a release offered as available can be installed, and not during a hand-over. The
    // downloading phase set below makes a repeated call return here.
    if (m_status.phase != Phase::available || !m_release || m_setup.isHandingOver())
        return;
    // Copied because a later check may reset m_release while this download runs.
    const UpdateFeed release = *m_release;
    const QString target = m_setup.installation.path;
    setStatus({Phase::downloading, QStringLiteral("Downloading Markora %1…").arg(release.version),
               {}, {}, 0, release.size, true});
    m_client->download(
        release, QFileInfo(target).absolutePath(),
        [this](qint64 received, qint64 total) {
            // Progress updates the current status in place and sends it again.
            m_status.received = received;
            m_status.total = total;
            setStatus(m_status);
        },
        [this, target](UpdateClient::DownloadResult result) {
            if (auto* failure = std::get_if<UpdateFailure>(&result)) {
                fail(QStringLiteral("Update failed"), failure->message);
                return;
            }
            auto& download = std::get<VerifiedDownload>(result);
            // Yields either a reason for failure or the PreviousCopy needed to undo the swap.
            auto replaced = replaceInPlace(download, target);
            if (auto* reason = std::get_if<QString>(&replaced)) {
                fail(QStringLiteral("Update failed"), *reason);
                return;
            }
            // Held in a shared pointer so every copy of the hand-over callback uses the same
            // PreviousCopy.
            auto previous =
                std::make_shared<PreviousCopy>(std::get<PreviousCopy>(std::move(replaced)));
            setStatus({Phase::restarting, QStringLiteral("Restarting Markora…"), {}, {}, 0, 0,
                       true});
            if (m_setup.handOverTo)
                m_setup.handOverTo(target, [self = QPointer(this), previous](bool tookOver) {
                    if (self)
                        self->finishHandOver(tookOver, *previous);
                });
        });
}

void UpdateController::cancel() {
    // The client abandons the reply without reporting it, so the status is reset here instead.
    m_client->cancel();
    // A restarting status is left alone, because the hand-over is already under way.
    if (m_status.phase == Phase::checking || m_status.phase == Phase::downloading)
        setStatus({Phase::idle, {}, {}, {}, 0, 0, false});
    scheduleNext();
}

} // namespace markora::update
