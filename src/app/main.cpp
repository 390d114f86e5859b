#include "capture/ToastHUD.h"
#include "model/Tool.h"
#include "model/ToolController.h"
#include "overlay/OverlayWindowController.h"
#include "platform/ControlSignal.h"
#include "platform/TerminationSignals.h"
#include "shared/NotificationCenter.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[]) {
    markora::platform::ControlSignal::reserve();
    QApplication::setOrganizationName(QStringLiteral("Markora"));
    QApplication::setApplicationName(QStringLiteral("Markora"));
    QApplication application(argc, argv);
    // Closing a window never ends the application; only quitting does.
    QApplication::setQuitOnLastWindowClosed(false);

    markora::platform::TerminationSignals termination;
    QObject::connect(&termination, &markora::platform::TerminationSignals::terminationRequested,
                     &application, [] { QApplication::quit(); });

    // Until the application shell exists: `--annotate <tool>` switches annotating on with
    // that tool, and SIGUSR1 switches it off and on again. Used by the end-to-end tests.
    markora::OverlayPlatform platform = markora::OverlayPlatform::x11();
    std::unique_ptr<markora::OverlayWindowController> overlay;
    markora::platform::ControlSignal toggle;
    const QStringList arguments = QApplication::arguments();
    const qsizetype annotate = arguments.indexOf(QStringLiteral("--annotate"));
    if (annotate >= 0 && annotate + 1 < arguments.size()) {
        auto& tools = markora::ToolController::shared();
        tools.setTool(markora::toolFromRaw(arguments[annotate + 1]).value_or(markora::Tool::pen));
        markora::ToastHUD::shared().setStacking(platform.stacking.get());
        overlay = std::make_unique<markora::OverlayWindowController>(
            platform, tools, markora::NotificationCenter::defaultCenter(), nullptr);
        overlay->onShowToast = [](const QString& message, QScreen* screen, double seconds) {
            markora::ToastHUD::shared().show(message, screen, seconds);
        };
        overlay->activate();
        QObject::connect(&toggle, &markora::platform::ControlSignal::received, [&overlay] {
            overlay->isActive() ? overlay->deactivate() : overlay->activate();
        });
    }

    const int status = QApplication::exec();
    overlay.reset();
    return status;
}
