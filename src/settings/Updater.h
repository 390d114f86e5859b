#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class QMessageBox;

namespace markora {

// The update check. Builds without a real update-signing key run without automatic
// updates: they say so once in the log at start-up, and explain it when the user asks
// for an update check.
class Updater {
public:
    explicit Updater(const QVariant& updatePublicKey);
    static Updater& shared();

    static bool isConfigured(const QVariant& updatePublicKey);
    bool isConfigured() const { return m_isConfigured; }

    // The "Check for Updates…" command.
    void checkForUpdates();

    // The alert shown when updates are not configured.
    static std::unique_ptr<QMessageBox> makeNotConfiguredAlert();
    static QString logLine();

private:
    bool m_isConfigured;
};

} // namespace markora
