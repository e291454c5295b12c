/*
 * Holds the help texts of the tool and its commands, and the step that turns a command's arguments
 * into a CommandLine. parseCommand either returns the parsed line, and the command goes on, or
 * returns nullopt with the exit status to end with in `done`. Help goes to standard output and
 * usage errors go to standard error.
 */
#include "commands.h"

namespace zarn::cli {

QString toolUsage()
{
    // printOut adds no line break, so the text has to end with its own. The statuses in its last
    // line are the values of ExitStatus and have to change together with them.
    return QStringLiteral("Usage: zarn COMMAND [OPTION...] FILE...\n"
                          "Compile, colour and check ZarnSC scripts without a display.\n"
                          "\n"
                          "Commands:\n"
                          "  compile        compile scripts to FILE.zarne, one line per command\n"
                          "  colorize       write a script coloured as the editor colours it (HTML or RTF)\n"
                          "  check-bracers  report bracers without a partner and count them\n"
                          "\n"
                          "  zarn COMMAND --help   options of one command\n"
                          "  zarn --version        the version\n"
                          "\n"
                          "A FILE of '-' is standard input. Exit status: 0 done, 1 findings, 2 error.\n");
}

QString compileUsage()
{
    // The status 1 named for --strict is ExitStatus::Findings, the same value that check-bracers
    // gives for an unmatched bracer.
    return QStringLiteral(
        "Usage: zarn compile FILE... [-o OUT] [--no-notes] [--no-blank-lines]\n"
        "                    [--settings Zarn_Edit.ini] [--strict]\n"
        "Compiles each rich-text or plain-text script to FILE.zarne (standard input to\n"
        "standard output), as the editor's Compile command does.\n"
        "\n"
        "  -o OUT            write to OUT instead ('-' for standard output); one FILE only\n"
        "  --no-notes        leave notes out (Add Notes to Compiled Output unticked)\n"
        "  --no-blank-lines  no empty line after each command (Add Cr/Lf Between\n"
        "                    Commands unticked)\n"
        "  --settings INI    take both ticks from this settings file (default: both ticked)\n"
        "  --strict          exit status 1 when a warning was given\n"
        "\n"
        "Warns as FILE:LINE: about a command left open at the end and about text lines\n"
        "dropped outside any command; the output is written all the same.\n");
}

QString colorizeUsage()
{
    return QStringLiteral("Usage: zarn colorize FILE [--html|--rtf] [-o OUT] [--command-char C]\n"
                          "                     [--settings Zarn_Edit.ini]\n"
                          "Writes the script coloured as Colorize All colours it, to standard output.\n"
                          "\n"
                          "  --html            a standalone web page (the default)\n"
                          "  --rtf             rich text the editor opens with the same colours\n"
                          "  -o OUT            write to OUT instead\n"
                          "  --command-char C  the command character (one character)\n"
                          "  --settings INI    colours, font and command character from this settings file;\n"
                          "                    default: the editor's own, else built-in values. That is\n"
                          "                    Zarn_Edit.ini beside the program; for an installed program\n"
                          "                    ~/.config/zarn-edit/Zarn_Edit.ini ($XDG_CONFIG_HOME), else\n"
                          "                    the one installed with it\n");
}

QString checkBracersUsage()
{
    // Statuses 1 and 2 here are ExitStatus::Findings and ExitStatus::Error.
    return QStringLiteral("Usage: zarn check-bracers FILE... [--skip-notes]\n"
                          "Checks the whole script as the Selected Text Bracer Check does. Prints each\n"
                          "bracer without a partner as FILE:LINE:COLUMN: unmatched '{', then the counts.\n"
                          "\n"
                          "  --skip-notes  leave out bracers in note lines (/~) and right after a backslash\n"
                          "\n"
                          "Exit status 1 when a bracer is unmatched, 2 on an error.\n");
}

// `done` is written only when the result is nullopt; a caller that gets a CommandLine must not
// read it.
std::optional<CommandLine> parseCommand(const QStringList& args, std::span<const OptionDef> known,
    const QString& command, const QString& usage, ExitStatus* done)
{
    QString error;
    auto cl = CommandLine::parse(args, known, &error);
    if (!cl) {
        *done = usageError(command, error);
        return std::nullopt;
    }
    // Help is looked for only after the whole line has parsed, so a line that parse refuses ends
    // as a usage error even if it also holds --help.
    if (cl->has(u"--help")) {
        *done = printOutOrReport(usage) ? ExitStatus::Ok : ExitStatus::Error;
        return std::nullopt;
    }
    return cl;
}

ExitStatus usageError(const QString& command, const QString& reason)
{
    // %1 is used twice: "compile" with the reason "no FILE" prints "zarn compile: no FILE" and
    // then "Try 'zarn compile --help'." Both values go in by one arg call, so a percent sign in an
    // argument quoted by the reason is not taken for a place to fill.
    printErr(QStringLiteral("zarn %1: %2\nTry 'zarn %1 --help'.\n").arg(command, reason));
    // The status is fixed, so a caller can report and end in one statement, or store it as
    // parseCommand does.
    return ExitStatus::Error;
}

} // namespace zarn::cli
