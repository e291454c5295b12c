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

// The summary's three count lines, without its opening line.
QStringList countLines(const bracers::CheckResult& r)
{
    QStringList lines = bracers::summaryText(r.curly, r.round).split(QStringLiteral("\r\n"));
    return lines.mid(lines.size() - 3);
}

ExitStatus checkOne(const QString& file, bool skipNotes, bool prefixCounts)
{
    QByteArray content;
    QString error;
    if (!readInput(file, &content, &error)) {
        reportError(displayName(file), error);
        return ExitStatus::Error;
    }
    QString text = editorTextOf(content);
    if (skipNotes)
        text = withoutNoteBracers(text);
    const bracers::CheckResult result = bracers::checkBracers(text);
    const QString name = displayName(file);
    QString report;
    for (const BracerPlace& p : placesOf(text, result.unmatched))
        report
            += QStringLiteral("%1:%2:%3: unmatched '%4'\n").arg(name).arg(p.line).arg(p.column).arg(p.bracer);
    const QString prefix = prefixCounts ? name + QStringLiteral(": ") : QString();
    for (const QString& line : countLines(result))
        report += prefix + line + u'\n';
    printOut(report);
    return result.unmatched.empty() ? ExitStatus::Ok : ExitStatus::Findings;
}

} // namespace

ExitStatus runCheckBracers(const QStringList& args)
{
    const QString command = kCommand.toString();
    ExitStatus done = ExitStatus::Ok;
    const auto cl = parseCommand(args, kOptions, command, checkBracersUsage(), &done);
    if (!cl)
        return done;
    const QStringList& files = cl->operands();
    if (files.isEmpty())
        return usageError(command, QStringLiteral("no FILE given"));
    ExitStatus status = ExitStatus::Ok;
    for (const QString& file : files)
        status = worse(status, checkOne(file, cl->has(kSkipNotes), files.size() > 1));
    return status;
}

} // namespace zarn::cli
