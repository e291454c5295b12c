#include "compiler/modcompiler.h"

#include <QString>
#include <gtest/gtest.h>

using namespace zarn::compiler;

namespace {

// The first flag turns notes on, the second the extra line feeds.
constexpr CompileOptions kBoth { true, true };
constexpr CompileOptions kNeither { false, false };
constexpr CompileOptions kNotesOnly { true, false };
constexpr CompileOptions kCrLfOnly { false, true };

// Ten lines, used by both the text table and the diagnostics table. Only the tenth lies outside a
// command and a raw block, so inserting a line means changing the number expected there.
const char16_t kWorkedExample[] = u"/~ greet Joe\r\n"
                                  u"/action {Joe says, '%0'} {\r\n"
                                  u"    do this;\r\n"
                                  u"    /var {yuck} {do that};\r\n"
                                  u"    do stuff} {}\r\n"
                                  u"/*\r\n"
                                  u"/&\r\n"
                                  u"\tsay hello;\r\n"
                                  u"/*\r\n"
                                  u"stray words\r\n";

struct CompileCase {
    const char* name;
    const char16_t* source;
    CompileOptions options;
    const char16_t* expected;
};

const CompileCase kCases[] = {
    { "worked example", kWorkedExample, kBoth,
        u"/var {--NOTE--} {greet Joe}\r\n"
        u"/action {Joe says, '%0'} {do this;/var {yuck} {do that};do stuff} {}\r\n"
        u"\r\n"
        u"say hello;\r\n"
        u"\r\n"
        u"\r\n"
        u"\r\n" },
    { "worked example, options off", kWorkedExample, kNeither,
        u"/action {Joe says, '%0'} {do this;/var {yuck} {do that};do stuff} {}\r\n"
        u"say hello;\r\n"
        u"\r\n"
        u"\r\n" },
    { "empty text", u"", kBoth, u"\r\n" },
    { "blank lines only", u"  \r\n\t\r\n\r\n", kBoth, u"\r\n" },
    { "no closing line", u"/action {a} {\r\n  b}\r\nstray\r\n", kBoth, u"\r\n" },
    { "note off and no closing line", u"/~ note\r\n/a {b}", kCrLfOnly, u"\r\n" },
    { "two commands joined", u"/a {1}\r\n/b {2}\r\n/*\r\n", kNotesOnly, u"/a {1}/b {2}\r\n\r\n" },
    { "note inside a command dropped", u"/a {\r\n/~ hi\r\n}\r\n/*", kBoth, u"/a {}\r\n\r\n\r\n" },
    { "note inside a raw block kept", u"/&\r\n  /~  hi \r\nraw\r\n/*\r\n", kNotesOnly,
        u"/var {--NOTE--} {hi}\r\nraw\r\n\r\n\r\n" },
    { "note inside a raw block, notes off", u"/&\r\n/~ hi\r\nraw\r\n/*", kNeither, u"raw\r\n\r\n\r\n" },
    { "note alone", u"/~", kBoth, u"/var {--NOTE--} {}\r\n\r\n" },
    { "note of blanks", u"/~ \t ", kBoth, u"/var {--NOTE--} {}\r\n\r\n" },
    { "note text keeps inner tabs as spaces", u"\t/~\tgo\tnorth\t", kBoth,
        u"/var {--NOTE--} {go north}\r\n\r\n" },
    { "note without a space", u"/~x/*", kBoth, u"/var {--NOTE--} {x/*}\r\n\r\n" },
    { "closing with nothing pending", u"/*", kBoth, u"\r\n\r\n\r\n" },
    { "closing with nothing pending, no line feeds", u"/*", kNeither, u"\r\n\r\n" },
    { "closing line with text after it", u"/a\r\n/* trailing {junk}\r\n", kBoth, u"/a\r\n\r\n\r\n" },
    { "indented closing line", u"/a\r\n \t /*", kNeither, u"/a\r\n\r\n" },
    { "tabs and trailing spaces", u"/a {x}\t  \r\n\tb\tc  \r\n/*", kNeither, u"/a {x}   b c  \r\n\r\n" },
    { "slash alone opens a command", u"/\r\nx\r\n/*", kNeither, u"/x\r\n\r\n" },
    { "raw block inside an open command", u"/a {\r\nx}\r\n/&\r\nraw one\r\n/~ n\r\n  /b\r\n/*\r\n", kBoth,
        u"raw one\r\n/b\r\n/a {x}\r\n\r\n\r\n" },
    { "raw marker inside a raw block is not copied", u"/&\r\n/&\r\nr\r\n/*", kNeither, u"r\r\n\r\n\r\n" },
    { "raw block stays open until closed", u"/&\r\na\r\n\r\nb\r\n", kNeither, u"a\r\nb\r\n\r\n" },
    { "command after a closing line", u"/a\r\n/*\r\n/b\r\n/*", kNeither, u"/a\r\n/b\r\n\r\n" },
    { "lone CR and separators end lines", u"/a\r/b\u2028/*\u2029/c\n/d\r\n/*", kNeither,
        u"/a/b\r\n/c\n/d\r\n\r\n" },
    { "lone LF does not end a line", u"/~ a\n/* b", kNeither, u"\r\n" },
    { "CR CR LF is an empty line between", u"/a\r\r\nb\r\n/*", kNeither, u"/ab\r\n\r\n" },
    { "characters beyond Latin-1 pass through", u"/echo {\u03a9}\r\n/*", kNeither,
        u"/echo {\u03a9}\r\n\r\n" },
};

// The row's name is put on the trace because the loop goes on after a mismatch, and several rows
// may fail in one run.
TEST(CompileScript, Rules)
{
    for (const CompileCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompileScript(QStringView(c.source), c.options).text, QString::fromUtf16(c.expected));
    }
}

