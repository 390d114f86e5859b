#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace markora {

class Preferences;

// Offers, at launch, to move a portable copy of Markora (a single executable or an
// AppImage, run from wherever it was downloaded) into ~/Applications, then reopens from
// there and sends the old copy to the trash. Packaged installs, copies already in an
// application folder and copies inside a CMake build tree are left alone.
class MoveToApplications {
public:
    enum class Answer { move, doNotMove, other };

    struct Places {
        QString executable;      // this copy (shared/ThisCopy.h)
        QString home;            // the user's home folder
        QString applicationsDir; // where desktop entries go ($XDG_DATA_HOME/applications)
        QString applicationId;
        QString autostartFolder; // where the login item lives ($XDG_CONFIG_HOME/autostart)
    };

    MoveToApplications(Preferences& preferences, Places places);
    // For the running copy and the user's own folders.
    static Places placesOfThisCopy();

    // Asks, when it should, and acts on the answer; launch goes on afterwards in every case.
    void promptToMoveIfNeeded();
    bool shouldPrompt() const;

    static bool isDevelopmentBuild(const QString& executable);
    static bool isInApplicationsFolder(const QString& executable, const QString& home);
    // ~/Applications joined with `name`, the folder created when missing; none when it
    // cannot be written.
    static std::optional<QString> applicationsDestination(const QString& home,
                                                          const QString& name);

    // Copies beside the destination, trashes what is in the way, renames the copy into place,
    // writes the desktop entry, points a login item of the old place at the new one and
    // relaunches from the copy. Refuses a destination that is the running file. On failure
    // shows "Move failed" and returns false with everything as it was.
    bool moveToApplications();

    // The user's side, the copying and the relaunch, replaceable in tests.
    std::function<Answer()> ask;
    std::function<void(const QString& informativeText)> showMoveFailure;
    std::function<void(const QString& newExecutable, const QString& oldExecutable)>
        relaunchFromNewLocation;
    // Writes a copy of `from` as the new file `to`; false with `error` set when it cannot.
    std::function<bool(const QString& from, const QString& to, QString* error)> copyFile;

private:
    Preferences& m_preferences;
    Places m_places;
};

} // namespace markora
