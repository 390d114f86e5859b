#pragma once

#include "ChildProcess.h"

#include <QString>
#include <QTemporaryDir>

namespace markora::testing {

// A D-Bus session bus of a test's own. It knows no services but those the test serves:
// none of the machine's service files, so nothing installed on the machine (a desktop
// portal, a notification daemon, a tray) can be started on it or answer on it.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the bus could not be started; `error()` then says why.
    QString address() const { return m_address; }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    ChildProcess m_daemon;
    QString m_address;
    QString m_error;
};

} // namespace markora::testing
