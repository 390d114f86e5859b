#pragma once

#include "update/InstallationKind.h"

#include <QString>
#include <QVariant>

#include <memory>

class QMessageBox;

namespace markora {

class Preferences;
namespace update {
class UpdateController;
class UpdateDialog;
struct UpdateStatus;
} // namespace update

// The update check. Builds without a real update-signing key run without automatic
// updates: they say so once in the log at start-up, and explain it when the user asks
// for an update check. Builds with a key check the signed feed a minute after launch and
// then daily, and when the user asks.
class Updater {
public:
    explicit Updater(const QVariant& updatePublicKey, const QString& feedUrl = {},
                     Preferences* preferences = nullptr);
    ~Updater();
    static Updater& shared();

    static bool isConfigured(const QVariant& updatePublicKey);
    bool isConfigured() const { return m_isConfigured; }

    // Why this copy does not install updates itself, in a sentence; empty when it does.
    QString whyNoUpdatesHere() const;

    // The "Check for Updates…" command.
    void checkForUpdates();

    // Present when configured; runs the checks.
    update::UpdateController* controller() const { return m_controller.get(); }
    update::UpdateDialog* dialog() const { return m_dialog.get(); }

    // The alert shown when updates are not configured.
    static std::unique_ptr<QMessageBox> makeNotConfiguredAlert();
    static QString logLine();

private:
    void present(const update::UpdateStatus& status);

    bool m_isConfigured;
    update::Installation m_installation;
    std::unique_ptr<update::UpdateController> m_controller;
    std::unique_ptr<update::UpdateDialog> m_dialog;
};

} // namespace markora
