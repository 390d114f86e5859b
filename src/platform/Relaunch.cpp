#include "platform/Relaunch.h"

#include "platform/SingleInstance.h"
#include "shared/ThisCopy.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace markora::platform {
namespace {
// Long enough for a slow start under load; a new instance that never serves must not
// keep the old one alive.
constexpr std::chrono::milliseconds handOverTimeout{15000};
bool relaunching = false;
HandOverSteps handOverSteps;

void resumeAfterHandOver() {
    if (handOverSteps.resume)
        handOverSteps.resume();
}

// Starts the new instance, detached: it outlives this one.
bool startInstance(const QString& executable, qint64* pid) {
    QProcess process;
    process.setProgram(executable);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Tells the new instance to take the socket over rather than hand over to this one,
    // with a secret only this instance knows: an inherited variable takes nothing over.
    environment.remove(QString::fromLatin1(relaunchVariable));
    if (SingleInstance* instance = SingleInstance::current())
        environment.insert(QString::fromLatin1(relaunchVariable),
                           QString::fromLatin1(instance->prepareHandOver()));
    process.setProcessEnvironment(environment);
    return process.startDetached(pid);
}

// Whether a process started detached has ended. It is not our child: once ended it is gone,
// or a zombie until whoever adopted it reaps it.
bool hasEnded(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state follows the command name, which is in parentheses and may hold anything.
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < 2 || state >= line.size() || line[state] == 'Z' || line[state] == 'X';
}
} // namespace

void setHandOverSteps(HandOverSteps steps) {
    handOverSteps = std::move(steps);
}

bool isRelaunching() {
    return relaunching;
}

void relaunch() {
    // The file the user keeps: an AppImage's executable lies in a mount that ends with us.
    relaunchFrom(thisCopyPath(), {});
}

void relaunchFrom(const QString& executable, std::function<void()> beforeQuit) {
    handOverTo(executable, [beforeQuit = std::move(beforeQuit)](bool tookOver) {
        if (!tookOver) {
            std::fputs("markora: the new instance did not start; this one keeps running\n", stderr);
            return;
        }
        if (beforeQuit)
            beforeQuit();
    });
}

void handOverTo(const QString& executable, std::function<void(bool tookOver)> tookOver) {
    if (handOverSteps.prepare)
        handOverSteps.prepare();
    qint64 pid = 0;
    if (!startInstance(executable, &pid)) {
        QTimer::singleShot(0, qApp, [tookOver = std::move(tookOver)] {
            resumeAfterHandOver();
            tookOver(false);
        });
        return;
    }
    relaunching = true;
    SingleInstance* instance = SingleInstance::current();
    if (!instance) {
        // Nothing to hand over: the new instance is on its own, as in any relaunch.
        QTimer::singleShot(0, qApp, [tookOver = std::move(tookOver)] {
            tookOver(true);
            QCoreApplication::quit();
        });
        return;
    }
    instance->whenHandedOver(
        handOverTimeout,
        [tookOver = std::move(tookOver), pid](bool handedOver) {
            if (handedOver) {
                tookOver(true);
                QCoreApplication::quit();
                return;
            }
            relaunching = false;
            // Late, it would take over from an instance that has given up on it.
            if (!hasEnded(pid))
                ::kill(static_cast<pid_t>(pid), SIGTERM);
            resumeAfterHandOver();
            tookOver(false);
        },
        [pid] { return hasEnded(pid); });
}

} // namespace markora::platform
