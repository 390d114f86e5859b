#pragma once

#include <QString>

namespace markora {

// "Start Markora at login": an autostart desktop entry in $XDG_CONFIG_HOME/autostart that
// starts this copy of Markora, present while the switch is on.
class LoginItem {
public:
    LoginItem(QString autostartFolder, QString applicationId, QString executable);
    // For this copy (shared/ThisCopy.h), in the user's autostart folder.
    static LoginItem forThisCopy();
    static QString defaultAutostartFolder();

    QString entryPath() const;
    // Whether an entry is there and not switched off (Hidden=true, as desktops write it).
    bool isEnabled() const;
    // Writes or removes the entry; false with `error` set when that failed.
    bool setEnabled(bool enabled, QString* error);
    // After this copy moved from `oldExecutable`: an entry that started the old place starts
    // this item's executable instead, switched on or off as it was. Any other entry stays as
    // it is. False with `error` set when the entry could not be rewritten.
    bool takeOverFrom(const QString& oldExecutable, QString* error);

private:
    QString m_folder;
    QString m_applicationId;
    QString m_executable;
};

} // namespace markora
