/*
 * Runs the RTF reader over small inline inputs and over files on disk, and compares a compact
 * description of each parsed document with the expected one. The inline tables cover formatting,
 * code pages, Unicode escapes, skipped groups and damaged input. Other tests check that refused
 * input yields an error message and that the text-only reader agrees with the full one. Fixture
 * files are checked for their text and for the format at chosen places. Fixtures and corpus files
 * also go through checkRtf, where an empty string means success.
 */
#include "document/rtfcodec.h"
#include "fuzz/rtfcheck.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using zarn::RichDocument;
using zarn::RichFormat;

namespace {

// In the description, a list in braces gives the format of the text after it: "{b}b{b,i}c" is a
// bold b followed by a bold italic c, and "{}" is text with no attributes set. A refused input
// becomes "<refused>", so a table row fails by comparison instead of dereferencing an empty
// optional.
std::string readAndDescribe(const QByteArray& rtf)
{
    const auto doc = zarn::rtf::read(rtf);
    return doc ? zarnfuzz::describeRtf(*doc) : "<refused>";
}

struct ReadCase {
    const char* name;
    const char* rtf;
    const char* expected; // UTF-8
};

const ReadCase kReadCases[] = {
    { "final par adds no line", R"({\rtf1 Hello\par})", "{}Hello" },
    { "only the last par is dropped", R"({\rtf1 a\par\par })", "{}a\n" },
    { "par and line break alike", R"({\rtf1 a\par b\line c\line})", "{}a\nb\nc\n" },
    { "backslash newline is a par", "{\\rtf1 a\\\nb}", "{}a\nb" },
    { "raw line ends are not text", "{\\rtf1 a\r\nb\n}", "{}ab" },
    { "tab", R"({\rtf1 a\tab b})", "{}a\tb" },
    { "nothing after the closing brace", R"({\rtf1 a}b)", "{}a" },
    { "colour table with auto entry", R"({\rtf1{\colortbl ;\red255\green0\blue0;}\cf1 red\cf0 auto})",
        "{c=ff0000}red{}auto" },
    { "colour table without auto entry",
        R"({\rtf1{\colortbl\red0\green128\blue0;\red1\green2\blue3;}a\cf0 b\cf1 c\cf9 d})",
        "{}a{c=008000}b{c=010203}c{}d" },
    { "equal colours merge", R"({\rtf1{\colortbl;\red9\green9\blue9;\red9\green9\blue9;}\cf1 a\cf2 b})",
        "{c=090909}ab" },
    { "fonts and sizes",
        R"({\rtf1\deff0{\fonttbl{\f0\fnil\fcharset0 Courier New;}{\f1\froman Times New Roman;}}\fs20 a\f1\fs21 b\plain c})",
        "{f=Courier New,s=10}a{f=Times New Roman,s=10.5}b{f=Courier New}c" },
    { "font table without groups", R"({\rtf1{\fonttbl\f0\fswiss Arial;\f1 Symbol;}x\f1 y\f7 z})",
        "{}x{f=Symbol}y{}z" },
    { "alternative font name skipped",
        R"({\rtf1{\fonttbl{\f3\froman Liberation Serif{\*\falt Times New Roman};}}\f3 x})",
        "{f=Liberation Serif}x" },
    { "fs without number is 12 pt, fs0 the default", R"({\rtf1\fs a\fs30 b\fs0 c})", "{s=12}a{s=15}b{}c" },
    { "bold italic underline toggles", R"({\rtf1 a\b b\i c\b0 d\ul e\ulnone f\i0\uldb g\ul0 h})",
        "{}a{b}b{b,i}c{i}d{i,u}e{i}f{u}g{}h" },
    { "groups restore the format", R"({\rtf1 a{\b b{\i c}d}e})", "{}a{b}b{b,i}c{b}d{}e" },
    { "underline colour is not underline", R"({\rtf1\ulc0 x})", "{}x" },
    { "plain resets colour, pard does not",
        R"({\rtf1{\colortbl;\red1\green2\blue3;}\cf1\b a\pard b\plain c})", "{c=010203,b}ab{}c" },
    { "symbols", R"({\rtf1 \~\-\_\lquote\rquote\ldblquote\rdblquote\endash\emdash\bullet})",
        "{}\u00A0\u00AD\u2011\u2018\u2019\u201C\u201D\u2013\u2014\u2022" },
    { "escaped syntax characters", R"({\rtf1 \\\{\}})", "{}\\{}" },
    { "hex in Windows-1252", R"({\rtf1 caf\'e9 \'80\'E9})", "{}café €é" },
    { "raw 8-bit bytes use the code page", "{\\rtf1 caf\xE9}", "{}café" },
    { "hex in a Cyrillic font",
        R"({\rtf1{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset204 Arial Cyr;}}\f1\'cf\'f0\'e8\f0\'e9})",
        "{f=Arial Cyr}При{f=Arial}é" },
    { "hex in a Japanese font, trail byte escaped",
        R"({\rtf1{\fonttbl{\f1\fcharset128 MS Gothic;}}\f1\'82\'a0\'95\\\'83A})", "{f=MS Gothic}あ表ア" },
    { "cpg wins over fcharset", R"({\rtf1{\fonttbl{\f1\fcharset0\cpg1251 X;}}\f1\'c0})", "{f=X}А" },
    { "ansicpg for fonts without a charset", R"({\rtf1\ansi\ansicpg1253{\fonttbl{\f0 G;}}\f0\'e1})",
        "{f=G}α" },
    { "ansicpg without any font", R"({\rtf1\ansicpg1251 \'c0})", "{}А" },
    { "symbol charset uses the document page", R"({\rtf1{\fonttbl{\f2\fcharset2 Symbol;}}\f2\'b7})",
        "{f=Symbol}·" },
    { "unicode with uc skipping", R"({\rtf1 \u1055?\uc2\u1088??x\uc0\u1080 y})", "{}Прxиy" },
    { "uc skips a hex byte, not the next text", R"({\rtf1 \u8364\'80 a})", "{}€ a" },
    { "uc skipping ends at a brace", R"({\rtf1\uc3\u8364{x}y})", "{}€xy" },
    { "uc counts a control word as one", R"({\rtf1\u8364\par x})", "{}€x" },
    { "uc is scoped to its group", R"({\rtf1{\uc0\u1055}\u1056?})", "{}ПР" },
    { "negative unicode", R"({\rtf1 \u-3913?\u-10179?\u-8704?})", "{}\uF0B7\U0001F600" },
    { "field keeps its result",
        R"({\rtf1 See {\field{\*\fldinst HYPERLINK "http://x/"}{\fldrslt {\ul link}}} here})",
        "{}See {u}link{} here" },
    { "unstarred field instruction", R"({\rtf1{\field{\fldinst PAGE}{\fldrslt 3}}})", "{}3" },
    { "starred destinations skipped", R"({\rtf1 a{\*\unknown hidden {\b x}}b})", "{}ab" },
    { "unknown destination shows its text", R"({\rtf1 a{\foo shown}b})", "{}ashownb" },
    { "bin data skipped by count", R"({\rtf1 a{\pict\bin4 }}{x}b})", "{}ab" },
    { "bin in text", R"({\rtf1 a\bin3 {{{b})", "{}ab" },
    { "unbalanced closing braces", R"({\rtf1 a}}}b)", "{}a" },
    { "missing closing braces", R"({\rtf1{\b a)", "{b}a" },
    { "truncated hex", "{\\rtf1 x\\'e", "{}x" },
    { "bad hex ignored", R"({\rtf1 \'zz})", "{}zz" },
};

TEST(RtfRead, Table)
{
    for (const ReadCase& c : kReadCases)
        EXPECT_EQ(readAndDescribe(c.rtf), c.expected) << c.name;
}

// These groups carry no \* mark, so skipping them depends on the reader knowing the word; the
// unknown \foo in the table above shows its text instead.
TEST(RtfRead, KnownDestinationsAreSkipped)
{
    const char* names[] = { "stylesheet", "info", "pict", "nonshppict", "header", "headerl", "headerr",
        "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "listtable", "listoverridetable",
        "themedata", "colorschememapping", "datastore", "latentstyles", "fldinst", "pgdsctbl", "pntxtb" };
    for (const char* name : names) {
        // The nested bold group and the \par check that nothing inside a skipped group leaks out,
        // neither text nor a line break, and that b after it is still read as unformatted text.
        const QByteArray rtf = QByteArray("{\\rtf1 a{\\") + name + " hidden{\\b x}\\par}b}";
        EXPECT_EQ(readAndDescribe(rtf), "{}ab") << name;
    }
}

// Each of the 20000 groups has to be matched by its own closing brace. If openings past some limit
// were ignored but their closings counted, the document would end early and y would be lost; if
// the closings were ignored instead, y would come out bold.
TEST(RtfRead, DeepNestingKeepsTheDocumentShape)
{
    const int depth = 20000;
    const QByteArray rtf
        = "{\\rtf1 " + QByteArray("{\\b ").repeated(depth) + "x" + QByteArray(depth, '}') + "y}";
    EXPECT_EQ(readAndDescribe(rtf), "{b}x{}y");
}

TEST(RtfRead, RefusesWhatIsNotRichText)
{
    struct Case {
        QByteArray bytes;
        bool rtf;
    };
    // The signature must start at the first byte and is case-sensitive. "{\rtf" is enough without
    // a version number or closing brace, and it still reads as a document.
    const Case cases[] = { { "{\\rtf1 x}", true }, { "{\\rtf", true }, { " {\\rtf1 x}", false },
        { "{\\RTF1 x}", false }, { "plain", false }, { "", false } };
    for (const Case& c : cases) {
        EXPECT_EQ(zarn::rtf::isRtf(c.bytes), c.rtf) << c.bytes.toStdString();
        QString error;
        const auto doc = zarn::rtf::read(c.bytes, &error);
        EXPECT_EQ(doc.has_value(), c.rtf);
        // The message is empty exactly when the read succeeds, so a caller can rely on having a
        // reason for each refusal here.
        EXPECT_EQ(error.isEmpty(), c.rtf);
    }
}

// Bytes a \bin claims beyond the end of the file would hide what follows.
TEST(RtfRead, RefusesBinaryDataPastTheEnd)
{
    // In the first row, \bin12 claims twelve bytes but only the four of "xyz}" remain. The
    // twenty-digit count does not fit in 64 bits, so it also checks that an oversized number is
    // not wrapped into a small one. The last row shows that the count is checked even in a group
    // whose content is dropped.
    const struct {
        const char* name;
        QByteArray rtf;
    } cases[] = {
        { "past the end", "{\\rtf1 a\\bin12 xyz}" },
        { "past the end, unclosed", "{\\rtf1 a\\bin999999999 xyz" },
        { "past 1 GiB", "{\\rtf1 a\\bin99999999999999999999 xyz}" },
        { "in a skipped group", "{\\rtf1 a{\\*\\pict\\bin50 xyz}}" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(zarn::rtf::read(c.rtf, &error));
        EXPECT_EQ(error, "binary data runs past the end of the file");
        // Cleared so that the message checked next has to come from readText and not from the
        // earlier read.
        error.clear();
        EXPECT_FALSE(zarn::rtf::readText(c.rtf, &error));
        EXPECT_EQ(error, "binary data runs past the end of the file");
    }
    // Up to the very end is still inside the file.
    EXPECT_EQ(readAndDescribe("{\\rtf1 a\\bin3 xyz"), "{}a");
}

// The text alone, as the tool reads it, is the document's text.
TEST(RtfRead, TextAloneIsTheDocumentsText)
{
    // Reuses the inline table, so a row added there is also compared between the two readers. Each
    // of its inputs must therefore be readable; refused input belongs in the tests above.
    std::vector<QByteArray> inputs;
    for (const ReadCase& c : kReadCases)
        inputs.push_back(c.rtf);
    for (const char* name :
        { "lo_script.rtf", "lo_mixed.rtf", "lo_picture.rtf", "re_script.rtf", "re_unicode.rtf" }) {
        QFile f(zarntest::testData(QStringLiteral("document/fixtures/rtf/") + QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        inputs.push_back(f.readAll());
    }
    for (const QByteArray& rtf : inputs) {
        // The inputs carry no names here, so the first 60 bytes identify the failing one.
        SCOPED_TRACE(rtf.left(60).toStdString());
        const auto doc = zarn::rtf::read(rtf);
        const auto text = zarn::rtf::readText(rtf);
        // Both results are dereferenced below, so the test has to stop here if either is empty.
        ASSERT_TRUE(doc && text);
        EXPECT_EQ(*text, doc->text);
    }
    QString error;
    EXPECT_FALSE(zarn::rtf::readText("plain", &error));
    EXPECT_FALSE(error.isEmpty());
}

// Returns an empty array if the file cannot be opened, so callers must check for that before
// parsing.
QByteArray fixture(const QString& name)
{
    QFile f(zarntest::testData("document/fixtures/rtf/" + name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Probe {
    const char* text; // UTF-8; its first occurrence is checked
    const char* format; // the attributes as describeRtf writes them
};

struct FixtureCase {
    const char* file;
    const char* text;
    std::vector<Probe> probes;
};

std::string formatAt(const RichDocument& doc, int offset)
{
    for (const zarn::RichRun& r : doc.runs) {
        if (offset >= r.start && offset < r.start + r.length) {
            RichDocument one { doc.text.mid(r.start, r.length), { { 0, int(r.length), r.format } } };
            const std::string d = zarnfuzz::describeRtf(one);
            return d.substr(0, d.find('}') + 1);
        }
    }
    return "<none>";
}

// Each probe is searched from the start of the text, independently of the others. In
// lo_script.rtf, "{" therefore tests the brace before Joe and not the one before $yuck, and in
// re_script.rtf " " tests the space after /action. A new probe needs text whose first occurrence
// lies in the run it is meant to check.
const FixtureCase kFixtures[] = {
    { "lo_script.rtf", "/action {Joe says, '%0'} {do this;/var {$yuck}}\n@AnsiBold() plain \\ back slash",
        { { "/action", "{c=0000ff,f=Courier New,s=10}" }, { "{", "{c=ff0000,f=Courier New,s=10}" },
            { "Joe", "{c=000000,f=Courier New,s=10}" }, { "$yuck", "{c=008000,f=Courier New,s=10}" },
            { "@AnsiBold", "{c=800080,f=Courier New,s=10}" } } },
    { "lo_mixed.rtf",
        "Plain bold italic under big red half point.\n"
        "Привет мир, Ελληνικά, 日本語, €5 “quoted” – — •\ttab\nnext line\n"
        "See the link here.",
        { { "Plain", "{f=Arial,s=12}" }, { "bold", "{f=Arial,s=12,b}" }, { "italic", "{f=Arial,s=12,i}" },
            { "under", "{f=Arial,s=12,u}" }, { "big red", "{c=c00000,f=Arial,s=14}" },
            { "half point", "{f=Times New Roman,s=10.5}" }, { "日本語", "{f=Arial,s=12}" },
            { "the link", "{c=000080,f=Arial,s=12,u}" } } },
    { "lo_picture.rtf", "Before  after green bold\n\nLast",
        { { "Before", "{f=Liberation Serif,s=12}" }, { "green", "{c=008000,f=Liberation Serif,s=12,b}" } } },
    { "re_script.rtf", "/action {Joe says, '%0'} {do this;/var {$yuck}}\n@AnsiBold() text",
        { { "/action", "{c=0000ff,f=Courier New,s=10}" }, { "{", "{c=ff0000,f=Courier New,s=10}" },
            { " ", "{f=Courier New,s=10}" }, { "$yuck", "{c=008000,f=Courier New,s=10}" },
            { "@AnsiBold", "{c=800080,f=Courier New,s=10}" }, { "()", "{c=ff0000,f=Courier New,s=10}" } } },
    { "re_unicode.rtf", "Bold red plain italic under\nПривет при € café\tend\n·\tbullet item\n",
        { { "Bold red", "{c=ff0000,f=Courier New,s=11,b}" }, { "plain", "{f=Courier New,s=11}" },
            { "italic", "{f=Courier New,s=11,i}" }, { "under", "{f=Courier New,s=11,u}" },
            { "Привет", "{f=Courier New,s=11}" }, { "·", "{f=Symbol,s=11}" },
            { "bullet", "{c=00b050,f=Courier New,s=11}" } } },
};

TEST(RtfRead, WriterFixturesOpenWithTextAndColours)
{
    for (const FixtureCase& c : kFixtures) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = fixture(c.file);
        // Tells an unreadable fixture apart from one that the parser refuses.
        ASSERT_FALSE(bytes.isEmpty());
        const auto doc = zarn::rtf::read(bytes);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->text.toStdString(), c.text);
        for (const Probe& p : c.probes) {
            // The probe is converted from UTF-8 before the search, so the offset counts UTF-16
            // units, as run positions do. A byte offset would be wrong after Cyrillic or Japanese
            // text.
            const qsizetype at = doc->text.indexOf(QString::fromUtf8(p.text));
            // indexOf gives -1 for text that is not found, which is no usable offset for formatAt.
            ASSERT_GE(at, 0) << p.text;
            EXPECT_EQ(formatAt(*doc, int(at)), p.format) << p.text;
        }
        EXPECT_EQ(zarnfuzz::checkRtf(bytes), "");
    }
}

TEST(RtfRead, HostileCorpusIsReadSafely)
{
    const QDir dir(zarntest::testData("fuzz/corpus/rtf"));
    const QStringList files = dir.entryList(QDir::Files);
    // entryList is empty for a directory that does not exist, and the loop would then pass without
    // checking anything. The lower bound makes a wrong path or a mostly empty corpus fail.
    ASSERT_GT(files.size(), 20);
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(zarnfuzz::checkRtf(f.readAll()), "") << name.toStdString();
    }
}

} // namespace
