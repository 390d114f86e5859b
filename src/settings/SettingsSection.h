/*
 * Lists the sidebar's sections in display order. The sidebar's row numbers are positions in
 * allSettingsSections, so changing this order changes which pane each row opens.
 */
#pragma once

#include "shared/Icons.h"

#include <QColor>
#include <QString>

#include <array>
#include <optional>

namespace markora {

// The entries of the settings window's sidebar, in their order.
enum class SettingsSection { general, shortcuts, permissions, about };

inline constexpr std::array<SettingsSection, 4> allSettingsSections{
    SettingsSection::general, SettingsSection::shortcuts, SettingsSection::permissions,
    SettingsSection::about};

QString rawValue(SettingsSection section);
std::optional<SettingsSection> settingsSectionFromRaw(const QString& raw);
QString title(SettingsSection section);
icons::Symbol symbol(SettingsSection section);
QColor tint(SettingsSection section);

} // namespace markora
