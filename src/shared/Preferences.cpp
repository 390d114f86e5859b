#include "shared/Preferences.h"

#include <QSettings>

namespace markora {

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
          std::make_unique<QSettings>(QStringLiteral("Markora"), QStringLiteral("Markora"))) {}

Preferences::Preferences(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

Preferences::~Preferences() = default;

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
    if (m_settings->status() == QSettings::AccessError)
        return {};
    return m_settings->value(QString(key));
}

void Preferences::setValue(QLatin1StringView key, const QVariant& value) {
    m_settings->setValue(QString(key), value);
}

void Preferences::remove(QLatin1StringView key) {
    m_settings->remove(QString(key));
}

void Preferences::sync() {
    m_settings->sync();
}

} // namespace markora
