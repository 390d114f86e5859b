/*
 * Builds the About pane's texts from values fixed at build time. Each missing or empty value is
 * replaced by a fixed default. One set of overloads takes the values directly, and the other reads
 * them from appinfo.
 */
#include "settings/AboutInfo.h"

#include "shared/AppInfo.h"

#include <QUrl>

namespace markora::about {
namespace {

std::optional<QString> fromBuild(const char* value) {
    const QString text = QString::fromUtf8(value);
    // A value CMake left empty counts as missing.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

QString appName(const std::optional<QString>& name) {
    return name.value_or(QStringLiteral("Markora"));
}

QString versionString(const std::optional<QString>& version, const std::optional<QString>& build) {
    return QStringLiteral("Version %1 (%2)")
        .arg(version.value_or(QStringLiteral("1.0")), build.value_or(QStringLiteral("1")));
}

QString compatibilityString(const std::optional<QString>& systemName,
                            const std::optional<QString>& minimumVersion) {
    QString version = minimumVersion.value_or(QStringLiteral("12.0"));
    // Only one trailing ".0" goes: "12.0" gives "12", "12.0.0" gives "12.0", and "12.1" stays.
    if (version.endsWith(QLatin1String(".0")))
        version.chop(2);
    return QStringLiteral("%1 %2 or later").arg(systemName.value_or(QStringLiteral("Debian")), version);
}

QString linkText(const QString& address) {
    // An address with no host, such as plain text, is shown whole.
    const QString host = QUrl(address).host();
    return host.isEmpty() ? address : host;
}

QString appName() {
    return appName(fromBuild(appinfo::name));
}

QString versionString() {
    return versionString(fromBuild(appinfo::version), fromBuild(appinfo::build));
}

QString compatibilityString() {
    return compatibilityString(fromBuild(appinfo::minimumSystemName),
                               fromBuild(appinfo::minimumSystemVersion));
}

QString website() {
    // The website has no fallback, so an empty build value stays empty.
    return QString::fromUtf8(appinfo::website);
}

} // namespace markora::about
