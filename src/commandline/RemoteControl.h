#pragma once

#include "commandline/CommandLine.h"

#include <QByteArray>

namespace markora {

class AnnotatingSwitch;
class ToolController;

// What the running application does for the commands that do not switch annotating.
class ApplicationCommands {
public:
    virtual ~ApplicationCommands() = default;
    // Until start-up has made the application's parts, only a reopen and quit apply.
    virtual bool hasFinishedLaunching() const = 0;
    // A second launch of Markora, or a click on its task-bar entry.
    virtual void reopen() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual void clear() = 0;
    // The display under the toolbar, to the clipboard or to a PNG file.
    virtual void copy() = 0;
    virtual void save() = 0;
    // The marks on the display under the toolbar alone, as a transparent PNG.
    virtual void copyInkOnly() = 0;
    virtual void saveInkOnly() = 0;
    virtual void toggleWhiteboard() = 0;
    virtual void openSettingsWindow() = 0;
    // The same way out as the tray menu's "Quit Markora".
    virtual void quit() = 0;
};

// Carries out the commands that later launches send to the running instance.
class RemoteControl {
public:
    RemoteControl(AnnotatingSwitch& annotating, ApplicationCommands& app, ToolController& tools);

    // One line from the socket; returns the answer line ("ok" or "error ...").
    QByteArray handleLine(const QByteArray& line);
    void perform(const RemoteCommand& command);

private:
    void switchOn(const RemoteCommand& command);

    AnnotatingSwitch& m_annotating;
    ApplicationCommands& m_app;
    ToolController& m_tools;
};

} // namespace markora
