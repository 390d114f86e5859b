#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;
class QSettings;

namespace markora {

namespace prefkeys {
inline constexpr QLatin1StringView autoStartAnnotating{"MK.settings.autoStartAnnotating"};
inline constexpr QLatin1StringView spacebarPanEnabled{"MK.settings.spacebarPanEnabled"};
inline constexpr QLatin1StringView showInDock{"MK.settings.showInDock"};
inline constexpr QLatin1StringView smoothStrokes{"MK.settings.smoothStrokes"};
inline constexpr QLatin1StringView hasRequestedScreenRecording{
    "MK.settings.hasRequestedScreenRecording"};
inline constexpr QLatin1StringView moveUserDeclined{"MK.move.userDeclined"};
// The user was told once how to bind the toggle where the desktop binds global keys itself.
inline constexpr QLatin1StringView hasExplainedDesktopShortcut{
    "MK.settings.hasExplainedDesktopShortcut"};
} // namespace prefkeys

// The user's preferences. A Boolean preference counts only when the stored value is a
// Boolean (or the text "true"/"false", which is how the settings file keeps Booleans);
// an absent key or any other value reads as the preference's default. A corrupt or
// unreadable settings file reads as all defaults.
//
// A settings file that fails while in use (its folder gone, the disk full, the file
// replaced by something unreadable) is re-opened on the next write, or on a read once
// `retryInterval` has passed since the last attempt failed (reads come often: on every
// key and press), and the failure is logged once. Meanwhile values read earlier keep their
// last known value rather than falling back to defaults, and writes that could not be saved
// are kept and written as soon as the file can be written again.
//
// Every change is announced: a write through any Preferences object of the same file
// reaches all of them at once, and once `watchFile` has been called a change that another
// process writes to the file is announced as soon as the file changes.
class Preferences : public QObject {
    Q_OBJECT
public:
    // The application's own settings file (organisation and application "Markora").
    Preferences();
    // A settings file of the caller's choosing, e.g. a private one in a test.
    explicit Preferences(const QString& iniPath);
    ~Preferences() override;
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    static Preferences& standard();

    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds retryInterval{5};
    // Where the time between attempts to mend a failed file comes from; tests set it.
    void setClock(std::function<Clock::time_point()> now) { m_now = std::move(now); }

    bool boolValue(QLatin1StringView key, bool defaultValue) const;
    void setBool(QLatin1StringView key, bool value);

    // The Boolean preferences with their defaults.
    bool autoStartAnnotating() const { return boolValue(prefkeys::autoStartAnnotating, true); }
    bool spacebarPanEnabled() const { return boolValue(prefkeys::spacebarPanEnabled, true); }
    bool showInDock() const { return boolValue(prefkeys::showInDock, true); }
    bool smoothStrokes() const { return boolValue(prefkeys::smoothStrokes, false); }
    bool hasRequestedScreenRecording() const {
        return boolValue(prefkeys::hasRequestedScreenRecording, false);
    }
    bool moveUserDeclined() const { return boolValue(prefkeys::moveUserDeclined, false); }

    QVariant value(QLatin1StringView key) const;
    void setValue(QLatin1StringView key, const QVariant& value);
    void remove(QLatin1StringView key);
    void sync();

    // Starts announcing changes that other processes make to the settings file.
    void watchFile();
    QString fileName() const;

signals:
    // The value stored under `key` changed, here or elsewhere.
    void valueChanged(const QString& key);

private:
    // Writes, then tells every Preferences object of this file what changed.
    void commit(const QString& key);
    QVariant read(const QString& key);
    // Re-opens a store that has failed and writes what could not be saved; true when the
    // store is usable and holds every change. `whenDue`: not before `retryInterval` has passed
    // since an attempt that failed.
    enum class Attempt { now, whenDue };
    bool recover(Attempt attempt = Attempt::now);
    void reopen();
    bool storeIsHealthy() const;
    // Writes the unsaved changes; true when the file took them.
    bool saveUnsaved();
    void reportFailureOnce();
    // Re-reads the file and announces every key whose value differs from what was known.
    void noticeChanges();
    void watchPaths();

    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_known;
    // What was last read or written per key, answered while the store cannot be read.
    QVariantMap m_lastKnown;
    // Changes not yet in the file; an invalid value stands for a removal.
    QVariantMap m_unsaved;
    bool m_failureReported = false;
    std::function<Clock::time_point()> m_now = &Clock::now;
    std::optional<Clock::time_point> m_lastFailedAttempt;
    QFileSystemWatcher* m_watcher = nullptr;
};

// The reading rule on its own, for values that come from elsewhere.
std::optional<bool> storedBoolean(const QVariant& stored);

} // namespace markora
