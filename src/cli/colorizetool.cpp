/*
 * Turns one script into an HTML or rich text page, from command line to finished output.
 * runColorize checks the arguments first, then loads the settings, makes sure the output would not
 * replace what is read, reads the script and opens the output last, so a failure in an earlier
 * step leaves the output untouched. readSettings reports its own failures, while writeColorized
 * hands its reason back for runColorize to report.
 */
#include "cli/colorexport.h"
#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/scriptreader.h"
#include "cli/toolsettings.h"
#include "settings/settingslocation.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zarn::cli {

namespace {

constexpr QStringView kCommand = u"colorize";
constexpr QStringView kHtml = u"--html";
constexpr QStringView kRtf = u"--rtf";
constexpr QStringView kOut = u"-o";
constexpr QStringView kCommandChar = u"--command-char";
constexpr QStringView kSettings = u"--settings";
constexpr QStringView kHelp = u"--help";

constexpr OptionDef kOptions[] = {
    { kHtml, false },
    { kRtf, false },
    { kOut, true },
    { kCommandChar, true },
    { kSettings, true },
    { kHelp, false },
};

// The file given, else the editor's own (beside the program, or the user's
// for an installed program), else the defaults alone.
bool readSettings(const CommandLine& cl, ToolSettings* settings)
{
    QString path = cl.value(kSettings);
    // Tests presence, not emptiness: an empty --settings value goes on to readInput instead of
    // falling back to the editor's file.
    if (!cl.has(kSettings)) {
        path = settingslocation::settingsFileToRead(QCoreApplication::applicationDirPath());
        // A missing file is acceptable just for the looked-up path; a path given with --settings
        // is not tested here.
        if (!QFileInfo::exists(path)) {
            *settings = loadToolSettings(nullptr);
            return true;
        }
    }
    QByteArray bytes;
    QString error;
    if (!readInput(path, &bytes, &error)) {
        reportError(path, error);
        return false;
    }
    *settings = loadToolSettings(&bytes);
    return true;
}

QString titleOf(const QString& file)
{
    // Gives the page title: "dir/a.txt" becomes "a.txt", and "-" becomes "<stdin>".
    return file == u"-" ? displayName(file) : QFileInfo(file).fileName();
}

// Streamed as it is made: the page is several times the size of the script.
bool writeColorized(const QString& text, const CommandLine& cl, const ToolSettings& settings,
    const QString& file, const QString& out, QString* error)
{
    Output output(out);
    if (!output.open(error))
        return false;
    QString writeError;
    // The sink can return no more than a bool, so the reason for a failed write is kept in
    // writeError.
    const ByteSink sink = [&](QByteArrayView piece) { return output.write(piece, &writeError); };
    // HTML is the default: without --rtf this branch is taken whether or not --html was given.
    const bool written
        = cl.has(kRtf) ? writeRichText(text, settings, sink) : writeHtml(text, settings, titleOf(file), sink);
    if (!written) {
        *error = writeError;
        return false;
    }
    // A regular output file is replaced at this point, so the early returns above leave the old
    // one in place.
    return output.finish(error);
}

} // namespace

ExitStatus runColorize(const QStringList& args)
{
    const QString command = kCommand.toString();
    ExitStatus done = ExitStatus::Ok;
    const auto cl = parseCommand(args, kOptions, command, colorizeUsage(), &done);
    if (!cl)
        return done;
    if (cl->operands().size() != 1)
        return usageError(command, QStringLiteral("give exactly one FILE"));
    if (cl->has(kHtml) && cl->has(kRtf))
        return usageError(command, QStringLiteral("--html and --rtf exclude each other"));
    // size() counts UTF-16 units, so a character stored as a surrogate pair is refused, as is an
    // empty value.
    if (cl->has(kCommandChar) && cl->value(kCommandChar).size() != 1)
        return usageError(command, QStringLiteral("--command-char takes one character"));
    if (cl->has(kOut) && cl->value(kOut).isEmpty())
        return usageError(command, QStringLiteral("-o needs a file name"));
    ToolSettings settings;
    if (!readSettings(*cl, &settings))
        return ExitStatus::Error;
    // Applied after loading, so the option wins over the settings file.
    if (cl->has(kCommandChar))
        settings.commandCharacter = cl->value(kCommandChar);

    const QString file = cl->operands().front();
    const QString out = cl->has(kOut) ? cl->value(kOut) : QStringLiteral("-");
    // Has to come before writeColorized opens the output: "-o a.txt" with FILE a.txt stops here.
    if (refusesOverwrite(out, file, cl->value(kSettings)))
        return ExitStatus::Error;
    QString error;
    const std::optional<QString> text = readScript(file, &error);
    if (!text) {
        reportError(displayName(file), error);
        return ExitStatus::Error;
    }
    if (!writeColorized(*text, *cl, settings, file, out, &error)) {
        reportError(out, error);
        return ExitStatus::Error;
    }
    return ExitStatus::Ok;
}

} // namespace zarn::cli
