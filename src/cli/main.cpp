/*
 * Entry point of the command-line tool: picks a command by the first argument and turns its
 * ExitStatus into the exit code of the process. main hands run the arguments without the program
 * name, and run takes off the command's name, so a command sees only its own arguments.
 */
#include "cli/commands.h"
#include "document/filestore.h"

#include <QCoreApplication>
#include <new>

namespace {

using zarn::cli::ExitStatus;

ExitStatus printed(const QString& text)
{
    return zarn::cli::printOutOrReport(text) ? ExitStatus::Ok : ExitStatus::Error;
}

ExitStatus run(QStringList args)
{
    using namespace zarn::cli;
    if (args.isEmpty()) {
        printErr(toolUsage());
        return ExitStatus::Error;
    }
    const QString command = args.takeFirst();
    if (command == u"--help")
        return printed(toolUsage());
    if (command == u"--version")
        return printed(QStringLiteral("zarn " ZARN_VERSION "\n"));
    if (command == u"compile")
        return runCompile(args);
    if (command == u"colorize")
        return runColorize(args);
    if (command == u"check-bracers")
        return runCheckBracers(args);
    printErr(QStringLiteral("zarn: unknown command '%1'\nTry 'zarn --help'.\n").arg(command));
    return ExitStatus::Error;
}

// A name whose bytes are not UTF-8 comes out of QString mangled; the
// commands refuse it by that mangled form.
QStringList undecodedArguments(int argc, char** argv)
{
    QStringList names;
    for (int i = 1; i < argc; ++i) {
        // Tested on the raw argv bytes, because the QString form no longer shows what was lost.
        if (!zarn::filestore::isUtf8Name(argv[i]))
            names << QString::fromLocal8Bit(argv[i]);
    }
    return names;
}

} // namespace

// QCoreApplication only: the tool runs where there is no display.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    // Has to come before run, since the commands check the names they are given against this list.
    zarn::cli::setUndecodedNames(undecodedArguments(argc, argv));
    // A bad_alloc that leaves a command ends here with a message and the Error status instead of
    // terminating the program.
    try {
        return int(run(std::move(args)));
    } catch (const std::bad_alloc&) {
        zarn::cli::printErr(QStringLiteral("zarn: not enough memory\n"));
        return int(ExitStatus::Error);
    }
}
