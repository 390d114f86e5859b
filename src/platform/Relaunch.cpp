#include "platform/Relaunch.h"

#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

namespace markora::platform {
namespace {
// Long enough for a slow start under load; a new instance that never serves must not
// keep the old one alive.
constexpr std::chrono::milliseconds handOverTimeout{15000};
bool relaunching = false;
} // namespace

bool isRelaunching() {
    return relaunching;
}

void relaunch() {
    relaunchFrom(QCoreApplication::applicationFilePath(), {});
}

void relaunchFrom(const QString& executable, std::function<void()> beforeQuit) {
    QProcess process;
    process.setProgram(executable);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    SingleInstance* instance = SingleInstance::current();
    // Tells the new instance to take the socket over rather than hand over to this one,
    // with a secret only this instance knows: an inherited variable takes nothing over.
    environment.remove(QString::fromLatin1(relaunchVariable));
    if (instance)
        environment.insert(QString::fromLatin1(relaunchVariable),
                           QString::fromLatin1(instance->prepareHandOver()));
    process.setProcessEnvironment(environment);
    const bool started = process.startDetached();
    relaunching = started;

    auto finish = [beforeQuit = std::move(beforeQuit)] {
        if (beforeQuit)
            beforeQuit();
        QCoreApplication::quit();
    };
    if (started && instance) {
        instance->whenHandedOver(handOverTimeout, std::move(finish));
        return;
    }
    // Queued, so that it also ends a process whose event loop has not started yet.
    QTimer::singleShot(0, qApp, std::move(finish));
}

} // namespace markora::platform
