/*
 * Wires updating into the application. Construction first clears what interrupted updates left
 * beside a portable copy. Then, only for a build with a usable public key, it creates an
 * UpdateClient and an UpdateController and starts the schedule. Status changes go from the
 * controller to present, which filters out automatic steps not worth showing and creates the
 * UpdateDialog on first need. A build without a key keeps no controller: it logs a line and
 * answers the user's check with a modal alert. shared gives one instance per process, built from
 * the executable's UpdateSource.
 */
#include "update/Updater.h"

#include "platform/Relaunch.h"
#include "shared/AppInfo.h"
#include "shared/Preferences.h"
#include "update/UpdateController.h"
#include "update/UpdateDialog.h"
#include "update/UpdateInstaller.h"
#include "update/UpdateSource.h"

#include <QApplication>
#include <QMessageBox>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace markora {
namespace {
// isConfigured treats a key equal to this text like no key at all.
constexpr auto placeholderKey = QLatin1StringView("REPLACE_WITH_PUBLIC_ED_KEY");
}

Updater::Updater(const QVariant& updatePublicKey, const QString& feedUrl, Preferences* preferences)
    : m_isConfigured(isConfigured(updatePublicKey))
    , m_installation(update::currentInstallation()) {
    // What an update that was cut short left beside this copy goes once its process has.
    if (m_installation.kind == update::InstallationKind::portable)
        update::clearLeftovers(m_installation.path, [](qint64 pid) {
            // Signal 0 only probes. Success, or EPERM (the process exists but belongs to another
            // user), counts as running; any other failure counts as gone.
            return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
        });
    if (!m_isConfigured) {
        std::fprintf(stderr, "%s\n", qPrintable(logLine()));
        return;
    }
    using namespace update;
    auto client = std::make_unique<UpdateClient>(
        QUrl(feedUrl), FeedSignature(updatePublicKey.toString()), UpdateClient::Limits{});
    UpdateController::Setup setup;
    setup.currentVersion = QString::fromUtf8(appinfo::version);
    // toInt gives 0 for build text that is not a number, so such a build compares as build 0.
    setup.currentBuild = QString::fromUtf8(appinfo::build).toInt();
    setup.installation = m_installation;
    setup.handOverTo = [](const QString& executable, std::function<void(bool)> tookOver) {
        platform::handOverTo(executable, std::move(tookOver));
    };
    setup.isHandingOver = [] { return platform::isRelaunching(); };
    m_controller = std::make_unique<UpdateController>(
        std::move(client), std::move(setup), preferences ? *preferences : Preferences::standard());
    // The updater owns the controller, so this callback never outlives the object it captures.
    m_controller->onStatusChanged = [this](const UpdateStatus& status) { present(status); };
    m_controller->startSchedule();
}

Updater::~Updater() = default;

Updater& Updater::shared() {
    // Function-local statics are initialized once, on the first call. The source is built first,
    // so the updater is constructed from its values.
    static const update::UpdateSource source = update::buildUpdateSource();
    static Updater updater(source.publicKey, source.feedUrl);
    return updater;
}

QString Updater::whyNoUpdatesHere() const {
    if (!m_isConfigured)
        return QStringLiteral("This build of Markora was made without an update signing key, "
                              "so it does not update itself.");
    return update::whyNotUpdatedInPlace(m_installation);
}

bool Updater::isConfigured(const QVariant& updatePublicKey) {
    // Only a QString variant counts: a key given as a QByteArray is refused even if it holds text.
    if (updatePublicKey.typeId() != QMetaType::QString)
        return false;
    const QString key = updatePublicKey.toString();
    return !key.isEmpty() && key != placeholderKey;
}

QString Updater::logLine() {
    return QStringLiteral("[Updater] The update public key is unset or a placeholder; "
                          "automatic updates are disabled.");
}

void Updater::present(const update::UpdateStatus& status) {
    using Phase = update::UpdateStatus::Phase;
    // Automatic checks speak up only when there is something new; the user's own check
    // shows every step.
    const bool worthShowing = status.userInitiated || status.phase == Phase::available ||
                              status.phase == Phase::availableForPackage;
    if (!worthShowing) {
        // A window left open is closed when a status not worth showing returns to idle; other
        // automatic steps leave it as it is.
        if (m_dialog && m_dialog->isVisible() && status.phase == Phase::idle)
            m_dialog->hide();
        return;
    }
    if (!m_dialog) {
        // Created on the first status worth showing, so a launch without anything new never builds
        // a window.
        m_dialog = std::make_unique<update::UpdateDialog>(*m_controller);
        // The updater lives as long as the process, longer than the application object: its
        // window must go while that still exists (Qt 6.8 crashes on a dialog closed after).
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, m_dialog.get(),
                         [this] { m_dialog.reset(); });
    }
    m_dialog->show(status);
}

void Updater::checkForUpdates() {
    if (m_controller) {
        // Passing true marks every step of this check userInitiated, so present shows each of
        // them.
        m_controller->checkNow(true);
        // Asked for while the window is open, perhaps behind others: it answers in front.
        if (m_dialog && m_dialog->isVisible())
            m_dialog->bringForward();
        return;
    }
    // exec blocks until the alert is dismissed; the temporary unique_ptr then deletes it at the
    // end of the statement.
    makeNotConfiguredAlert()->exec();
}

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
    // Application-modal: other windows take no input while the alert is open.
    alert->setWindowModality(Qt::ApplicationModal);
    return alert;
}

} // namespace markora
