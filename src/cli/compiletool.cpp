#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/scriptreader.h"
#include "cli/toolsettings.h"
#include "compiler/compilejob.h"
#include "document/codepage.h"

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

constexpr qsizetype kWarningPiece = 64 * 1024;
// Counts UTF-16 units, not bytes: a full piece is 1 MiB in cp1252 and up to 3 MiB in UTF-8.
constexpr qsizetype kOutputPiece = 1024 * 1024;

struct CompileRequest {
    compiler::CompileOptions options;
    QString out; // empty: beside each FILE
    QString settings; // the settings file read, if any
    bool strict = false;
};

// Gathered into few writes: a long script may warn on every line.
void warn(const QString& file, const compiler::CompileDiagnostics& d)
{
    const QString name = displayName(file);
    QString text;
    for (int line : d.droppedTextLines) {
        text += QStringLiteral("%1:%2: text outside any command, dropped\n").arg(name).arg(line);
        // Tested after the line is added, so a piece may run past the limit by part of a line but
        // always ends at a line break.
        if (text.size() >= kWarningPiece) {
            printErr(text);
            text.clear();
        }
    }
    if (d.unclosedCommandLine)
        text += QStringLiteral("%1:%2: command not closed with /* before the end, left out\n")
                    .arg(name)
                    .arg(*d.unclosedCommandLine);
    if (!text.isEmpty())
        printErr(text);
}

// prepareCompile's result, but the script's text is let go before the
// output is encoded, and the bytes go out in pieces: a large script costs its
// text and then the compiled text, never both beside the encoded bytes. The
// tool always has a name, so only the empty-text refusal applies.
bool compileFile(
    const QString& file, const CompileRequest& request, compiler::CompileResult* result, QString* error)
{
    const std::optional<QString> text = readScript(file, error);
    if (!text)
        return false;
    if (text->isEmpty()) {
        *error = compiler::kEmptyTextMessage;
        return false;
    }
    *result = compiler::CompileScript(*text, request.options);
    return true;
}

// compiler::encodeCompiled, piece by piece; a piece never splits a pair.
bool writeCompiled(const QString& out, const QString& compiled, QString* error)
{
    // Settled once for the whole text: choosing per piece could put cp1252 and UTF-8 bytes into
    // the same file.
    const bool cp1252 = codepage::fitsCp1252(compiled);
    Output output(out);
    if (!output.open(error))
        return false;
    for (qsizetype at = 0; at < compiled.size();) {
        qsizetype n = std::min(kOutputPiece, compiled.size() - at);
        // If the last unit of the piece is the first half of a pair, the whole pair moves to the
        // next piece: a full piece shrinks from 1048576 to 1048575 units. Encoding the halves
        // separately would lose the character. Only full pieces are shortened, so n stays above
        // zero and the loop moves on.
        if (at + n < compiled.size() && compiled[at + n - 1].isHighSurrogate())
            --n;
        const QStringView piece = QStringView(compiled).sliced(at, n);
        if (!output.write(cp1252 ? codepage::encodeCp1252(piece) : piece.toUtf8(), error))
            return false;
        at += n;
    }
    return output.finish(error);
}

QString outputOf(const QString& file, const CompileRequest& request)
{
    if (!request.out.isEmpty())
        return request.out;
    return file == u"-" ? file : file + compiler::kOutputSuffix;
}

ExitStatus compileOne(const QString& file, const CompileRequest& request)
{
    QString error;
    compiler::CompileResult result;
    if (!compileFile(file, request, &result, &error)) {
        reportError(displayName(file), error);
        return ExitStatus::Error;
    }
    warn(file, result.diagnostics);
    const QString out = outputOf(file, request);
    if (!writeCompiled(out, result.text, &error)) {
        reportError(out, error);
        return ExitStatus::Error;
    }
    return request.strict && !result.diagnostics.empty() ? ExitStatus::Findings : ExitStatus::Ok;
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
    // Applied after the settings file so that the switches win; they can only turn a thing off,
    // never back on.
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
    request.settings = cl->value(kSettings);
    if (!readOptions(*cl, &request.options))
        return ExitStatus::Error;
    // All before the first write: a.txt's output may be the next FILE, as in
    // "zarn compile *" run a second time.
    QStringList outputs;
    for (const QString& file : files)
        outputs << outputOf(file, request);
    if (refusesOverwrite(outputs, files, request.settings))
        return ExitStatus::Error;
    ExitStatus status = ExitStatus::Ok;
    for (const QString& file : files)
        status = worse(status, compileOne(file, request));
    return status;
}

} // namespace zarn::cli
