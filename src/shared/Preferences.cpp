/*
 * Keeps preferences in a QSettings store with three maps: pending writes not yet in the file, the
 * last value seen per key for reads while the store fails, and the last announced value per key
 * for change detection. A write goes to the maps, then commit runs recover, which reopens a failed
 * store and flushes pending writes, and then every live object on the same file re-reads the key
 * and emits valueChanged if it differs. After watchFile, file system events run noticeChanges,
 * which compares the whole file with what was announced.
 */
#include "shared/Preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSettings>

#include <algorithm>
#include <vector>

namespace markora {
namespace {

// Every live Preferences object, so that a write through one reaches the others.
std::vector<Preferences*>& livePreferences() {
    // Constructors add to this list and the destructor removes, so it holds only objects still
    // alive.
    static std::vector<Preferences*> all;
    return all;
}

} // namespace

// Only a Bool or the exact lower-case texts "true" and "false" count; "True", "1" or an int 1 give
// nullopt, so boolValue falls back to its default.
std::optional<bool> storedBoolean(const QVariant& stored) {
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (stored.typeId() == QMetaType::QString) {
        const auto text = stored.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

Preferences::Preferences()
    : m_settings(
          std::make_unique<QSettings>(QStringLiteral("Markora"), QStringLiteral("Markora"))) {
    livePreferences().push_back(this);
}

Preferences::Preferences(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {
    livePreferences().push_back(this);
}

Preferences::~Preferences() {
    auto& all = livePreferences();
    // Taken out before destruction ends, so commit never reaches a destroyed object.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

Preferences& Preferences::standard() {
    static Preferences preferences;
    return preferences;
}

bool Preferences::boolValue(QLatin1StringView key, bool defaultValue) const {
    return storedBoolean(value(key)).value_or(defaultValue);
}

void Preferences::setBool(QLatin1StringView key, bool value) {
    setValue(key, value);
}

QVariant Preferences::value(QLatin1StringView key) const {
    // Reading re-opens a failed store at most; what a caller sees stays what was stored.
    return const_cast<Preferences*>(this)->read(QString(key));
}

QVariant Preferences::read(const QString& key) {
    // Pending writes win: after a write the store could not take, the new value is still what
    // every read returns.
    if (m_unsaved.contains(key))
        return m_unsaved.value(key);
    // While the store fails and a retry is not yet due, the last value seen is answered rather
    // than a default.
    if (!recover(Attempt::whenDue))
        return m_lastKnown.value(key);
    const QVariant stored = m_settings->value(key);
    if (stored.isValid())
        m_lastKnown.insert(key, stored);
    else
        m_lastKnown.remove(key);
    return stored;
}

void Preferences::setValue(QLatin1StringView key, const QVariant& value) {
    // Recorded in both maps before commit, so if the save fails the value is still answered and
    // written on a later attempt.
    m_unsaved.insert(QString(key), value);
    m_lastKnown.insert(QString(key), value);
    commit(QString(key));
}

void Preferences::remove(QLatin1StringView key) {
    // An invalid value marks a removal; saveUnsaved turns it into QSettings::remove.
    m_unsaved.insert(QString(key), QVariant());
    m_lastKnown.remove(QString(key));
    commit(QString(key));
}

void Preferences::sync() {
    // Writes what is pending and reads what others wrote, as QSettings::sync does.
    m_settings->sync();
    recover();
}

bool Preferences::storeIsHealthy() const {
    return m_settings->status() == QSettings::NoError;
}

bool Preferences::saveUnsaved() {
    for (auto it = m_unsaved.cbegin(); it != m_unsaved.cend(); ++it) {
        if (it.value().isValid())
            m_settings->setValue(it.key(), it.value());
        else
            m_settings->remove(it.key());
    }
    m_settings->sync();
    // Pending writes are cleared only once the file took them, so a failed save keeps them for the
    // next attempt.
    if (!storeIsHealthy())
        return false;
    m_unsaved.clear();
    return true;
}

void Preferences::reopen() {
    // QSettings keeps its first error for good: only a fresh object reads the file again.
    const QString file = m_settings->fileName();
    const QSettings::Format format = m_settings->format();
    m_settings = std::make_unique<QSettings>(file, format);
}

bool Preferences::recover(Attempt attempt) {
    // The common case, a healthy store with nothing pending, touches no file.
    if (storeIsHealthy() && m_unsaved.isEmpty())
        return true;
    // Each attempt reads the file afresh and writes it whole.
    const Clock::time_point now = m_now();
    // Reads are throttled: after a failure at 10 s, a read at 12 s (2 s < 5 s) returns false
    // without touching the file; one at 15 s tries again. Writes pass Attempt::now and always try.
    if (attempt == Attempt::whenDue && m_lastFailedAttempt &&
        now - *m_lastFailedAttempt < retryInterval)
        return false;
    if (!storeIsHealthy())
        reopen();
    if (storeIsHealthy() && saveUnsaved()) {
        m_lastFailedAttempt.reset();
        return true;
    }
    // The time of this failure starts the next retryInterval.
    m_lastFailedAttempt = now;
    reportFailureOnce();
    return false;
}

void Preferences::reportFailureOnce() {
    if (m_failureReported)
        return;
    // The flag is never cleared, so only the first failure of this object is logged.
    m_failureReported = true;
    qWarning("Markora cannot read or write its settings file %s; changes are kept in memory and "
             "saved once the file can be written again.",
             qPrintable(m_settings->fileName()));
}

QString Preferences::fileName() const {
    return m_settings->fileName();
}

void Preferences::commit(const QString& key) {
    recover();
    const QString file = fileName();
    // A copy: an announcement may create or destroy Preferences objects.
    const std::vector<Preferences*> all = livePreferences();
    for (Preferences* preferences : all) {
        // Objects are matched by the file name's text.
        if (preferences->fileName() != file)
            continue;
        // Other objects sync first so their QSettings sees what this one just wrote; this object
        // wrote in recover.
        if (preferences != this)
            preferences->m_settings->sync();
        const QVariant now = preferences->read(key);
        // Unchanged when the key is absent in both, or present in both with equal values; e.g. a
        // removal of a key never announced emits nothing.
        const bool unchanged = preferences->m_known.contains(key) == now.isValid() &&
                               preferences->m_known.value(key) == now;
        if (unchanged)
            continue;
        if (now.isValid())
            preferences->m_known.insert(key, now);
        else
            preferences->m_known.remove(key);
        emit preferences->valueChanged(key);
    }
}

void Preferences::watchFile() {
    if (m_watcher)
        return;
    // Seeded from the whole file so the first file event announces only keys that really differ.
    m_settings->sync();
    for (const QString& key : m_settings->allKeys())
        m_known.insert(key, m_settings->value(key));
    m_watcher = new QFileSystemWatcher(this);
    // The file is replaced on every write, which ends a watch on the file itself; the
    // folder's watch sees the replacement.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { noticeChanges(); });
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { noticeChanges(); });
    watchPaths();
}

void Preferences::watchPaths() {
    const QFileInfo file(fileName());
    // Re-adds the file watch that a replacement ended; the check avoids adding it twice.
    if (file.exists() && !m_watcher->files().contains(file.absoluteFilePath()))
        m_watcher->addPath(file.absoluteFilePath());
    // The folder is watched once; it stays watched when the file is replaced.
    if (file.absoluteDir().exists() && m_watcher->directories().isEmpty())
        m_watcher->addPath(file.absolutePath());
}

void Preferences::noticeChanges() {
    // Runs on every event so the file watch is armed again after each replacement.
    watchPaths();
    m_settings->sync();
    // A file that cannot be read right now (half written by someone else, say) has not
    // lost its values: wait for the next change.
    if (!recover())
        return;
    QVariantMap now;
    for (const QString& key : m_settings->allKeys())
        now.insert(key, m_settings->value(key));
    QStringList changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // New keys and keys with a different value.
        if (!m_known.contains(it.key()) || m_known.value(it.key()) != it.value())
            changed.append(it.key());
    }
    // Keys that have left the file count as changed too.
    for (auto it = m_known.cbegin(); it != m_known.cend(); ++it) {
        if (!now.contains(it.key()))
            changed.append(it.key());
    }
    // Replaced before emitting, so a handler that triggers another check compares against the new
    // state.
    m_known = now;
    for (const QString& key : changed)
        emit valueChanged(key);
}

} // namespace markora
