#include "platform/TerminationSignals.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication::setOrganizationName(QStringLiteral("Markora"));
    QApplication::setApplicationName(QStringLiteral("Markora"));
    QApplication application(argc, argv);
    // Closing a window never ends the application; only quitting does.
    QApplication::setQuitOnLastWindowClosed(false);

    markora::platform::TerminationSignals termination;
    QObject::connect(&termination, &markora::platform::TerminationSignals::terminationRequested,
                     &application, [] { QApplication::quit(); });

    return QApplication::exec();
}
