/*
 * Runs the built zarn on fixture scripts and checks exit codes, both output streams and the files
 * left behind. Expected output is mostly computed in the test process through the library calls
 * for compiling and colouring, so a test fails when the tool and the library disagree; a few
 * literals pin the bytes themselves. The exit codes expected throughout are 0 for success, 1 for
 * findings (warnings under --strict, unmatched bracers) and 2 for errors. Tests whose runs write
 * files work in a TempDir, while those that only read use the fixtures in place.
 */
#include "cli/colorexport.h"
#include "cli/scriptreader.h"
#include "cli/toolsettings.h"
#include "compiler/compilejob.h"
#include "document/rtfcodec.h"
#include "runzarn.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zarntest;
using zarn::compiler::CompileOptions;

namespace {

QString fixture(const QString& name)
{
    return testData(QStringLiteral("cli/fixtures/") + name);
}

QByteArray fixtureBytes(const QString& name)
{
    return TempDir::read(fixture(name));
}

// A fixture copied into a scratch folder, where the tool writes beside it.
QString copyFixture(const TempDir& dir, const QString& name)
{
    return dir.write(name, fixtureBytes(name));
}

QString text(const QByteArray& utf8)
{
    return QString::fromUtf8(utf8);
}

// One run of `compile`. `options` goes to the command line and `library` is what those options
// should amount to: first whether notes are kept, then whether blank lines are. So --no-notes
// alone pairs with { false, true }.
struct CompileCase {
    const char* name;
    const char* fixture;
    QStringList options;
    CompileOptions library;
    QByteArray literal; // when not empty, the output must also be exactly this
};

TEST(ZarnCompile, WritesWhatTheWindowWrites)
{
    const QString settings = fixture(QStringLiteral("scheme.ini"));
    // The settings file already turns both switches off, so in "settings then flags" the added
    // --no-notes must leave { false, false } as it is and not bring blank lines back. The two
    // settings cases also cover both spellings, "--settings FILE" and "--settings=FILE".
    const CompileCase cases[] = {
        { "defaults", "greeter.txt", {}, { true, true }, {} },
        { "no notes", "greeter.txt", { "--no-notes" }, { false, true }, {} },
        { "no blank lines", "greeter.txt", { "--no-blank-lines" }, { true, false }, {} },
        { "ticks from settings", "greeter.txt", { "--settings", settings }, { false, false }, {} },
        { "settings then flags", "greeter.txt", { "--settings=" + settings, "--no-notes" }, { false, false },
            {} },
        { "rich text", "greeter.rtf", {}, { true, true }, "/action {Joe} {say caf\xe9;}\r\n\r\n\r\n" },
        { "LF file beyond Windows-1252", "unicode-lf.txt", { "--no-blank-lines" }, { true, false },
            "/echo {\xce\xa9 caf\xc3\xa9}\r\n\r\n" },
    };
    for (const CompileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString file = copyFixture(dir, QString::fromLatin1(c.fixture));
        const ZarnRun run = runZarn(QStringList { "compile", file } + c.options);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        const auto job = zarn::compiler::prepareCompile(
            zarn::cli::editorTextOf(fixtureBytes(QString::fromLatin1(c.fixture))), file, c.library);
        // The suffix is added to the whole name, so greeter.txt gives greeter.txt.zarne. The check
        // is an ASSERT because the file is read from this path next.
        ASSERT_EQ(job.outputPath, file + ".zarne");
        const QByteArray written = TempDir::read(job.outputPath);
        EXPECT_EQ(written, job.bytes);
        // The literals catch an encoding mistake that tool and library would share. An é alone
        // comes out as the single byte e9, but in the script that also holds Ω, which Windows-1252
        // lacks, the output is UTF-8 and é becomes c3 a9.
        if (!c.literal.isEmpty())
            EXPECT_EQ(written, c.literal);
    }
}

TEST(ZarnCompile, StandardStreamsAndOut)
{
    const QByteArray source = fixtureBytes(QStringLiteral("greeter.txt"));
    // Only the bytes of the job are used here, so the name "x" has no part in the comparison.
    const QByteArray expected
        = zarn::compiler::prepareCompile(zarn::cli::editorTextOf(source), QStringLiteral("x"), {}).bytes;
    TempDir dir;
    const QString file = copyFixture(dir, QStringLiteral("greeter.txt"));

    const ZarnRun toStdout = runZarn({ "compile", file, "-o", "-" });
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out, expected);
    EXPECT_FALSE(QFileInfo::exists(file + ".zarne"));

