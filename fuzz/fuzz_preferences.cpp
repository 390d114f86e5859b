// A settings file with any content: every preference reads as a Boolean (its default when
// the stored value is not one), and the stored shortcut reads without harm.
#include "shared/Preferences.h"
#include "shortcut/ShortcutStorage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {
QString iniPath() {
    static const QString path =
        QDir::temp().filePath(QStringLiteral("markora-fuzz-%1.conf").arg(::getpid()));
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace markora;
    {
        QFile file(iniPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    Preferences preferences(iniPath());
    volatile bool sink = preferences.autoStartAnnotating();
    sink = preferences.spacebarPanEnabled();
    sink = preferences.showInDock();
    sink = preferences.hasRequestedScreenRecording();
    sink = preferences.moveUserDeclined();
    (void)sink;
    const QVariant stored = preferences.value(
        QLatin1StringView(shortcutPreferenceKey(GlobalShortcutName::toggleAnnotating).toLatin1()));
    (void)StoredShortcut::fromStoredValue(stored);
    return 0;
}