// The expected value holds the line where an unclosed command began, or nothing, followed by the
// lines of text found outside commands. Lines count from 1.
struct DiagnosticsCase {
    const char* name;
    const char16_t* source;
    CompileOptions options;
    CompileDiagnostics expected;
};

const DiagnosticsCase kDiagnosticsCases[] = {
    { "worked example", kWorkedExample, kBoth, { std::nullopt, { 10 } } },
    { "clean script", u"/a {\r\nb}\r\n/*\r\n/~ note\r\n", kNeither, {} },
    { "command left open", u"/*\r\n\r\n  /a {\r\nb\r\n/c", kBoth, { 3, {} } },
    { "open command survives a raw block", u"/a\r\n/&\r\nr\r\n", kBoth, { 1, {} } },
    { "text outside commands", u"x\r\n/&\r\ny\r\n/*\r\nz\r\n\tw\r\n/b", kBoth, { 7, { 1, 5, 6 } } },
    { "notes dropped are not warned", u"/a\r\n/~ in\r\n/*\r\n/~ out", kNeither, {} },
    { "lines counted with every line end", u"/*\r\r\n\u2028x\u2029y\nz", kBoth, { std::nullopt, { 4, 5 } } },
};

TEST(CompileScript, Diagnostics)
{
    for (const DiagnosticsCase& c : kDiagnosticsCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompileScript(QStringView(c.source), c.options).diagnostics, c.expected);
    }
}

struct EncodingCase {
    const char* name;
    const char16_t* compiled;
    QByteArray expected;
};

TEST(EncodeCompiled, Cp1252WhenItFitsElseUtf8)
{
    // The encoding is chosen for the whole text. The e-acute is the single byte E9 in the second
    // row, but next to an omega, which Windows-1252 lacks, it becomes C3 A9. The literal is split
    // before the 5 because a hex escape would take that digit as its own.
    const EncodingCase cases[] = {
        { "ASCII", u"/a\r\n\r\n", QByteArray("/a\r\n\r\n") },
        { "Windows-1252", u"/echo {caf\u00e9 \u20ac5}\r\n",
            QByteArray("/echo {caf\xe9 \x80"
                       "5}\r\n") },
        { "one character beyond", u"\u00e9\u03a9\r\n", QByteArray("\xc3\xa9\xce\xa9\r\n") },
        { "astral", u"\U0001F600\r\n", QByteArray("\xf0\x9f\x98\x80\r\n") },
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodeCompiled(QString::fromUtf16(c.compiled)), c.expected);
    }
}

} // namespace