    // Runs inside the scratch folder, so that a file written by mistake would be counted at the
    // end of the test.
    const ZarnRun fromStdin = runZarn({ "compile", "-" }, source, dir.path());
    EXPECT_EQ(fromStdin.exitCode, 0);
    EXPECT_EQ(fromStdin.out, expected);
    // The warning names <stdin> in place of a path and goes to standard error, which keeps it out
    // of the compiled bytes on standard output.
    EXPECT_TRUE(text(fromStdin.err).startsWith("<stdin>:10: "));

    const QString out = dir.file(QStringLiteral("named.out"));
    // The target exists beforehand, so the run has to replace its content and not merely create a
    // file.
    dir.write(QStringLiteral("named.out"), "old content");
    const ZarnRun named = runZarn({ "compile", "-o", out, file });
    EXPECT_EQ(named.exitCode, 0);
    EXPECT_TRUE(named.out.isEmpty());
    EXPECT_EQ(TempDir::read(out), expected);
    // The two files are greeter.txt and named.out. A greeter.txt.zarne written despite -o would
    // make three and fail here too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary left beside it
}

TEST(ZarnCompile, WarningsAndStrict)
{
    TempDir dir;
    const QString greeter = copyFixture(dir, QStringLiteral("greeter.txt"));
    const QString clean = copyFixture(dir, QStringLiteral("clean.txt"));
    // Both warnings belong to greeter.txt. Since the whole of standard error is compared, this
    // also demands that clean.txt adds nothing to it.
    const QString warnings = greeter + ":10: text outside any command, dropped\n" + greeter
        + ":11: command not closed with /* before the end, left out\n";

    const ZarnRun lenient = runZarn({ "compile", greeter, clean });
    EXPECT_EQ(lenient.exitCode, 0);
    EXPECT_EQ(text(lenient.err), warnings);

    // The same files give the same warnings as before; --strict only turns the exit code from 0
    // into 1.
    const ZarnRun strict = runZarn({ "compile", "--strict", greeter, clean });
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_EQ(text(strict.err), warnings);
    EXPECT_TRUE(QFileInfo::exists(greeter + ".zarne")); // written all the same

    const ZarnRun strictClean = runZarn({ "compile", "--strict", clean });
    EXPECT_EQ(strictClean.exitCode, 0);
    EXPECT_TRUE(strictClean.err.isEmpty());
}

// `stderrHas` is a fragment, not the whole message, because many messages begin with a scratch
// path or end in a reason that is not pinned here.
struct ErrorCase {
    const char* name;
    QStringList args;
    const char* stderrHas;
};

