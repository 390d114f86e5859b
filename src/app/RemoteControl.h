#pragma once

#include "app/CommandLine.h"

#include <QByteArray>

namespace markora {

class AppDelegate;
class ToolController;

// Carries out the commands that later launches send to the running instance.
class RemoteControl {
public:
    RemoteControl(AppDelegate& app, ToolController& tools);

    // One line from the socket; returns the answer line ("ok" or "error ...").
    QByteArray handleLine(const QByteArray& line);
    void perform(const RemoteCommand& command);

private:
    void switchOn(const RemoteCommand& command);

    AppDelegate& m_app;
    ToolController& m_tools;
};

} // namespace markora
