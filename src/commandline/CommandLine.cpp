/*
 * Turns launch arguments into one request, and turns commands into and back from the one-line text
 * sent to the running instance. The verbNames table drives both directions and also the set of
 * command options, so a new Verb needs an entry there. parse lets help and version win once the
 * arguments are well formed. It then counts the commands and checks --tool, --ink-only and
 * --show-toolbar against the verb that was chosen.
 */
#include "commandline/CommandLine.h"

#include "shared/AppInfo.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <array>
#include <utility>

namespace markora {
namespace {

using Verb = RemoteCommand::Verb;

constexpr const char* inkOnlyWord = "ink-only";

// Each Verb appears once. Its name is both the word sent on the socket and, for every verb except
// reopen, the name of its command-line option.
constexpr std::array<std::pair<Verb, const char*>, 13> verbNames{{
    {Verb::reopen, "reopen"},
    {Verb::toggle, "toggle"},
    {Verb::on, "on"},
    {Verb::off, "off"},
    {Verb::clear, "clear"},
    {Verb::undo, "undo"},
    {Verb::redo, "redo"},
    {Verb::copy, "copy"},
    {Verb::save, "save"},
    {Verb::whiteboard, "whiteboard"},
    {Verb::settings, "settings"},
    {Verb::quit, "quit"},
    {Verb::relaunch, "relaunch"},
}};

// A verb that has no entry in the table is written as "reopen".
const char* nameOf(Verb verb) {
    for (const auto& [candidate, name] : verbNames)
        if (candidate == verb)
            return name;
    return "reopen";
}

// The comparison is exact and byte by byte, so "Copy" or "copy " is not recognised.
std::optional<Verb> verbNamed(QByteArrayView name) {
    for (const auto& [verb, candidate] : verbNames)
        if (name == QByteArrayView(candidate))
            return verb;
    return std::nullopt;
}

QString toolNames() {
    QStringList names;
    for (const Tool tool : allTools)
        names << rawValue(tool);
    return names.join(QStringLiteral(", "));
}

CommandLineRequest usageError(const QString& message) {
    CommandLineRequest request;
    request.kind = CommandLineRequest::Kind::usageError;
    request.error = message;
    return request;
}

} // namespace

// Fields that do not belong to the verb are left out. For example, {copy, inkOnly} gives "copy
// ink-only", but {off, inkOnly} gives just "off", so fromLine reads back only what the verb
// allows.
QByteArray RemoteCommand::toLine() const {
    QByteArray line(nameOf(verb));
    if (verb == Verb::on && tool)
        line += ' ' + rawValue(*tool).toLatin1();
    if ((verb == Verb::copy || verb == Verb::save) && inkOnly)
        line += ' ' + QByteArray(inkOnlyWord);
    return line;
}

// The line is split on single spaces, so a doubled space produces an empty word that no check
// accepts. Some examples: "save ink-only" gives save with inkOnly set. "on" alone gives on with no
// tool. "off x" and an empty line give none.
std::optional<RemoteCommand> RemoteCommand::fromLine(QByteArrayView line) {
    const QList<QByteArray> words = line.toByteArray().split(' ');
    if (words.isEmpty() || words.size() > 2)
        return std::nullopt;
    const auto verb = verbNamed(words[0]);
    if (!verb)
        return std::nullopt;
    RemoteCommand command{*verb, std::nullopt};
    if (words.size() == 2 && (*verb == Verb::copy || *verb == Verb::save)) {
        if (words[1] != inkOnlyWord)
            return std::nullopt;
        command.inkOnly = true;
    } else if (words.size() == 2) {
        if (*verb != Verb::on)
            return std::nullopt;
        command.tool = toolFromRaw(QString::fromLatin1(words[1]));
        if (!command.tool)
            return std::nullopt;
    }
    return command;
}

CommandLineRequest CommandLine::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    // Options that come after a stray positional argument are still read as options, so the
    // positional check below reports the stray word.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, {});
    const QCommandLineOption tool(QStringLiteral("tool"), {}, QStringLiteral("name"));
    const QCommandLineOption annotate(QStringLiteral("annotate"), {}, QStringLiteral("tool"));
    const QCommandLineOption toolbarOnly(QStringLiteral("show-toolbar"), {});
    const QCommandLineOption inkOnly(QString::fromLatin1(inkOnlyWord), {});
    parser.addOptions({help, version, tool, annotate, toolbarOnly, inkOnly});
    // Each verb except reopen becomes a flag of the same name. Giving none of them means reopen.
    std::vector<std::pair<Verb, QCommandLineOption>> verbOptions;
    for (const auto& [verb, name] : verbNames) {
        if (verb == Verb::reopen)
            continue;
        verbOptions.emplace_back(verb, QCommandLineOption(QString::fromLatin1(name), {}));
        parser.addOption(verbOptions.back().second);
    }

    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("Unexpected argument '%1'.")
                              .arg(parser.positionalArguments().first()));
    // Help and version are answered before the command checks, so "--help --copy --on" still shows
    // the help.
    if (parser.isSet(help))
        return {CommandLineRequest::Kind::help, {}, {}, false};
    if (parser.isSet(version))
        return {CommandLineRequest::Kind::version, {}, {}, false};

    CommandLineRequest request;
    int commands = 0;
    // A later flag in table order overwrites an earlier one. That does not matter, because two
    // flags make the count reject the request.
    for (const auto& [verb, option] : verbOptions) {
        if (parser.isSet(option)) {
            request.command.verb = verb;
            ++commands;
        }
    }
    // --annotate counts as a command, so "--on --annotate NAME" is two commands and is rejected.
    if (parser.isSet(annotate)) {
        request.command.verb = Verb::on;
        ++commands;
    }
    if (commands > 1)
        return usageError(QStringLiteral("Give one command at a time."));

    // When no command flag is given, the verb stays reopen, so a lone --tool fails here.
    // "--annotate a --tool b" gets through the command count but fails the tool count.
    const bool toolGiven = parser.isSet(tool) || parser.isSet(annotate);
    if (toolGiven) {
        if (request.command.verb != Verb::on)
            return usageError(QStringLiteral("--tool goes with --on."));
        if (parser.values(tool).size() + parser.values(annotate).size() > 1)
            return usageError(QStringLiteral("Give one tool."));
        const QString name = parser.isSet(tool) ? parser.value(tool) : parser.value(annotate);
        request.command.tool = toolFromRaw(name);
        if (!request.command.tool)
            return usageError(
                QStringLiteral("Unknown tool '%1'; the tools are %2.").arg(name, toolNames()));
    }
    if (parser.isSet(inkOnly)) {
        if (request.command.verb != Verb::copy && request.command.verb != Verb::save)
            return usageError(QStringLiteral("--ink-only goes with --copy or --save."));
        request.command.inkOnly = true;
    }
    request.toolbarOnly = parser.isSet(toolbarOnly);
    // --tool and --ink-only each need a command, so in practice --show-toolbar is accepted only by
    // itself.
    if (request.toolbarOnly && commands > 0)
        return usageError(QStringLiteral("--show-toolbar takes no command."));
    return request;
}

