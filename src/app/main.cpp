#include "model/ToolController.h"
#include "platform/TerminationSignals.h"
#include "shared/NotificationCenter.h"
#include "shared/NotificationNames.h"
#include "toolbar/ToolbarPanelController.h"

#include <QApplication>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    QApplication::setOrganizationName(QStringLiteral("Markora"));
    QApplication::setApplicationName(QStringLiteral("Markora"));
    QApplication application(argc, argv);
    // Closing a window never ends the application; only quitting does.
    QApplication::setQuitOnLastWindowClosed(false);

    markora::platform::TerminationSignals termination;
    QObject::connect(&termination, &markora::platform::TerminationSignals::terminationRequested,
                     &application, [] { QApplication::quit(); });

    // Test-only until the application shell exists: shows the toolbar and reports every
    // change of the shared tool state on standard output.
    std::unique_ptr<markora::ToolbarPanelController> toolbar;
    markora::ScopedObserver toolReport;
    if (QApplication::arguments().contains(QStringLiteral("--show-toolbar"))) {
        toolbar = std::make_unique<markora::ToolbarPanelController>();
        toolReport = markora::ScopedObserver(
            markora::NotificationCenter::defaultCenter(),
            markora::notifications::toolControllerDidChange, nullptr, [](const auto&) {
                const auto& tools = markora::ToolController::shared();
                std::printf("tool-state tool=%s color=%s\n",
                            qPrintable(markora::rawValue(tools.tool())),
                            qPrintable(tools.color().name()));
                std::fflush(stdout);
            });
        toolbar->showPanel();
    }

    return QApplication::exec();
}
