/*
 * Carries out the commands that arrive as socket lines. handleLine parses a line, acts on it and
 * returns the reply text. perform sends each verb to the annotating switch, the tool controller or
 * the application commands. Until launching has finished, only reopen and quit have any effect.
 * Other commands are dropped, but they are still answered "ok".
 */
#include "commandline/RemoteControl.h"

#include "annotating/AnnotatingSwitch.h"
#include "model/ToolController.h"
#include "platform/Relaunch.h"

#include <QTimer>

namespace markora {

using Verb = RemoteCommand::Verb;

RemoteControl::RemoteControl(AnnotatingSwitch& annotating, ApplicationCommands& app,
                             ToolController& tools)
    : m_annotating(annotating)
    , m_app(app)
    , m_tools(tools) {}

QByteArray RemoteControl::handleLine(const QByteArray& line) {
    const auto command = RemoteCommand::fromLine(line);
    if (!command)
        return QByteArrayLiteral("error unknown command");
    perform(*command);
    return QByteArrayLiteral("ok");
}

void RemoteControl::perform(const RemoteCommand& command) {
    if (!m_app.hasFinishedLaunching() && command.verb != Verb::reopen && command.verb != Verb::quit)
        return;
    switch (command.verb) {
    case Verb::reopen:
        m_app.reopen();
        break;
    case Verb::toggle:
        m_annotating.smartToggle();
        break;
    case Verb::on:
        switchOn(command);
        break;
    case Verb::off:
        m_annotating.setActive(false);
        break;
    case Verb::clear:
        m_app.clear();
        break;
    case Verb::undo:
        m_app.undo();
        break;
    case Verb::redo:
        m_app.redo();
        break;
    case Verb::copy:
        if (command.inkOnly)
            m_app.copyInkOnly();
        else
            m_app.copy();
        break;
    case Verb::save:
        if (command.inkOnly)
            m_app.saveInkOnly();
        else
            m_app.save();
        break;
    case Verb::whiteboard:
        m_app.toggleWhiteboard();
        break;
    case Verb::settings:
        m_app.openSettingsWindow();
        break;
    case Verb::relaunch:
        // Relaunching is deferred to the next turn of the event loop, like quit, so that
        // handleLine can return its reply first.
        QTimer::singleShot(0, [] { platform::relaunch(); });
        break;
    case Verb::quit:
        // After the answer has gone out.
        QTimer::singleShot(0, [&app = m_app] { app.quit(); });
        break;
    }
}

// A drawing tool switches annotating on with that tool. Any other tool leads to cursor mode: it
// starts there when annotating is off, and otherwise cursor is selected. With no tool given,
// smartToggle runs only when annotating is off or in cursor mode, so "on" while already drawing
// changes nothing.
void RemoteControl::switchOn(const RemoteCommand& command) {
    if (command.tool) {
        if (isDrawingTool(*command.tool))
            m_annotating.switchOnWith(*command.tool);
        else if (!m_annotating.isActive())
            m_annotating.startInCursorMode();
        else
            m_tools.setTool(Tool::cursor);
        return;
    }
    // On with a drawing tool: from off, or from cursor mode, as the shortcut resumes.
    if (!m_annotating.isActive() || m_tools.tool() == Tool::cursor)
        m_annotating.smartToggle();
}

} // namespace markora
