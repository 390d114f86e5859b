#include "platform/Relaunch.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace markora::platform {

void relaunch() {
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Tells the new instance not to hand over to this one.
    environment.insert(QStringLiteral("MARKORA_RELAUNCH"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    // Whatever the outcome, this instance ends.
    process.startDetached();
    QCoreApplication::quit();
}

} // namespace markora::platform
