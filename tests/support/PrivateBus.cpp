/*
 * Starts a private dbus-daemon in a temporary folder from a generated configuration and learns its
 * address through a pipe. The constructor stops at its first failing step, leaving the address
 * empty and the reason in the error, and the destructor stops the daemon.
 */
#include "PrivateBus.h"

#include <QFile>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace markora::testing {
namespace {

// A session bus that activates nothing: no <servicedir>, no standard service folders and
// no included configuration from the machine.
QByteArray configuration(const QString& socketFolder) {
    // unix:dir= lets the daemon choose its socket's name inside the test's folder, and the default
    // policy lets any client own any name and send to any destination.
    return QByteArrayLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                             "Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>unix:dir=") +
           socketFolder.toUtf8() +
           QByteArrayLiteral("</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n");
}

} // namespace

PrivateBus::PrivateBus() {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the bus");
        return;
    }
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) || config.write(configuration(m_dir.path())) < 0) {
        m_error = QStringLiteral("cannot write %1").arg(configPath);
        return;
    }
    config.close();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("pipe2() failed");
        return;
    }
    ChildProcess::Options options;
    options.logPath = m_dir.filePath(QStringLiteral("dbus-daemon.log"));
    options.passFd = fds[1];
    // The parent's copy of the write end is closed right after the start, so the pipe reaches end
    // of file once the daemon exits without printing.
    const bool started =
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=3")},
                       options);
    ::close(fds[1]);
    // The daemon writes its address to fd 3 once it listens.
    const QByteArray printed = started ? readLine(fds[0], std::chrono::seconds(10)) : QByteArray();
    ::close(fds[0]);
    // A full line means the address arrived, while a failed daemon leaves a partial or empty read
    // and its log is reported instead. Trimming drops the newline.
    if (!started)
        m_error = QStringLiteral("dbus-daemon could not be started (is it installed?)");
    else if (!printed.endsWith('\n'))
        m_error = QStringLiteral("dbus-daemon did not start: %1").arg(m_daemon.log());
    else
        m_address = QString::fromUtf8(printed.trimmed());
}

// The daemon stops here, before the members are destroyed and the temporary folder holding its
// socket, configuration and log is removed.
PrivateBus::~PrivateBus() {
    m_daemon.stop();
}

} // namespace markora::testing
