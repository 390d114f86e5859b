/*
 * Turns command lines sent by later launches into calls on the application delegate and the tool
 * controller. handleLine parses a line and builds the answer, perform dispatches each verb, and
 * switchOn holds the extra rules for turning annotation on. Until start-up is done the delegate
 * has no status bar, so only reopen and quit go through. Quit and relaunch run from a zero-delay
 * timer, so the answer is sent before the process goes away.
 */
#include "app/RemoteControl.h"

#include "app/AppDelegate.h"
#include "app/StatusBarController.h"
#include "model/ToolController.h"
#include "overlay/OverlayWindowController.h"
#include "platform/Relaunch.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace markora {

using Verb = RemoteCommand::Verb;

RemoteControl::RemoteControl(AppDelegate& app, ToolController& tools)
    : m_app(app)
    , m_tools(tools) {}

// An unparsed line gets an error and changes nothing. Any parsed command answers "ok", even one
// that perform drops because start-up has not finished.
QByteArray RemoteControl::handleLine(const QByteArray& line) {
    const auto command = RemoteCommand::fromLine(line);
    if (!command)
        return QByteArrayLiteral("error unknown command");
    perform(*command);
    return QByteArrayLiteral("ok");
}

void RemoteControl::perform(const RemoteCommand& command) {
    StatusBarController* status = m_app.statusBar();
    // Until start-up has finished (an onboarding is open), only a reopen and quit apply.
    if (!status && command.verb != Verb::reopen && command.verb != Verb::quit)
        return;
    switch (command.verb) {
    case Verb::reopen:
        m_app.applicationShouldHandleReopen();
        break;
    case Verb::toggle:
        status->smartToggle();
        break;
    case Verb::on:
        switchOn(command);
        break;
    case Verb::off:
        status->setActive(false);
        break;
    case Verb::clear:
        m_app.clearAnnotations();
        break;
    case Verb::undo:
        m_app.undoLast();
        break;
    case Verb::redo:
        m_app.redoLast();
        break;
    case Verb::copy:
        m_app.copyImage(CaptureArea::visible);
        break;
    case Verb::save:
        m_app.saveImage(CaptureArea::visible);
        break;
    case Verb::whiteboard:
        m_app.toggleWhiteboard();
        break;
    case Verb::settings:
        m_app.openSettingsWindow();
        break;
    case Verb::relaunch:
        // Deferred to the event loop, so the "ok" answer reaches the sender before the relaunch
        // begins.
        QTimer::singleShot(0, [] { platform::relaunch(); });
        break;
    case Verb::quit: {
        // After the answer has gone out; the same way out as the menu's "Quit Markora".
        QPointer<QAction> quit = status ? status->applicationActions().constLast() : nullptr;
        // The QPointer goes null if the action is deleted before this queued call runs. The
        // application then quits directly instead.
        QTimer::singleShot(0, [quit] {
            if (quit)
                quit->trigger();
            else
                QCoreApplication::quit();
        });
        break;
    }
    }
}

// The status bar is non-null here, because perform returns early without it. With a tool, a
// drawing tool starts annotating with that tool, and any other tool leads to cursor mode: started
// fresh when the overlay is off, or switched to when it is on. Without a tool, an overlay that is
// already drawing is left alone.
void RemoteControl::switchOn(const RemoteCommand& command) {
    StatusBarController* status = m_app.statusBar();
    if (command.tool) {
        if (isDrawingTool(*command.tool))
            m_app.startAnnotatingWith(*command.tool);
        else if (!m_app.overlay()->isActive())
            m_app.startAnnotatingInCursorMode();
        else
            m_tools.setTool(Tool::cursor);
        status->refreshMenuTitle();
        return;
    }
    // On with a drawing tool: from off, or from cursor mode, as the shortcut resumes.
    if (!m_app.overlay()->isActive() || m_tools.tool() == Tool::cursor)
        status->smartToggle();
}

} // namespace markora
