#pragma once

#include "ChildProcess.h"
#include "WaylandSession.h"

#include <QByteArrayList>
#include <QString>

#include <ostream>

namespace markora::testing {

// One Wayland desktop as its end-to-end tests drive it: how its session starts, what the
// user has already been through there, which window lies under the overlay, and how Markora
// runs on it. The scenarios every desktop shares know the desktop through this alone; each
// desktop's suite defines its own and runs them with it.
class Desktop {
public:
    virtual ~Desktop() = default;

    // For messages, e.g. why a suite skips.
    virtual QString name() const = 0;
    // The compositor and its outputs; the first output holds the toolbar and the window
    // underneath.
    virtual WaylandSession::Options sessionOptions() const = 0;
    // Lines of Markora's configuration as the user left them, written before it first starts.
    virtual QByteArrayList rememberedSettings() const { return {}; }
    // Starts a test program whose window covers the first output and prints what it receives,
    // in markora_test_window's words.
    virtual ChildProcess& launchWindowUnderneath(WaylandSession& session) const = 0;
    // Natively through layer shell; otherwise as an X11 client through Xwayland.
    virtual bool runsNatively() const = 0;
};

// The desktop's name, where a test's parameter is printed.
void PrintTo(const Desktop* desktop, std::ostream* out);

// markora_test_window (`program`) over the first output: an X11 client of the desktop's
// Xwayland.
ChildProcess& launchXwaylandTestWindow(WaylandSession& session, const QString& program);

} // namespace markora::testing
