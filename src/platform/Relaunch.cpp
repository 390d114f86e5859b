#include "platform/Relaunch.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace markora::platform {

void relaunch(const QString& executable) {
    QProcess process;
    process.setProgram(executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Tells the new instance not to hand over to this one.
    environment.insert(QStringLiteral("MARKORA_RELAUNCH"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    // Whatever the outcome, this instance ends.
    process.startDetached();
    QCoreApplication::quit();
}

} // namespace markora::platform
