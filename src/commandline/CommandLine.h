#pragma once

#include "model/Tool.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace markora {

// What one launch asks of the running instance: one line on the single-instance socket.
struct RemoteCommand {
    enum class Verb {
        reopen, // a plain second launch
        toggle,
        on,
        off,
        clear,
        undo,
        redo,
        copy,
        save,
        whiteboard,
        settings,
        quit,
        relaunch, // a testing aid: restart as a new instance
    };
    Verb verb = Verb::reopen;
    std::optional<Tool> tool; // with `on` only
    bool inkOnly = false;     // with `copy` and `save` only: the marks alone

    QByteArray toLine() const;
    // Anything but a well-formed line reads as none.
    static std::optional<RemoteCommand> fromLine(QByteArrayView line);
    bool operator==(const RemoteCommand&) const = default;
};

struct CommandLineRequest {
    enum class Kind { run, help, version, usageError };
    Kind kind = Kind::run;
    RemoteCommand command; // for `run`
    QString error;         // for `usageError`
    bool toolbarOnly = false;
};

// Markora's command line: `--help`, `--version`, and the commands for the running instance.
// Three testing aids stay out of the help: `--annotate TOOL` (the same as `--on --tool
// TOOL`), `--relaunch` (the running instance restarts as a new one) and `--show-toolbar`
// (the toolbar alone, reporting the tool state on standard output).
class CommandLine {
public:
    // `arguments` as the process got them, the program first.
    static CommandLineRequest parse(const QStringList& arguments);
    static QString usage();
    static QString versionText();
    // Exit status for a usage error.
    static constexpr int usageExitCode = 2;
};

} // namespace markora
