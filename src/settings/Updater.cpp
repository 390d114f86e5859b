/*
 * Decides once whether the build carries a usable update-signing key, and acts on that. An
 * unconfigured instance writes a notice to standard error when it is built. Its checkForUpdates
 * shows a modal information alert. A configured one returns from checkForUpdates without doing
 * anything.
 */
#include "settings/Updater.h"

#include "shared/AppInfo.h"

#include <QMessageBox>

#include <cstdio>

namespace markora {
namespace {
// A key equal to this marker counts as unset, just like an empty one.
constexpr auto placeholderKey = QLatin1StringView("REPLACE_WITH_PUBLIC_ED_KEY");
}

Updater::Updater(const QVariant& updatePublicKey)
    : m_isConfigured(isConfigured(updatePublicKey)) {
    if (!m_isConfigured)
        std::fprintf(stderr, "%s\n", qPrintable(logLine()));
}

// A function-local static is built on the first call only, so the notice is written at most once
// per process.
Updater& Updater::shared() {
    static Updater updater(QString::fromUtf8(appinfo::updatePublicKey));
    return updater;
}

bool Updater::isConfigured(const QVariant& updatePublicKey) {
    // Only a string can hold a key; any other variant type, including an invalid variant, means
    // not configured.
    if (updatePublicKey.typeId() != QMetaType::QString)
        return false;
    const QString key = updatePublicKey.toString();
    return !key.isEmpty() && key != placeholderKey;
}

QString Updater::logLine() {
    return QStringLiteral("[Updater] The update public key is unset or a placeholder; "
                          "automatic updates are disabled.");
}

void Updater::checkForUpdates() {
    // No update framework is linked yet, so a configured build has nothing to hand over to;
    // the build refuses a real key until there is one.
    if (m_isConfigured)
        return;
    // exec blocks until the user dismisses the alert; the temporary unique_ptr then destroys the
    // box.
    makeNotConfiguredAlert()->exec();
}

// Each call builds a fresh parentless box whose ownership passes to the caller.
std::unique_ptr<QMessageBox> Updater::makeNotConfiguredAlert() {
    auto alert = std::make_unique<QMessageBox>();
    alert->setIcon(QMessageBox::Information);
    alert->setWindowTitle(QStringLiteral("Markora"));
    alert->setText(QStringLiteral("Updates not configured"));
    alert->setInformativeText(
        QStringLiteral("This build of Markora was made without an update signing key, so "
                       "automatic updates are disabled. A release has to be produced with a "
                       "generated EdDSA key pair through the project's release procedure."));
    alert->setStandardButtons(QMessageBox::Ok);
    alert->setDefaultButton(QMessageBox::Ok);
    alert->setWindowModality(Qt::ApplicationModal);
    return alert;
}

} // namespace markora
