#include "cli/commands.h"

#include <QCoreApplication>

namespace {

using zarn::cli::ExitStatus;

ExitStatus run(QStringList args)
{
    using namespace zarn::cli;
    if (args.isEmpty()) {
        printErr(toolUsage());
        return ExitStatus::Error;
    }
    const QString command = args.takeFirst();
    if (command == u"--help") {
        printOut(toolUsage());
        return ExitStatus::Ok;
    }
    if (command == u"--version") {
        printOut(QStringLiteral("zarn " ZARN_VERSION "\n"));
        return ExitStatus::Ok;
    }
    if (command == u"compile")
        return runCompile(args);
    if (command == u"colorize")
        return runColorize(args);
    if (command == u"check-bracers")
        return runCheckBracers(args);
    printErr(QStringLiteral("zarn: unknown command '%1'\nTry 'zarn --help'.\n").arg(command));
    return ExitStatus::Error;
}

} // namespace

// QCoreApplication only: the tool runs where there is no display.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return int(run(std::move(args)));
}