TEST(Zarn, ErrorsExitTwoAndWriteNothing)
{
    TempDir dir;
    const QString empty = copyFixture(dir, QStringLiteral("empty.txt"));
    const QString clean = copyFixture(dir, QStringLiteral("clean.txt"));
    const QString missing = dir.file(QStringLiteral("missing.txt"));
    // Its parent folders do not exist, so opening the output fails even when the tests run as
    // root, which a permission bit would not ensure.
    const QString noFolder = dir.file(QStringLiteral("no/such/folder/out"));
    const ErrorCase cases[] = {
        { "empty script", { "compile", empty }, "It would be helpful if you had some text in the editor..." },
        { "missing script", { "compile", missing }, "missing.txt: not found" },
        { "unwritable output", { "compile", clean, "-o", noFolder }, "no/such/folder/out: " },
        { "missing settings", { "compile", clean, "--settings", missing }, "missing.txt: not found" },
        { "bad option", { "compile", clean, "--notes" }, "unknown option '--notes'" },
        { "option without value", { "compile", clean, "-o" }, "option '-o' needs a value" },
        { "-o with two files", { "compile", clean, clean, "-o", "x" }, "-o takes a single FILE" },
        { "no file", { "compile" }, "no FILE given" },
        { "colorize two files", { "colorize", clean, clean }, "give exactly one FILE" },
        { "html and rtf", { "colorize", clean, "--html", "--rtf" }, "exclude each other" },
        { "long command character", { "colorize", clean, "--command-char", "ab" }, "one character" },
        { "colorize missing", { "colorize", missing }, "missing.txt: not found" },
        { "bracers missing", { "check-bracers", missing }, "missing.txt: not found" },
        { "unknown command", { "compiel", clean }, "unknown command 'compiel'" },
        { "no command", {}, "Usage: zarn" },
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The scratch folder is the working directory, so the relative output "x" of the two-file
        // case would land there and be seen by the count below.
        const ZarnRun run = runZarn(c.args, {}, dir.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(text(run.err).contains(QString::fromUtf8(c.stderrHas))) << run.err.constData();
        // The folder is shared by all cases and holds only empty.txt and clean.txt. One stray
        // output would therefore fail its own case and every later one.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }
}

// The missing file comes first in one run and last in the other, so neither order may stop the
// remaining file from being handled. In the second run bracers.txt alone would give exit code 1
// for its unmatched bracer, but the error's 2 takes precedence.
TEST(Zarn, AnErrorWinsButTheOtherFilesAreDone)
{
    TempDir dir;
    const QString clean = copyFixture(dir, QStringLiteral("clean.txt"));
    const QString bracers = copyFixture(dir, QStringLiteral("bracers.txt"));
    const QString missing = dir.file(QStringLiteral("missing.txt"));

    EXPECT_EQ(runZarn({ "compile", missing, clean, "--strict" }).exitCode, 2);
    EXPECT_TRUE(QFileInfo::exists(clean + ".zarne"));

    const ZarnRun check = runZarn({ "check-bracers", bracers, missing });
    EXPECT_EQ(check.exitCode, 2);
    EXPECT_TRUE(text(check.out).contains("unmatched '('"));
}

// Help is a success: it goes to standard output with exit code 0 and leaves standard error empty.
// In the colorize case it also comes before the FILE argument is looked at, since "x" brings no
// complaint. The version string is spelled out here and has to change along with the program's.
TEST(Zarn, HelpAndVersion)
{
    const struct {
        QStringList args;
        const char* starts;
    } cases[] = {
        { { "--help" }, "Usage: zarn COMMAND" },
        { { "compile", "--help" }, "Usage: zarn compile FILE..." },
        { { "colorize", "x", "--help" }, "Usage: zarn colorize FILE" },
        { { "check-bracers", "--help" }, "Usage: zarn check-bracers FILE..." },
        { { "--version" }, "zarn 1.1.5\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ZarnRun run = runZarn(c.args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.startsWith(c.starts)) << run.out.constData();
        EXPECT_TRUE(run.err.isEmpty());
    }
}

struct ColorizeCase {
    const char* name;
    const char* fixture;
    QStringList options;
    const char16_t* commandCharacter; // nullptr: the settings file's
    bool rtf;
};

TEST(ZarnColorize, WritesTheLibraryResult)
{
    const QString settingsPath = fixture(QStringLiteral("scheme.ini"));
    const QByteArray settingsBytes = TempDir::read(settingsPath);
    const ColorizeCase cases[] = {
        { "html, settings' command character", "greeter.txt", {}, nullptr, false },
        { "html, command character given", "greeter.txt", { "--html", "--command-char", "/" }, u"/", false },
        { "rtf", "greeter.txt", { "--rtf", "--command-char", "/" }, u"/", true },
        { "rtf from rich text", "greeter.rtf", { "--rtf", "--command-char=/" }, u"/", true },
    };
    for (const ColorizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is used in place, without a scratch copy, because colorize without -o writes
        // to standard output.
        const QString file = fixture(QString::fromLatin1(c.fixture));
        const ZarnRun run = runZarn(QStringList { "colorize", file, "--settings", settingsPath } + c.options);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        zarn::cli::ToolSettings settings = zarn::cli::loadToolSettings(&settingsBytes);
        // Mirrors --command-char: the option replaces just this one setting, while the colours
        // still come from the settings file. A null pointer keeps the character that was loaded
        // from it.
        if (c.commandCharacter)
            settings.commandCharacter = QString::fromUtf16(c.commandCharacter);
        const QString editorText = zarn::cli::editorTextOf(fixtureBytes(QString::fromLatin1(c.fixture)));
        const auto painted = zarn::cli::colorizeAll(editorText, settings.commandCharacter);
        // The tool is given the full path, yet the expected HTML is built with the bare file name,
        // so the folder must not show up in the output.
        const QByteArray expected = c.rtf
            ? zarn::cli::writeRichText(editorText, painted, settings)
            : zarn::cli::writeHtml(editorText, painted, settings, QString::fromLatin1(c.fixture));
        EXPECT_EQ(run.out, expected);
    }
}

// The editor opens the rich text with the scheme's colour on every character.
TEST(ZarnColorize, RichTextReadsBackWithTheColours)
{
    const QString settingsPath = fixture(QStringLiteral("scheme.ini"));
    const QByteArray settingsBytes = TempDir::read(settingsPath);
    const zarn::cli::ToolSettings settings = zarn::cli::loadToolSettings(&settingsBytes);
    TempDir dir;
    const QString out = dir.file(QStringLiteral("out.rtf"));
    const ZarnRun run = runZarn({ "colorize", fixture(QStringLiteral("greeter.txt")), "--rtf", "-o", out,
        "--settings", settingsPath, "--command-char", "/" });
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.isEmpty());
    const auto doc = zarn::rtf::read(TempDir::read(out));
    ASSERT_TRUE(doc);
    const QString editorText = zarn::cli::editorTextOf(fixtureBytes(QStringLiteral("greeter.txt")));
    // The document read back separates lines with a lone \n, whereas the editor text has \r\n, so
    // the breaks are widened before comparing.
    EXPECT_EQ(QString(doc->text).replace(u'\n', QStringLiteral("\r\n")), editorText);
    const auto painted = zarn::cli::colorizeAll(editorText, u"/");
    // Character i of the document is character j of the editor text, CRs skipped.
    qsizetype j = 0;
    // For the editor text "a\r\nb" the document is "a\nb". Here i = 0 meets j = 0; at i = 1, j = 1
    // is the \r and moves on to the \n at 2; i = 2 meets j = 3, and j ends at 4, the editor text's
    // length.
    for (const zarn::RichRun& r : doc->runs) {
        for (int i = r.start; i < r.start + r.length; ++i, ++j) {
            if (editorText[j] == u'\r')
                ++j;
            // Has to be an ASSERT, as the optional colour is dereferenced right after it.
            // `painted` holds one entry for each editor character, which serves as the index into
            // the scheme's colours.
            ASSERT_TRUE(r.format.color) << i;
            EXPECT_EQ(*r.format.color, settings.colors[std::size_t(painted[std::size_t(j)])]) << i;
        }
    }
    // Shows that the runs covered the whole text. Had they stopped early, the loop would have
    // passed on the characters it did see.
    EXPECT_EQ(j, editorText.size());
    EXPECT_EQ(doc->runs.front().format.fontName, QStringLiteral("Courier New"));
}

// Without --settings: Zarn_Edit.ini beside the program, else the defaults.
TEST(ZarnColorize, SettingsBesideTheProgram)
{
    TempDir dir;
    // The program looks for its settings in its own folder. A copy in the scratch folder lets the
    // test decide whether an ini file lies there, without touching the build folder.
    const QString binary = dir.file(QStringLiteral("zarn"));
    ASSERT_TRUE(QFile::copy(builtZarn(), binary));
    const QString file = fixture(QStringLiteral("greeter.txt"));
    const QString editorText = zarn::cli::editorTextOf(fixtureBytes(QStringLiteral("greeter.txt")));
    // The command character is taken from the same settings as the colours, because these runs
    // pass no --command-char.
    auto expectedHtml = [&](const zarn::cli::ToolSettings& s) {
        return zarn::cli::writeHtml(editorText, zarn::cli::colorizeAll(editorText, s.commandCharacter), s,
            QStringLiteral("greeter.txt"));
    };

    // No ini file lies beside the copy yet, so the result must match loadToolSettings(nullptr),
    // the built-in defaults.
    const ZarnRun defaults = runZarn({ "colorize", file }, {}, {}, binary);
    EXPECT_EQ(defaults.exitCode, 0);
    EXPECT_EQ(defaults.out, expectedHtml(zarn::cli::loadToolSettings(nullptr)));

    const QByteArray beside = fixtureBytes(QStringLiteral("scheme.ini"));
    dir.write(QStringLiteral("Zarn_Edit.ini"), beside);
    const ZarnRun fromFile = runZarn({ "colorize", file }, {}, {}, binary);
    EXPECT_EQ(fromFile.exitCode, 0);
    EXPECT_EQ(fromFile.out, expectedHtml(zarn::cli::loadToolSettings(&beside)));
    // Guards the check above: if the scheme gave the same HTML as the defaults, a tool that
    // ignored the ini file would pass as well.
    EXPECT_NE(fromFile.out, defaults.out);
}

struct BracerCase {
    const char* name;
    QStringList args;
    int exitCode;
    const char* out; // %1 stands for the fixture's path
};

TEST(ZarnCheckBracers, ReportsInDocumentOrder)
{
    const QString bracers = fixture(QStringLiteral("bracers.txt"));
    const QString clean = fixture(QStringLiteral("clean.txt"));
    const BracerCase cases[] = {
        { "counts every bracer", { bracers }, 1,
            "%1:1:14: unmatched '('\n"
            "%1:2:10: unmatched '{'\n"
            "7 Curly Bracers checked\n1 Bracers checked\n8 Total bracers checked.\n" },
        { "skips notes and escaped bracers", { "--skip-notes", bracers }, 1,
            "%1:1:14: unmatched '('\n"
            "%1:3:6: unmatched '}'\n"
            "5 Curly Bracers checked\n1 Bracers checked\n6 Total bracers checked.\n" },
        { "clean script", { clean }, 0,
            "4 Curly Bracers checked\n0 Bracers checked\n4 Total bracers checked.\n" },
        { "standard input", { "-" }, 1,
            "<stdin>:1:14: unmatched '('\n<stdin>:2:10: unmatched '{'\n"
            "7 Curly Bracers checked\n1 Bracers checked\n8 Total bracers checked.\n" },
    };
    for (const BracerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case is handed bracers.txt on standard input, though only "-" asks for it. The
        // clean.txt case would show other counts if the tool read it unasked.
        const ZarnRun run = runZarn(QStringList { "check-bracers" } + c.args, fixtureBytes("bracers.txt"));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.constData();
        EXPECT_EQ(text(run.out), QString::fromUtf8(c.out).replace(QStringLiteral("%1"), bracers));
        EXPECT_TRUE(run.err.isEmpty());
    }
}

// With more than one file the count lines carry the path too. clean.txt gives three of them (0 to
// 2); bracers.txt gives two unmatched bracers and three counts (3 to 7), eight lines in all. The
// size is asserted first because the lines are then indexed.
TEST(ZarnCheckBracers, SeveralFilesNameTheirCounts)
{
    const QString bracers = fixture(QStringLiteral("bracers.txt"));
    const QString clean = fixture(QStringLiteral("clean.txt"));
    const ZarnRun run = runZarn({ "check-bracers", clean, bracers });
    EXPECT_EQ(run.exitCode, 1);
    const QStringList lines = text(run.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], clean + ": 4 Curly Bracers checked");
    EXPECT_EQ(lines[3], bracers + ":1:14: unmatched '('");
    EXPECT_EQ(lines[7], bracers + ": 8 Total bracers checked.");
}

} // namespace
