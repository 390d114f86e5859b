/*
 * Builds the text of freedesktop desktop entries and writes them to disk. `quoteExecArgument`
 * turns one path into an Exec value, `applicationEntry` puts that value into a complete entry and
 * gives up when the path was refused, and `writeEntry` saves the result through QSaveFile, so the
 * file already at the path is only replaced after the new contents were written in full.
 */
#include "desktop/DesktopEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace markora::desktopentry {

std::optional<QString> quoteExecArgument(const QString& argument) {
    QString quoted;
    quoted.reserve(argument.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : argument) {
        // Any C0 control character or DEL refuses the whole argument rather than being dropped, so
        // a path is never quietly turned into a different one.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
        // Inside double quotes these four take a backslash ...
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        // ... and a percent sign would start a field code.
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The key's value is a string first, where a backslash is itself escaped.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // For example, `/a$b` becomes `"/a\$b"` in the loop and `"/a\\$b"` after the doubling, while
    // `50%` becomes `"50%%"` and gets no backslash.
    return quoted;
}

std::optional<QString> applicationEntry(const QString& executable, const QString& iconName,
                                        bool autostart) {
    const auto exec = quoteExecArgument(executable);
    if (!exec)
        return std::nullopt;
    QString entry = QStringLiteral("[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Name=Markora\n"
                                   "GenericName=Screen Annotation\n"
                                   "Comment=Draw on top of everything on your screen\n"
                                   "Exec=%1\n"
                                   "Icon=%2\n"
                                   "Terminal=false\n"
                                   "Categories=Utility;Graphics;\n"
                                   "StartupNotify=false\n"
                                   "StartupWMClass=Markora\n")
                        .arg(*exec, iconName);
    // The key is appended after the fixed keys, so an entry built without it differs only by that
    // last line.
    if (autostart)
        entry += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return entry;
}

bool writeEntry(const QString& path, const QString& contents, QString* error) {
    // mkpath also succeeds when the folder already exists; `error` is written without a null
    // check, so callers must pass one.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("cannot create the folder of %1").arg(path);
        return false;
    }
    QSaveFile file(path);
    // The checks short-circuit, so a failed open skips the write, and without a successful commit
    // QSaveFile leaves the existing file untouched; errorString reports whichever step failed.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents.toUtf8()) < 0 || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace markora::desktopentry
