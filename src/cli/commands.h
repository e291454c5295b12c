#pragma once

#include "cli/commandline.h"
#include "cli/terminal.h"

#include <QString>
#include <QStringList>

// The tool's commands; each takes the arguments after its name.
namespace zarn::cli {

ExitStatus runCompile(const QStringList& args);
ExitStatus runColorize(const QStringList& args);
ExitStatus runCheckBracers(const QStringList& args);

QString toolUsage();
QString compileUsage();
QString colorizeUsage();
QString checkBracersUsage();

// Reports a bad command line with a pointer to the command's help.
ExitStatus usageError(const QString& command, const QString& reason);

// Parses a command's own arguments. Nullopt when the command is done already:
// "--help" printed `usage` (status Ok), or a bad option was reported (Error).
std::optional<CommandLine> parseCommand(const QStringList& args, std::span<const OptionDef> known,
    const QString& command, const QString& usage, ExitStatus* done);

// The worse of two statuses: an error outranks findings.
constexpr ExitStatus worse(ExitStatus a, ExitStatus b)
{
    return int(a) > int(b) ? a : b;
}

} // namespace zarn::cli
