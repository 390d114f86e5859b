#include "PrivateBus.h"

#include <QFile>

#include <chrono>
#include <thread>

namespace markora::testing {
namespace {

// A session bus that activates nothing: no <servicedir>, no standard service folders and
// no included configuration from the machine.
QByteArray configuration(const QString& socketFolder) {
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
    const QString addressPath = m_dir.filePath(QStringLiteral("address"));
    ChildProcess::Options options;
    options.logPath = m_dir.filePath(QStringLiteral("dbus-daemon.log"));
    if (!m_daemon.start(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                         QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")},
                        options)) {
        m_error = QStringLiteral("dbus-daemon could not be started (is it installed?)");
        return;
    }
    // The daemon prints its address once it listens.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && m_daemon.isRunning()) {
        // Its log holds warnings too; the address is a whole line of its own.
        const QString printed = m_daemon.log();
        for (const QString& line : printed.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("unix:")) &&
                printed.contains(line + QLatin1Char('\n'))) {
                m_address = line;
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_error = QStringLiteral("dbus-daemon did not start: %1").arg(m_daemon.log());
}

PrivateBus::~PrivateBus() {
    m_daemon.stop();
}

} // namespace markora::testing
