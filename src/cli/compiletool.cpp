#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/scriptreader.h"
#include "cli/toolsettings.h"
#include "compiler/compilejob.h"

namespace zarn::cli {

namespace {

constexpr QStringView kCommand = u"compile";
constexpr QStringView kOut = u"-o";
constexpr QStringView kNoNotes = u"--no-notes";
constexpr QStringView kNoBlankLines = u"--no-blank-lines";
constexpr QStringView kSettings = u"--settings";
constexpr QStringView kStrict = u"--strict";
constexpr QStringView kHelp = u"--help";

constexpr OptionDef kOptions[] = {
    { kOut, true },
    { kNoNotes, false },
    { kNoBlankLines, false },
    { kSettings, true },
    { kStrict, false },
    { kHelp, false },
};

struct CompileRequest {
    compiler::CompileOptions options;
    QString out; // empty: beside each FILE
    bool strict = false;
};

// Gathered into one write: a long script may warn on thousands of lines.
void warn(const QString& file, const compiler::CompileDiagnostics& d)
{
    const QString name = displayName(file);
    QString text;
    for (int line : d.droppedTextLines)
        text += QStringLiteral("%1:%2: text outside any command, dropped\n").arg(name).arg(line);
    if (d.unclosedCommandLine)
        text += QStringLiteral("%1:%2: command not closed with /* before the end, left out\n")
                    .arg(name)
                    .arg(*d.unclosedCommandLine);
    if (!text.isEmpty())
        printErr(text);
}

ExitStatus compileOne(const QString& file, const CompileRequest& request)
{
    QByteArray content;
    QString error;
    if (!readInput(file, &content, &error)) {
        reportError(displayName(file), error);
        return ExitStatus::Error;
    }
    const compiler::CompileJob job = compiler::prepareCompile(editorTextOf(content), file, request.options);
    if (job.refused()) {
        reportError(displayName(file), job.refusal);
        return ExitStatus::Error;
    }
    warn(file, job.diagnostics);
    QString out = request.out;
    if (out.isEmpty())
        out = file == u"-" ? file : job.outputPath;
    if (!writeOutput(out, job.bytes, &error)) {
        reportError(out, error);
        return ExitStatus::Error;
    }
    return request.strict && !job.diagnostics.empty() ? ExitStatus::Findings : ExitStatus::Ok;
}

// Both ticked unless the settings file given says otherwise.
bool readOptions(const CommandLine& cl, compiler::CompileOptions* options)
{
    if (cl.has(kSettings)) {
        const QString path = cl.value(kSettings);
        QByteArray bytes;
        QString error;
        if (!readInput(path, &bytes, &error)) {
            reportError(path, error);
            return false;
        }
        const ToolSettings s = loadToolSettings(&bytes);
        options->addNotes = s[Toggle::CompilerAddNotes];
        options->addCrLf = s[Toggle::CompilerAddCrLf];
    }
    if (cl.has(kNoNotes))
        options->addNotes = false;
    if (cl.has(kNoBlankLines))
        options->addCrLf = false;
    return true;
}

} // namespace

ExitStatus runCompile(const QStringList& args)
{
    const QString command = kCommand.toString();
    ExitStatus done = ExitStatus::Ok;
    const auto cl = parseCommand(args, kOptions, command, compileUsage(), &done);
    if (!cl)
        return done;
    const QStringList& files = cl->operands();
    if (files.isEmpty())
        return usageError(command, QStringLiteral("no FILE given"));
    CompileRequest request;
    if (cl->has(kOut)) {
        request.out = cl->value(kOut);
        if (files.size() > 1)
            return usageError(command, QStringLiteral("-o takes a single FILE"));
        if (request.out.isEmpty())
            return usageError(command, QStringLiteral("-o needs a file name"));
    }
    request.strict = cl->has(kStrict);
    if (!readOptions(*cl, &request.options))
        return ExitStatus::Error;
    ExitStatus status = ExitStatus::Ok;
    for (const QString& file : files)
        status = worse(status, compileOne(file, request));
    return status;
}

} // namespace zarn::cli
