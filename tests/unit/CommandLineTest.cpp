/*
 * Tests the command-line parser and the line format for remote commands. parse puts a program name
 * in front, so each case lists only the arguments. A request is help, version, a usage error with
 * a message, or a run carrying a RemoteCommand with a verb, an optional tool and an ink-only flag.
 * The remote tests check that every verb survives toLine and fromLine, and that malformed or
 * oversized lines are refused.
 */
#include "commandline/CommandLine.h"

#include <gtest/gtest.h>

using namespace markora;
using Kind = CommandLineRequest::Kind;
using Verb = RemoteCommand::Verb;

namespace {

// Verb and tool have defaults, so help, version and error cases need only their arguments and
// kind; these two fields are checked only for run cases.
struct Case {
    QStringList arguments; // after the program name
    Kind kind;
    Verb verb = Verb::reopen;
    std::optional<Tool> tool = std::nullopt;
};

CommandLineRequest parse(const QStringList& arguments) {
    return CommandLine::parse(QStringList{QStringLiteral("markora")} + arguments);
}

} // namespace

TEST(CommandLine, ReadsEachCommandAndRefusesWhatItDoesNotKnow) {
    // No arguments means reopen. --tool is accepted only with --on, only once, before or after it
    // and also as --tool=name. --annotate is a shorthand for --on with a tool, and any two verbs
    // together are refused.
    const Case cases[] = {
        {{}, Kind::run, Verb::reopen},
        {{"--help"}, Kind::help},
        {{"-h"}, Kind::help},
        {{"--version"}, Kind::version},
        {{"-v"}, Kind::version},
        {{"--toggle"}, Kind::run, Verb::toggle},
        {{"--on"}, Kind::run, Verb::on},
        {{"--on", "--tool", "highlighter"}, Kind::run, Verb::on, Tool::highlighter},
        {{"--on", "--tool", "laser"}, Kind::run, Verb::on, Tool::laser},
        {{"--on", "--tool", "counter"}, Kind::run, Verb::on, Tool::counter},
        {{"--tool=cursor", "--on"}, Kind::run, Verb::on, Tool::cursor},
        {{"--annotate", "pen"}, Kind::run, Verb::on, Tool::pen},
        {{"--off"}, Kind::run, Verb::off},
        {{"--clear"}, Kind::run, Verb::clear},
        {{"--undo"}, Kind::run, Verb::undo},
        {{"--redo"}, Kind::run, Verb::redo},
        {{"--copy"}, Kind::run, Verb::copy},
        {{"--save"}, Kind::run, Verb::save},
        {{"--whiteboard"}, Kind::run, Verb::whiteboard},
        {{"--settings"}, Kind::run, Verb::settings},
        {{"--quit"}, Kind::run, Verb::quit},
        {{"--relaunch"}, Kind::run, Verb::relaunch},
        // Help wins over anything else that is well-formed.
        {{"--toggle", "--help"}, Kind::help},
        // Refused, with the usage.
        {{"--frobnicate"}, Kind::usageError},
        {{"-x"}, Kind::usageError},
        {{"-toggle"}, Kind::usageError},
        {{"toggle"}, Kind::usageError},
        {{"--on", "--tool", "crayon"}, Kind::usageError},
        {{"--on", "--tool", "Pen"}, Kind::usageError},
        {{"--on", "--tool"}, Kind::usageError},
        {{"--tool", "pen"}, Kind::usageError},
        {{"--off", "--tool", "pen"}, Kind::usageError},
        {{"--on", "--tool", "pen", "--tool", "line"}, Kind::usageError},
        {{"--toggle", "--quit"}, Kind::usageError},
        {{"--undo", "--undo", "--redo"}, Kind::usageError},
        {{"--show-toolbar", "--toggle"}, Kind::usageError},
        {{"--ink-only"}, Kind::usageError},
        {{"--on", "--ink-only"}, Kind::usageError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLineRequest request = parse(c.arguments);
        EXPECT_EQ(request.kind, c.kind) << request.error.toStdString();
        // A refusal must always come with a message.
        if (c.kind == Kind::usageError) {
            EXPECT_FALSE(request.error.isEmpty());
        }
        // Verb and tool mean something only for run requests.
        if (c.kind != Kind::run)
            continue;
        EXPECT_EQ(request.command.verb, c.verb);
        EXPECT_EQ(request.command.tool, c.tool);
    }
}

TEST(CommandLine, InkOnlyGoesWithCopyAndSave) {
    for (const Verb verb : {Verb::copy, Verb::save}) {
        const QString name =
            verb == Verb::copy ? QStringLiteral("--copy") : QStringLiteral("--save");
        // --ink-only is accepted either before or after --copy or --save.
        for (const QStringList& arguments : {QStringList{name, QStringLiteral("--ink-only")},
                                             QStringList{QStringLiteral("--ink-only"), name}}) {
            const CommandLineRequest request = parse(arguments);
            ASSERT_EQ(request.kind, Kind::run) << request.error.toStdString();
            EXPECT_EQ(request.command.verb, verb);
            EXPECT_TRUE(request.command.inkOnly);
        }
        EXPECT_FALSE(parse({name}).command.inkOnly);
    }
    // On its own, --ink-only is refused with a message that points to --copy.
    EXPECT_TRUE(parse({"--ink-only"}).error.contains("--copy"));
    EXPECT_TRUE(CommandLine::usage().contains("--ink-only"));
}

TEST(CommandLine, AnUnknownToolIsNamedWithTheToolsThereAre) {
    const CommandLineRequest request = parse({"--on", "--tool", "crayon"});
    EXPECT_TRUE(request.error.contains("crayon"));
    // The error names the unknown tool and lists the known ones, checked here by one of them.
    EXPECT_TRUE(request.error.contains("highlighter"));
}

TEST(CommandLine, TheUsageListsEveryCommand) {
    const QString usage = CommandLine::usage();
    for (const char* option : {"--help", "--version", "--toggle", "--on", "--tool", "--off",
                               "--clear", "--undo", "--redo", "--copy", "--save", "--whiteboard",
                               "--settings", "--quit"})
        EXPECT_TRUE(usage.contains(QLatin1String(option))) << option;
    EXPECT_TRUE(usage.contains(QLatin1String(", laser, counter."))) << usage.toStdString();
    EXPECT_FALSE(usage.contains("--annotate")) << "testing aids stay out of the help";
    EXPECT_FALSE(usage.contains("--relaunch"));
    EXPECT_TRUE(CommandLine::versionText().startsWith("Markora "));
}

TEST(RemoteCommand, EveryCommandSurvivesTheSocketAndBadLinesAreRefused) {
    for (const Verb verb : {Verb::reopen, Verb::toggle, Verb::on, Verb::off, Verb::clear,
                            Verb::undo, Verb::redo, Verb::copy, Verb::save, Verb::whiteboard,
                            Verb::settings, Verb::quit, Verb::relaunch}) {
        const RemoteCommand command{verb, std::nullopt};
        // Round trip with no tool: fromLine(toLine()) must give back an equal command.
        EXPECT_EQ(RemoteCommand::fromLine(command.toLine()), command) << command.toLine().data();
    }
    const RemoteCommand withTool{Verb::on, Tool::arrow};
    // A tool is written after the verb, separated by a single space.
    EXPECT_EQ(withTool.toLine(), "on arrow");
    EXPECT_EQ(RemoteCommand::fromLine("on arrow"), withTool);
    for (const Verb verb : {Verb::copy, Verb::save}) {
        RemoteCommand inkOnly{verb, std::nullopt};
        inkOnly.inkOnly = true;
        EXPECT_TRUE(inkOnly.toLine().endsWith(" ink-only"));
        EXPECT_EQ(RemoteCommand::fromLine(inkOnly.toLine()), inkOnly);
    }
    // ink-only is accepted only on copy and save, on its own and last; a tool on copy, or ink-only
    // on any other verb, is refused.
    for (const char* bad : {"copy pen", "on ink-only", "toggle ink-only", "save ink-only x"})
        EXPECT_FALSE(RemoteCommand::fromLine(bad).has_value()) << bad;

    // Parsing is exact: no trimming, no case folding, no doubled spaces, no line endings and no
    // arbitrary bytes.
    for (const char* bad : {"", " ", "TOGGLE", "toggle ", "toggle pen", "on crayon", "on pen pen",
                            "on  pen", "quit\n", "reopen\r", "\x01\xff"}) {
        EXPECT_FALSE(RemoteCommand::fromLine(bad).has_value()) << bad;
    }
    // A line of 100000 bytes is refused as well.
    EXPECT_FALSE(RemoteCommand::fromLine(QByteArray(100000, 'x')).has_value());
}
