#include "app/AppDelegate.h"
#include "caption/CaptionEditorView.h"
#include "commandline/CommandLine.h"
#include "commandline/RemoteControl.h"
#include "desktop/MoveToApplications.h"
#include "model/ToolController.h"
#include "platform/DisplaySession.h"
#include "platform/MemoryPolicy.h"
#include "platform/Relaunch.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "shared/AppInfo.h"
#include "shared/NotificationCenter.h"
#include "shared/NotificationNames.h"
#include "shared/Preferences.h"
#include "toolbar/ToolbarPanelController.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using markora::platform::SingleInstance;

namespace {

// How long a launch waits for another one that is becoming the instance, and for the
// running instance's answer (which may still be starting up).
constexpr auto instanceTimeout = 20s;

// `--show-toolbar` shows the toolbar alone and reports every change of the shared tool
// state on standard output: how the end-to-end tests watch the toolbar by itself.
int runToolbarOnly() {
    markora::ToolbarPanelController toolbar;
    markora::ScopedObserver report(markora::NotificationCenter::defaultCenter(),
                                   markora::notifications::toolControllerDidChange, nullptr,
                                   [](const auto&) {
                                       const auto& tools = markora::ToolController::shared();
                                       std::printf("tool-state tool=%s color=%s\n",
                                                   qPrintable(markora::rawValue(tools.tool())),
                                                   qPrintable(tools.color().name()));
                                       std::fflush(stdout);
                                   });
    toolbar.showPanel();
    return QApplication::exec();
}

QStringList argumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Hands the launch's command to the running instance, or makes this process the instance.
// Returns the exit status when this process is done.
// A relaunch carries the secret the instance it replaces made; any other value (or one
// that instance no longer expects) makes this an ordinary launch.
std::optional<int> claimInstance(SingleInstance& instance, const markora::RemoteCommand& command,
                                 const QByteArray& handOverSecret) {
    using Outcome = SingleInstance::Outcome;
    SingleInstance::Result result{Outcome::refused, {}, {}};
    if (!handOverSecret.isEmpty())
        result = instance.takeOver(handOverSecret);
    if (result.outcome == Outcome::refused) {
        if (command.verb == markora::RemoteCommand::Verb::quit)
            result = instance.send(command.toLine(), instanceTimeout);
        else
            result = instance.sendOrServe(command.toLine(), instanceTimeout);
    }

    switch (result.outcome) {
    case Outcome::serving:
        return std::nullopt;
    case Outcome::noInstance: // --quit with nothing to quit
        return 0;
    case Outcome::answered:
        if (result.reply == "ok")
            return 0;
        std::fprintf(stderr, "markora: the running Markora answered: %s\n",
                     result.reply.constData());
        return 1;
    case Outcome::noAnswer:
        std::fprintf(stderr, "markora: %s\n", qPrintable(result.error));
        return 1;
    case Outcome::failed:
    case Outcome::refused:
        break;
    }
    std::fprintf(stderr,
                 "markora: %s; a second launch will start a second instance\n",
                 qPrintable(result.error));
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[]) {
    const markora::CommandLineRequest request = markora::CommandLine::parse(argumentsOf(argc, argv));
    switch (request.kind) {
    case markora::CommandLineRequest::Kind::help:
        std::fputs(qPrintable(markora::CommandLine::usage()), stdout);
        return 0;
    case markora::CommandLineRequest::Kind::version:
        std::fputs(qPrintable(markora::CommandLine::versionText()), stdout);
        return 0;
    case markora::CommandLineRequest::Kind::usageError:
        std::fprintf(stderr, "markora: %s\n\n%s", qPrintable(request.error),
                     qPrintable(markora::CommandLine::usage()));
        return markora::CommandLine::usageExitCode;
    case markora::CommandLineRequest::Kind::run:
        break;
    }

    markora::platform::returnLargeBlocksToTheSystem();

    // Read once and dropped, so that nothing this process starts inherits it.
    const QByteArray handOverSecret = qgetenv(markora::platform::relaunchVariable);
    qunsetenv(markora::platform::relaunchVariable);

    std::unique_ptr<SingleInstance> instance;
    if (!request.toolbarOnly) {
        QString error;
        if (const auto folder = SingleInstance::defaultFolder(&error)) {
            instance = std::make_unique<SingleInstance>(*folder);
            if (const auto status = claimInstance(*instance, request.command, handOverSecret))
                return *status;
        } else {
            std::fprintf(stderr, "markora: %s; a second launch will start a second instance\n",
                         qPrintable(error));
        }
    }

    QApplication::setOrganizationName(QStringLiteral("Markora"));
    QApplication::setApplicationName(QStringLiteral("Markora"));
    QApplication::setApplicationVersion(QString::fromLatin1(markora::appinfo::version));
    QApplication::setDesktopFileName(QString::fromLatin1(markora::appinfo::applicationId));
    const auto session = markora::platform::prepareDisplaySession();
    QApplication application(argc, argv);
    markora::platform::finishDisplaySessionSetup();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/markora/icons/markora.svg")));
    // Closing a window never ends the application; only quitting does.
    QApplication::setQuitOnLastWindowClosed(false);

    markora::platform::TerminationSignals termination;
    QObject::connect(&termination, &markora::platform::TerminationSignals::terminationRequested,
                     &application, [] { QApplication::quit(); });
    if (request.toolbarOnly)
        return runToolbarOnly();

    markora::Preferences& preferences = markora::Preferences::standard();
    auto delegate = std::make_unique<markora::AppDelegate>(
        markora::ToolController::shared(), markora::NotificationCenter::defaultCenter(),
        preferences, markora::platform::PlatformServices::forSession(session, preferences),
        markora::captionEditorFactory());
    markora::RemoteControl remote(delegate->annotating(), *delegate,
                                  markora::ToolController::shared());
    if (instance)
        instance->startServing([&remote](const QByteArray& line) {
            // A copy that hands over to its successor has nothing running to command.
            if (markora::platform::isRelaunching())
                return QByteArrayLiteral("error Markora is restarting");
            return remote.handleLine(line);
        });
    // Before any window of ours exists: a portable copy may move and reopen from there.
    markora::MoveToApplications(markora::Preferences::standard(),
                                markora::MoveToApplications::placesOfThisCopy())
        .promptToMoveIfNeeded();
    // A copy that moved itself only waits to hand over to the moved one, then quits.
    if (!markora::platform::isRelaunching())
        delegate->applicationDidFinishLaunching();
    // The command that started this instance, now that there is one to carry it out.
    if (request.command.verb != markora::RemoteCommand::Verb::reopen &&
        !markora::platform::isRelaunching())
        remote.perform(request.command);
    // Launched: only now does the instance that started this one (a relaunch) let go of its
    // place, so that a copy that fails on the way there leaves that one running.
    if (instance) {
        QString error;
        if (!instance->readyToServe(&error))
            std::fprintf(stderr, "markora: %s\n", qPrintable(error));
    }

    const int status = QApplication::exec();
    // Stop answering before the windows go.
    instance.reset();
    delegate.reset();
    return status;
}
