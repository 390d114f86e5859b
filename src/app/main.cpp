#include "app/AppDelegate.h"
#include "canvas/CaptionEditorView.h"
#include "model/ToolController.h"
#include "platform/DisplaySession.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "shared/NotificationCenter.h"
#include "shared/NotificationNames.h"
#include "shared/Preferences.h"
#include "toolbar/ToolbarPanelController.h"

#include <QApplication>

#include <cstdio>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A relaunch starts a new instance while the old one is still running.
bool isRelaunch() {
    return qEnvironmentVariableIsSet("MARKORA_RELAUNCH");
}

// `--annotate <tool>` switches annotating on with that tool once started: a development
// and end-to-end testing aid, also understood by a running instance.
std::optional<markora::Tool> requestedTool(const QStringList& arguments) {
    const qsizetype index = arguments.indexOf(QStringLiteral("--annotate"));
    if (index < 0 || index + 1 >= arguments.size())
        return std::nullopt;
    return markora::toolFromRaw(arguments[index + 1]);
}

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

} // namespace

int main(int argc, char* argv[]) {
    QApplication::setOrganizationName(QStringLiteral("Markora"));
    QApplication::setApplicationName(QStringLiteral("Markora"));
    const auto session = markora::platform::prepareDisplaySession();
    QApplication application(argc, argv);
    markora::platform::finishDisplaySessionSetup();
    // Closing a window never ends the application; only quitting does.
    QApplication::setQuitOnLastWindowClosed(false);

    markora::platform::SingleInstance instance(
        markora::platform::SingleInstance::defaultSocketPath());
    if (!isRelaunch() && instance.notifyRunningInstance(2000ms))
        return 0; // the running instance took it as a reopen
    if (!instance.listen())
        std::fprintf(stderr,
                     "markora: cannot listen on %s; a second launch will start a "
                     "second instance\n",
                     qPrintable(instance.socketPath()));

    markora::platform::TerminationSignals termination;
    QObject::connect(&termination, &markora::platform::TerminationSignals::terminationRequested,
                     &application, [] { QApplication::quit(); });
    if (QApplication::arguments().contains(QStringLiteral("--show-toolbar")))
        return runToolbarOnly();

    auto delegate = std::make_unique<markora::AppDelegate>(
        markora::ToolController::shared(), markora::NotificationCenter::defaultCenter(),
        markora::Preferences::standard(), markora::OverlayPlatform::forSession(session),
        markora::captionEditorFactory());
    QObject::connect(&instance, &markora::platform::SingleInstance::reopenRequested, delegate.get(),
                     [&delegate] { delegate->applicationShouldHandleReopen(); });
    delegate->applicationDidFinishLaunching();
    if (const auto tool = requestedTool(QApplication::arguments()))
        delegate->startAnnotatingWith(*tool);

    const int status = QApplication::exec();
    delegate.reset();
    return status;
}
