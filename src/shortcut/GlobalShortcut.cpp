/*
 * Keeps the system-wide grab for the toggle-annotating shortcut in step with the value stored in
 * Preferences. Nothing is grabbed until registerKeyUpHandler supplies a handler. From then on,
 * store, record and setRecording re-apply the grab through apply, which reads the stored value
 * each time rather than caching it. record tries a new combination before storing it, so a refused
 * one leaves the preferences untouched. apply reports a held combination once through onConflict.
 * adviseOnce hands desktop-binding advice to onDesktopBindingNeeded once per installation,
 * remembered by a preference flag.
 */
#include "shortcut/GlobalShortcut.h"

#include "shared/Preferences.h"
#include "shortcut/KeyCodeTable.h"

namespace markora {
namespace {
// The bytes live in a function-local static built on first use, so the returned view stays valid
// for the whole run; a view onto a temporary QByteArray would dangle.
QLatin1StringView preferenceKey() {
    static const QByteArray key =
        shortcutPreferenceKey(GlobalShortcutName::toggleAnnotating).toLatin1();
    return QLatin1StringView(key);
}
} // namespace

GlobalShortcut::GlobalShortcut(Preferences& preferences, platform::GlobalHotKey& hotKey,
                               QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_hotKey(hotKey) {
    // Releases that arrive before registerKeyUpHandler are dropped, because m_onKeyUp is still
    // empty.
    connect(&m_hotKey, &platform::GlobalHotKey::released, this, [this] {
        if (m_onKeyUp)
            m_onKeyUp();
    });
    // A change in the need for a desktop binding is ignored until a handler is registered;
    // registerKeyUpHandler then calls adviseOnce itself, so the first need is not lost.
    connect(&m_hotKey, &platform::GlobalHotKey::desktopBindingNeedChanged, this, [this] {
        if (m_onKeyUp)
            adviseOnce();
    });
}

void GlobalShortcut::registerKeyUpHandler(std::function<void()> onKeyUp) {
    m_onKeyUp = std::move(onKeyUp);
    // The stored combination is put in force first, then the advice is offered if the platform
    // still needs the desktop to bind it.
    apply();
    adviseOnce();
}

// Returns empty where the platform can grab keys itself. Without setDesktop, both this session's
// desktop and this process's toggle command are used. Once set, m_desktop decides both at once, so
// the desktop and the command always come from the same source.
QString GlobalShortcut::desktopBindingAdvice() const {
    if (!m_hotKey.needsDesktopBinding())
        return {};
    return desktopShortcutAdvice(m_desktop.value_or(desktopKindOfThisSession()), effectiveKeys(),
                                 m_desktop ? m_toggleCommand : toggleCommandOfThisProcess());
}

void GlobalShortcut::setDesktop(DesktopKind desktop, const QString& toggleCommand) {
    m_desktop = desktop;
    m_toggleCommand = toggleCommand;
}

void GlobalShortcut::adviseOnce() {
    const QString advice = desktopBindingAdvice();
    // The flag is read only when there is advice, so a session that needs no desktop binding never
    // uses up the one-time explanation.
    if (advice.isEmpty() || m_preferences.boolValue(prefkeys::hasExplainedDesktopShortcut, false))
        return;
    // The flag is written and synced before the callback runs, so a re-entrant call or a later
    // start already finds it set.
    m_preferences.setBool(prefkeys::hasExplainedDesktopShortcut, true);
    m_preferences.sync();
    if (onDesktopBindingNeeded)
        onDesktopBindingNeeded(advice);
}

StoredShortcut GlobalShortcut::stored() const {
    return StoredShortcut::fromStoredValue(m_preferences.value(preferenceKey()));
}

// A never-recorded shortcut falls back to defaultToggleAnnotatingShortcut; a cleared one yields
// none.
std::optional<KeyCombination> GlobalShortcut::effectiveKeys() const {
    return stored().effective(defaultToggleAnnotatingShortcut);
}

void GlobalShortcut::store(const StoredShortcut& shortcut) {
    const QVariant value = shortcut.toStoredValue();
    // toStoredValue gives an invalid QVariant only for the not-recorded state; removing the key
    // then lets the default apply again, while a cleared shortcut is kept as false.
    if (value.isValid())
        m_preferences.setValue(preferenceKey(), value);
    else
        m_preferences.remove(preferenceKey());
    m_preferences.sync();
    // Before registration, storing only changes the preferences; the grab waits for
    // registerKeyUpHandler.
    if (m_onKeyUp)
        apply();
}

// A cleared shortcut has no keys and goes straight to store. A key code with no table row is
// refused before anything changes. The trial grab is skipped before registration or while
// recording, and then store alone decides.
ShortcutRecorderTarget::Outcome GlobalShortcut::record(const StoredShortcut& shortcut) {
    const auto keys = shortcut.effective(defaultToggleAnnotatingShortcut);
    if (keys) {
        const auto hotKey = hotKeyFor(*keys);
        if (!hotKey)
            return Outcome::unsupportedKey;
        // Tried before anything is stored: a refused combination leaves the old one.
        if (m_onKeyUp && !m_isRecording) {
            const auto result = m_hotKey.setKeys(hotKey);
            if (result == platform::GlobalHotKey::GrabResult::heldByAnotherClient ||
                result == platform::GlobalHotKey::GrabResult::unknownKey) {
                // Re-grabs the combination that is still stored, so the previous shortcut is back
                // in force after the refused trial.
                apply();
                return result == platform::GlobalHotKey::GrabResult::heldByAnotherClient
                           ? Outcome::heldByAnotherClient
                           : Outcome::unsupportedKey;
            }
        }
    }
    // Any other grab result is accepted; store then calls apply, which sets the same keys a second
    // time.
    store(shortcut);
    return Outcome::accepted;
}

// Returns none both when the shortcut is off and when the stored code has no table row, so the
// recorder shows its empty text in either case.
std::optional<QKeyCombination> GlobalShortcut::currentShortcut() const {
    const auto keys = effectiveKeys();
    if (!keys)
        return std::nullopt;
    const auto entry = keyForCarbonCode(keys->carbonKeyCode);
    if (!entry)
        return std::nullopt;
    return QKeyCombination(qtModifiersFromCarbon(keys->carbonModifiers), Qt::Key(entry->qtKey));
}

// Modifiers are converted to the stored encoding; for example, Ctrl+Shift+A becomes key code 0
// with commandKey|shiftKey.
ShortcutRecorderTarget::Outcome GlobalShortcut::recordShortcut(std::optional<QKeyCombination> keys) {
    if (!keys)
        return record(StoredShortcut::cleared());
    const auto entry = keyForQtKey(keys->key());
    if (!entry)
        return Outcome::unsupportedKey;
    return record(StoredShortcut::recorded(
        {entry->carbonKeyCode, carbonModifiersFromQt(keys->keyboardModifiers())}));
}

// Repeated calls with the same value are ignored. Recording releases the grab so that typing the
// current combination reaches the recorder field instead of firing; ending recording re-applies
// the stored one.
void GlobalShortcut::setRecording(bool recording) {
    if (m_isRecording == recording)
        return;
    m_isRecording = recording;
    if (!m_onKeyUp)
        return;
    if (recording)
        m_hotKey.setKeys(std::nullopt);
    else
        apply();
}

// Uses the same modifier mapping as carbonModifiersFromQt: commandKey is Ctrl and controlKey is
// Super. For example, commandKey|optionKey grabs control and alt.
std::optional<platform::GlobalHotKey::Keys> GlobalShortcut::hotKeyFor(const KeyCombination& keys) {
    const auto entry = keyForCarbonCode(keys.carbonKeyCode);
    if (!entry)
        return std::nullopt;
    platform::GlobalHotKey::Keys result;
    result.keysym = entry->keysym;
    result.control = keys.carbonModifiers & carbon::commandKey;
    result.shift = keys.carbonModifiers & carbon::shiftKey;
    result.alt = keys.carbonModifiers & carbon::optionKey;
    result.super = keys.carbonModifiers & carbon::controlKey;
    return result;
}

// Does nothing while recording, which keeps the grab released. A cleared shortcut or an unmappable
// code passes nullopt and releases the grab. Only a combination held by another client is
// reported. m_reportedConflict suppresses a repeat for the same keys, but a different conflicting
// combination replaces it and is reported.
void GlobalShortcut::apply() {
    if (m_isRecording)
        return;
    const auto keys = effectiveKeys();
    const auto hotKey = keys ? hotKeyFor(*keys) : std::nullopt;
    const auto result = m_hotKey.setKeys(hotKey);
    if (result != platform::GlobalHotKey::GrabResult::heldByAnotherClient || !keys)
        return;
    if (m_reportedConflict == keys)
        return;
    m_reportedConflict = keys;
    if (onConflict)
        onConflict(QStringLiteral("%1 is already used by another application. Choose another "
                                  "shortcut for Markora in Settings, under Shortcuts.")
                       .arg(describe(*keys)));
}

} // namespace markora