// The tool list is built from allTools when called, so the help text follows the tool set.
QString CommandLine::usage() {
    return QStringLiteral(
               "Usage: markora [OPTION]\n"
               "Draw on top of everything on your screen.\n"
               "\n"
               "Without an option, starts Markora, or reopens the one that runs (switching\n"
               "annotating on or off). Each command goes to the running Markora, which is\n"
               "started first when none runs (except for --quit).\n"
               "\n"
               "Commands:\n"
               "  --toggle             Switch annotating on or off, as the global shortcut does\n"
               "  --on [--tool NAME]   Switch annotating on, with the tool NAME when given\n"
               "  --off                Switch annotating off\n"
               "  --clear              Remove every mark\n"
               "  --undo               Undo the latest change\n"
               "  --redo               Redo the latest undone change\n"
               "  --copy               Copy the display under the toolbar, with its marks\n"
               "  --save               Save the display under the toolbar as a PNG file\n"
               "  --copy --ink-only    Copy the marks alone, on a transparent background\n"
               "  --save --ink-only    Save the marks alone, on a transparent background\n"
               "  --whiteboard         Open or close the whiteboard\n"
               "  --settings           Open the settings\n"
               "  --quit               Quit the running Markora\n"
               "\n"
               "Options:\n"
               "  -h, --help           Show this help\n"
               "  -v, --version        Show the version\n"
               "\n"
               "Tools: %1.\n")
        .arg(toolNames());
}

QString CommandLine::versionText() {
    return QStringLiteral("%1 %2\n").arg(QString::fromLatin1(appinfo::name),
                                          QString::fromLatin1(appinfo::version));
}

} // namespace markora
