/*
 * Converts the stored preference value for a shortcut to a StoredShortcut and back. A missing
 * value means not recorded, so the default applies; false means cleared; a compact JSON object
 * holding the key code and modifier mask means recorded. Anything unreadable also counts as not
 * recorded, so a damaged value brings the default back rather than causing an error.
 */
#include "shortcut/ShortcutStorage.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace markora {
namespace {

constexpr auto keyCodeField = QLatin1StringView("carbonKeyCode");
constexpr auto modifiersField = QLatin1StringView("carbonModifiers");

// Accepts only JSON numbers that are whole and lie within int; 3.5, 1e12 or a numeric string all
// give none.
std::optional<int> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Out of int's range the conversion itself would be undefined.
    if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()))
        return std::nullopt;
    if (number != static_cast<double>(static_cast<int>(number)))
        return std::nullopt;
    return static_cast<int>(number);
}

} // namespace

StoredShortcut StoredShortcut::fromStoredValue(const QVariant& stored) {
    // Accepts the string "false" as well as a real bool. A true value counts as not recorded, not
    // as a recorded shortcut.
    if (stored.typeId() == QMetaType::Bool || stored == QVariant(QStringLiteral("false")))
        return stored.toBool() ? notRecorded() : cleared();
    // Any other type, such as a number or a list, counts as not recorded.
    if (stored.typeId() != QMetaType::QString && stored.typeId() != QMetaType::QByteArray)
        return notRecorded();

    const auto document = QJsonDocument::fromJson(stored.toString().toUtf8());
    if (!document.isObject())
        return notRecorded();
    const auto object = document.object();
    const auto keyCode = wholeNumber(object.value(keyCodeField));
    const auto modifiers = wholeNumber(object.value(modifiersField));
    // The key code must lie in 0 to 255 and the mask may use only known modifier bits. One bad
    // field rejects the whole value instead of keeping part of it.
    if (!keyCode || !modifiers || *keyCode < 0 || *keyCode > 0xFF || *modifiers < 0 ||
        (*modifiers & ~carbon::knownModifiers) != 0)
        return notRecorded();
    return recorded({*keyCode, *modifiers});
}

QVariant StoredShortcut::toStoredValue() const {
    // A not-recorded shortcut gives an invalid QVariant, which GlobalShortcut::store turns into
    // removing the key.
    switch (m_state) {
    case State::notRecorded:
        return {};
    case State::cleared:
        return false;
    case State::recorded: {
        QJsonObject object;
        object.insert(keyCodeField, m_keys.carbonKeyCode);
        object.insert(modifiersField, m_keys.carbonModifiers);
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    }
    // Reached only if m_state holds a value outside the enumerators.
    return {};
}

std::optional<KeyCombination>
StoredShortcut::effective(std::optional<KeyCombination> defaultKeys) const {
    // Only the not-recorded state falls back to defaultKeys; a cleared shortcut stays off even
    // when a default exists.
    switch (m_state) {
    case State::notRecorded:
        return defaultKeys;
    case State::cleared:
        return std::nullopt;
    case State::recorded:
        return m_keys;
    }
    return std::nullopt;
}

QString shortcutPreferenceKey(QLatin1StringView name) {
    // For example, the name toggleAnnotating gives "KeyboardShortcuts_toggleAnnotating".
    return QStringLiteral("KeyboardShortcuts_") + name;
}

} // namespace markora
