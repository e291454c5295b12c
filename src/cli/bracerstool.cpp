/*
 * Runs the bracer check over each file named on the command line, printing a line per unmatched
 * bracer and then the counts. Two kinds of failure are kept apart: an unreadable file counts as an
 * error and the run goes on, while failed output travels up as nullopt and ends the run. The exit
 * status is otherwise the worst one among the files.
 */
#include "bracers/bracertexts.h"
#include "bracers/modbracermatcher.h"
#include "cli/bracerreport.h"
#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/scriptreader.h"

namespace zarn::cli {

namespace {

constexpr QStringView kCommand = u"check-bracers";
constexpr QStringView kSkipNotes = u"--skip-notes";
constexpr QStringView kHelp = u"--help";

constexpr OptionDef kOptions[] = {
    { kSkipNotes, false },
    { kHelp, false },
};

constexpr qsizetype kReportPiece = 64 * 1024;

// The summary's three count lines, without its opening line.
QStringList countLines(const bracers::CheckResult& r)
{
    // Taking the last three lines relies on the summary ending with its counts and no line break
    // after them.
    QStringList lines = bracers::summaryText(r.curly, r.round).split(QStringLiteral("\r\n"));
    return lines.mid(lines.size() - 3);
}

// Printed in pieces as the check finds them: a script of bracers alone
// reports every character, and a list of them would outweigh the text.
std::optional<ExitStatus> printReport(const QString& name, const QString& text, bool prefixCounts)
{
    QString report;
    PlaceFinder finder(text);
    bool printed = true;
    bool found = false;
    bracers::CheckResult result;
    const bool walked = bracers::checkBracersEach(
        text,
        [&](int offset) {
            found = true;
            const BracerPlace p = finder.at(offset);
            report += QStringLiteral("%1:%2:%3: unmatched '%4'\n")
                          .arg(name)
                          .arg(p.line)
                          .arg(p.column)
                          .arg(p.bracer);
            // Tested after a whole line is added, so a piece may exceed 65,536 characters by part
            // of a line but does not split one.
            if (report.size() < kReportPiece)
                return true;
            printed = printOutOrReport(report);
            report.clear();
            // A failed write is handed back to the check as false, to stop it there.
            return printed;
        },
        &result);
    if (!walked || !printed)
        return std::nullopt;
    const QString prefix = prefixCounts ? name + QStringLiteral(": ") : QString();
    // The counts join whatever is left below the piece size, so the last findings and the counts
    // go out in one print.
    for (const QString& line : countLines(result))
        report += prefix + line + u'\n';
    if (!printOutOrReport(report))
        return std::nullopt;
    return found ? ExitStatus::Findings : ExitStatus::Ok;
}

// Nullopt when standard output failed: the other files would fail too.
std::optional<ExitStatus> checkOne(const QString& file, bool skipNotes, bool prefixCounts)
{
    QString error;
    std::optional<QString> text = readScript(file, &error);
    if (!text) {
        reportError(displayName(file), error);
        // A status rather than nullopt, so the caller still checks the remaining files.
        return ExitStatus::Error;
    }
    if (skipNotes)
        blankNoteBracers(*text);
    return printReport(displayName(file), *text, prefixCounts);
}

} // namespace

ExitStatus runCheckBracers(const QStringList& args)
{
    const QString command = kCommand.toString();
    ExitStatus done = ExitStatus::Ok;
    const auto cl = parseCommand(args, kOptions, command, checkBracersUsage(), &done);
    // Without a parsed command line, the exit status is the one left in `done`.
    if (!cl)
        return done;
    const QStringList& files = cl->operands();
    if (files.isEmpty())
        return usageError(command, QStringLiteral("no FILE given"));
    ExitStatus status = ExitStatus::Ok;
    for (const QString& file : files) {
        const std::optional<ExitStatus> one = checkOne(file, cl->has(kSkipNotes), files.size() > 1);
        if (!one)
            return ExitStatus::Error;
        status = worse(status, *one);
    }
    return status;
}

} // namespace zarn::cli
