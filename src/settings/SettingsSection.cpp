/*
 * Maps each SettingsSection to its raw key, its sidebar title, its symbol and its tint.
 * settingsSectionFromRaw inverts rawValue by searching allSettingsSections. Each switch covers all
 * four enumerators, so the fallback after it is reached only for a value outside the enum.
 */
#include "settings/SettingsSection.h"

namespace markora {

QString rawValue(SettingsSection section) {
    switch (section) {
    case SettingsSection::general:
        return QStringLiteral("general");
    case SettingsSection::shortcuts:
        return QStringLiteral("shortcuts");
    case SettingsSection::permissions:
        return QStringLiteral("permissions");
    case SettingsSection::about:
        return QStringLiteral("about");
    }
    return {};
}

// The match is exact and case-sensitive: "General" or an empty string gives nullopt, and only
// "general" gives SettingsSection::general.
std::optional<SettingsSection> settingsSectionFromRaw(const QString& raw) {
    for (const SettingsSection section : allSettingsSections) {
        if (rawValue(section) == raw)
            return section;
    }
    return std::nullopt;
}

QString title(SettingsSection section) {
    switch (section) {
    case SettingsSection::general:
        return QStringLiteral("General");
    case SettingsSection::shortcuts:
        return QStringLiteral("Shortcuts");
    case SettingsSection::permissions:
        return QStringLiteral("Permissions");
    case SettingsSection::about:
        return QStringLiteral("About");
    }
    return {};
}

icons::Symbol symbol(SettingsSection section) {
    switch (section) {
    case SettingsSection::general:
        return icons::Symbol::gear;
    case SettingsSection::shortcuts:
        return icons::Symbol::keyboard;
    case SettingsSection::permissions:
        return icons::Symbol::lockShield;
    case SettingsSection::about:
        return icons::Symbol::infoCircle;
    }
    return icons::Symbol::gear;
}

QColor tint(SettingsSection section) {
    switch (section) {
    case SettingsSection::general:
        // A neutral grey at about 55% of full brightness on each channel.
        return QColor::fromRgbF(0.55f, 0.55f, 0.58f);
    case SettingsSection::shortcuts:
        return QColor(0, 122, 255); // system blue
    case SettingsSection::permissions:
        return QColor(255, 149, 0); // system orange
    case SettingsSection::about:
        return QColor(88, 86, 214); // system indigo
    }
    return Qt::gray;
}

} // namespace markora
