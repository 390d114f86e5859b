#pragma once

#include "update/InstallationKind.h"
#include "update/UpdateClient.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace markora {
class Preferences;
}

namespace markora::update {

class PreviousCopy;

// What the update check is doing and has found, as the update window shows it.
struct UpdateStatus {
    enum class Phase {
        idle,
        checking,
        upToDate,
        available,        // a portable copy: can be installed and restarted
        availableForPackage, // installed by the package manager: it installs the new version
        downloading,
        restarting,
        failed,
        developmentBuild,
    };
    Phase phase = Phase::idle;
    QString title;
    QString detail;
    QString notes;
    qint64 received = 0;
    qint64 total = 0;
    bool userInitiated = false;
};

// Runs update checks for a configured build: automatically on the schedule, and when the
// user asks. Installs an update only into a portable copy; package installs and
// development builds are never touched.
class UpdateController : public QObject {
    Q_OBJECT
public:
    struct Setup {
        QString currentVersion;
        int currentBuild = 0;
        Installation installation;
        // Starts the copy at the path as the new instance. `tookOver(true)` runs just before
        // this instance quits for it; `tookOver(false)` when it could not start, ended, or
        // did not take over in time, and this instance goes on.
        std::function<void(const QString& executable, std::function<void(bool tookOver)>)>
            handOverTo;
        // Whether this process is handing over to a new instance already, whatever started
        // it (a relaunch, a move): a second hand-over would cut across the first.
        std::function<bool()> isHandingOver = [] { return false; };
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    };

    UpdateController(std::unique_ptr<UpdateClient> client, Setup setup, Preferences& preferences,
                     QObject* parent = nullptr);
    ~UpdateController() override;

    // Automatic checks: a minute after launch, then daily (remembered across launches).
    void startSchedule();
    void checkNow(bool userInitiated);
    void installAndRestart();
    void cancel();

    const UpdateStatus& status() const { return m_status; }
    std::function<void(const UpdateStatus&)> onStatusChanged;

    static constexpr QLatin1StringView lastCheckKey{"MK.update.lastCheck"};
    // The newest release a signed feed has offered so far: an older one is a replay.
    static constexpr QLatin1StringView newestSeenVersionKey{"MK.update.newestSeenVersion"};
    static constexpr QLatin1StringView newestSeenBuildKey{"MK.update.newestSeenBuild"};
    // What the window says when the new copy did not take over and the old one was put back.
    static constexpr QLatin1StringView notStartedMessage{
        "The new version could not start; Markora was not changed."};

private:
    void finishCheck(UpdateClient::FeedResult result);
    // Refuses (and says so) a release older than one a signed feed offered before.
    bool refusedAsReplay(const UpdateFeed& release);
    void finishHandOver(bool tookOver, PreviousCopy& previous);
    void setStatus(UpdateStatus status);
    void fail(const QString& title, const QString& message);
    void scheduleNext();
    QDateTime lastCheck() const;

    std::unique_ptr<UpdateClient> m_client;
    Setup m_setup;
    Preferences& m_preferences;
    QTimer m_scheduleTimer;
    bool m_isScheduled = false;
    UpdateStatus m_status;
    std::optional<UpdateFeed> m_release;
};

} // namespace markora::update
