/*
 * Checks the units behind a command line tool that reads scripts, reports bracers and exports
 * coloured text as HTML or RTF. The expected values are written out by hand where the input is
 * small. For larger input, two routes to the same bytes are compared: a writer given one slot per
 * character, and a writer that takes the command character from the settings and passes its output
 * to a sink in pieces. The export tests share a colour scheme with a different colour for each
 * slot, a list of sample scripts, and a helper that joins the pieces again.
 */
#include "cli/bracerreport.h"
#include "cli/colorexport.h"
#include "cli/scriptreader.h"
#include "cli/toolsettings.h"
#include "document/rtfcodec.h"
#include "support/tempdir.h"

#include <QString>
#include <gtest/gtest.h>

using namespace zarn::cli;
using zarn::colorizer::Slot;

namespace {

TEST(PlacesOf, LinesAndColumnsInCharacters)
{
    const QStringView text = u"{\r\n\t(\U0001F600}\r\n\r\nab)";
    const std::vector<int> offsets = { 0, 4, 7, 14 };
    const std::vector<BracerPlace> expected = {
        { 1, 1, u'{' },
        { 2, 2, u'(' }, // a tab counts one
        { 2, 4, u'}' }, // so does a surrogate pair
        { 4, 3, u')' },
    };
    EXPECT_EQ(placesOf(text, offsets), expected);
}

TEST(WithoutNoteBracers, LeavesOutNoteLinesAndEscapes)
{
    // Each bracer left out becomes one space, so the text keeps its length and offsets into the
    // result still fit the script. The backslash of an escape stays. In the last part of the
    // fourth case an x stands between backslash and bracer, so that bracer stays as well.
    const struct {
        const char16_t* text;
        const char16_t* expected;
    } cases[] = {
        { u"/~ {a}\r\n{b}", u"/~  a \r\n{b}" },
        { u" \t/~(x)", u" \t/~ x " },
        { u"/a {x} /~ {y}", u"/a {x} /~ {y}" }, // a note only when the line begins with it
        { u"\\{ \\} \\( \\) \\x{", u"\\  \\  \\  \\  \\x{" },
        { u"\\\\{", u"\\\\ " }, // right after a backslash, whatever stands before it
        { u"~/{", u"~/{" },
        { u"", u"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(withoutNoteBracers(c.text), QString::fromUtf16(c.expected));
    }
}

ToolSettings scheme()
{
    ToolSettings s = loadToolSettings(nullptr);
    // Every slot gets its own colour, so a mixed-up slot shows in the output. Slot 5, for example,
    // is 05, 50, fa, which the page writes as #0550fa.
    for (int i = 0; i < zarn::kColorSlotCount; ++i)
        s.colors[std::size_t(i)] = zarn::colorValue(i, 0x10 * i, 0xff - i);
    // Copied as it stands, this name would close the CSS string and then the style element. The
    // HTML test expects the quote and the angle brackets to be dropped, leaving Mono/style.
    s.fontFace = QStringLiteral("Mono\"</style>");
    s.fontSize = 9.5;
    return s;
}

TEST(WriteHtml, StandalonePageWithEscapedSpans)
{
    const QString text = QStringLiteral("/echo {a<b & c}\r\n/~ x>y\r\n");
    const QByteArray html = writeHtml(text, colorizeAll(text, u"/"), scheme(), QStringLiteral("a&b.txt"));
    // Characters in slot 0 stand outside any span and take their colour from the pre rule. Each CR
    // LF comes out as a bare LF.
    const QByteArray body = "<pre><span class=\"s1\">/echo</span> <span class=\"s4\">{</span>a"
                            "<span class=\"s7\">&lt;</span>b <span class=\"s7\">&amp;</span> c"
                            "<span class=\"s4\">}</span>\n"
                            "<span class=\"s6\">/~ x&gt;y</span>\n</pre>\n</body>\n</html>\n";
    EXPECT_TRUE(html.startsWith("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"));
    EXPECT_TRUE(html.endsWith(body)) << html.constData();
    EXPECT_TRUE(html.contains("<title>a&amp;b.txt</title>"));
    EXPECT_TRUE(html.contains("background: #0550fa;"));
    EXPECT_TRUE(html.contains("pre { margin: 0; padding: 8px; color: #0000ff;"));
    EXPECT_TRUE(html.contains("font-family: \"Mono/style\", monospace; font-size: 9.5pt;"));
    EXPECT_TRUE(html.contains(".s7 { color: #0770f8; }"));
    // Slot 5 supplies the page background, so it has no class of its own.
    EXPECT_FALSE(html.contains(".s5"));
    EXPECT_EQ(html.count("</style>"), 1);
}

TEST(WriteHtml, EncodesUtf8)
{
    QString text = QStringLiteral("\u00e9\u20ac\U0001F600 $x\U0001F600 \r\n\r");
    text += QChar(0xd800); // a lone surrogate cannot be encoded
    const QByteArray html = writeHtml(text, colorizeAll(text, u"/"), scheme(), QString());
    // The emoji after $x belongs to the variable's run, and its two surrogates must stay inside
    // one span to encode as four bytes. CR LF shrinks to LF, the bare CR is kept, and the lone
    // surrogate becomes U+FFFD (ef bf bd).
    const QByteArray body = "<pre>\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 "
                            "<span class=\"s3\">$x\xf0\x9f\x98\x80</span> \n\r\xef\xbf\xbd</pre>";
    EXPECT_TRUE(html.contains(body)) << html.constData();
}

TEST(WriteHtml, ControlCharactersShowAsPictures)
{
    // The length is given because the NUL at index 1 would otherwise end the view.
    const QString text = QStringView(u"a\0b\x01\x1f\x7f\tc\r\nd", 11).toString();
    const QByteArray html = writeHtml(text, colorizeAll(text, u"/"), scheme(), QString());
    // A control code below 0x20 maps to U+2400 plus its value, so 0x1f gives U+241F, and DEL gives
    // U+2421. Tab and line breaks stay. The literal is split before the b, which would otherwise
    // be read as another hex digit of \x80.
    EXPECT_TRUE(html.contains("<pre>a\xe2\x90\x80"
                              "b\xe2\x90\x81\xe2\x90\x9f\xe2\x90\xa1\tc\nd</pre>"))
        << html.constData();
}

// Scripts as the tool meets them: every kind of token, runs that paint the
// character after them, escapes, notes, astral characters and bare CRs.
std::vector<QString> sampleScripts()
{
    std::vector<QString> texts;
    for (const char* name : { "greeter.txt", "bracers.txt", "clean.txt", "unicode-lf.txt", "greeter.rtf" })
        texts.push_back(editorTextOf(zarntest::TempDir::read(
            zarntest::testData(QStringLiteral("cli/fixtures/") + QLatin1String(name)))));
    texts.push_back(QStringLiteral(
        "@p(x) @q $1y $x;%1 %x \\$z \\@w /~ note $v\r\n/& raw\r\n\r/echo {\U0001F600$\U0001F600}"));
    texts.push_back(QStringLiteral("$a\r\n$b\r\n@c\r\n/d"));
    texts.push_back(QString());
    QString big;
    // Takes the first six texts in turn, 500 times each: the five fixtures and the mixed script.
    // The result has to stay last in the list, since the streaming test fetches it with back().
    for (int i = 0; i < 3000; ++i)
        big += texts[std::size_t(i % 6)];
    texts.push_back(big);
    return texts;
}

// Joins what a streaming writer hands its sink. The two counters are optional, and the caller must
// set them to zero first, as they are added to or raised but never reset here.
QByteArray collected(
    const std::function<bool(const ByteSink&)>& write, int* pieces = nullptr, qsizetype* largest = nullptr)
{
    QByteArray out;
    const bool ok = write([&](QByteArrayView piece) {
        out += piece;
        if (pieces)
            ++*pieces;
        if (largest)
            *largest = std::max(*largest, piece.size());
        // True asks the writer to go on; false would make it stop and report failure.
        return true;
    });
    EXPECT_TRUE(ok);
    return out;
}

TEST(ColorizeStreamed, WritesWhatASlotPerCharacterWrites)
{
    ToolSettings s = scheme();
    for (const QString& text : sampleScripts()) {
        SCOPED_TRACE(text.left(40).toStdString());
        for (const char16_t* command : { u"/", u"@", u"" }) {
            // The streaming writers take the command character from the settings, while
            // colorizeAll gets it as an argument. Both must be the same here or the outputs would
            // differ for that reason alone.
            s.commandCharacter = QString::fromUtf16(command);
            const auto painted = colorizeAll(text, command);
            EXPECT_EQ(collected([&](const ByteSink& sink) {
                return writeHtml(text, s, QStringLiteral("t"), sink);
            }),
                writeHtml(text, painted, s, QStringLiteral("t")));
            EXPECT_EQ(collected([&](const ByteSink& sink) { return writeRichText(text, s, sink); }),
                writeRichText(text, painted, s));
        }
    }
}

// What the tool streams is what the document writer makes of the coloured document.
TEST(WriteRichText, WritesWhatTheDocumentWriterWrites)
{
    ToolSettings s = scheme();
    s.fontFace = QStringLiteral("Courier New");
    // The document writer gets its defaults from the same settings as the export, so both sides
    // agree on font, size and regular colour before their bytes are compared.
    zarn::RichFormat defaults;
    defaults.fontName = s.fontFace;
    defaults.pointSize = s.fontSize;
    defaults.color = s.colors[std::size_t(Slot::Regular)];
    for (const QString& text : sampleScripts()) {
        SCOPED_TRACE(text.left(40).toStdString());
        const auto painted = colorizeAll(text, u"/");
        EXPECT_EQ(
            writeRichText(text, painted, s), zarn::rtf::write(colorizedDocument(text, painted, s), defaults));
    }
}

TEST(ColorExport, StreamsInBoundedPiecesAndStopsWhenTheSinkFails)
{
    ToolSettings s = scheme();
    s.commandCharacter = QStringLiteral("/");
    const QString text = sampleScripts().back().repeated(20);
    const std::function<bool(const ByteSink&)> writers[] = {
        [&](const ByteSink& sink) { return writeHtml(text, s, QString(), sink); },
        [&](const ByteSink& sink) { return writeRichText(text, s, sink); },
    };
    for (const auto& write : writers) {
        int pieces = 0;
        qsizetype largest = 0;
        const QByteArray whole = collected(write, &pieces, &largest);
        // A floor against lost text. It lies below the text's own length because CR LF becomes a
        // single LF in HTML.
        EXPECT_GT(whole.size(), 8 * text.size() / 10);
        EXPECT_GT(pieces, 2);
        // No piece may exceed 2 MiB (2 << 20 is 2097152 bytes), however long the script is.
        EXPECT_LE(largest, qsizetype(2) << 20);
        int calls = 0;
        // The comma expression counts the call and then returns false. The writer must return
        // false itself and not call the sink a second time.
        EXPECT_FALSE(write([&](QByteArrayView) { return ++calls, false; }));
        EXPECT_EQ(calls, 1);
    }
}

TEST(ColorizedDocument, OneRunPerColourWithoutCarriageReturns)
{
    const QString text = QStringLiteral("/a\r\nb;\r\n");
    const ToolSettings s = scheme();
    // One slot per UTF-16 unit, set by hand rather than scanned, so that the first CR is a run of
    // its own. Dropping it must leave no empty run and must move the later starts back: the
    // semicolon goes from offset 5 to 4.
    const std::vector<Slot> painted = { Slot::Command, Slot::Command, Slot::Bracer, Slot::Regular,
        Slot::Regular, Slot::Bracer, Slot::Regular, Slot::Regular };
    const zarn::RichDocument doc = colorizedDocument(text, painted, s);
    EXPECT_EQ(doc.text, QStringLiteral("/a\nb;\n"));
    const struct {
        int start, length;
        Slot slot;
    } expected[] = {
        { 0, 2, Slot::Command },
        { 2, 2, Slot::Regular }, // the CR ran alone in slot 4 and is gone
        { 4, 1, Slot::Bracer },
        { 5, 1, Slot::Regular },
    };
    // Stops the test on a mismatch, because the loop indexes the document's runs by the expected
    // count.
    ASSERT_EQ(doc.runs.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(doc.runs[i].start, expected[i].start) << i;
        EXPECT_EQ(doc.runs[i].length, expected[i].length) << i;
        EXPECT_EQ(doc.runs[i].format.color, s.colors[std::size_t(expected[i].slot)]) << i;
    }
}

TEST(EditorTextOf, PlainAndRichTextWithCrLfBreaks)
{
    const struct {
        QByteArray content;
        const char16_t* expected;
    } cases[] = {
        { "a\nb\rc\r\nd", u"a\r\nb\r\nc\r\nd" },
        { "caf\xc3\xa9", u"caf\u00e9" },
        { "caf\xe9", u"caf\u00e9" }, // not UTF-8: Windows-1252
        { "{\\rtf1\\ansi {\\b x}\\par y\\'e9}", u"x\r\ny\u00e9" },
        { QByteArray("\xff\xfe"
                     "a\0\n\0b\0",
              8),
            u"a\r\nb" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        EXPECT_EQ(editorTextOf(c.content), QString::fromUtf16(c.expected));
        QString error;
        EXPECT_EQ(readEditorText(c.content, &error), QString::fromUtf16(c.expected));
    }
    QString error;
    // The control word announces nine bytes of binary data but just two follow its delimiting
    // space, so there is no text and the error says why.
    EXPECT_FALSE(readEditorText("{\\rtf1 a\\bin9 b}", &error));
    EXPECT_EQ(error, "binary data runs past the end of the file");
}

TEST(LoadToolSettings, DefaultsThenTheFile)
{
    const ToolSettings d = loadToolSettings(nullptr);
    EXPECT_EQ(d.colors, zarn::modLoad::defaultColors());
    EXPECT_EQ(d.commandCharacter, QStringLiteral("/"));
    EXPECT_TRUE(d[zarn::Toggle::CompilerAddNotes] && d[zarn::Toggle::CompilerAddCrLf]);

    // A file overrides just the keys it names: the notes toggle and colour 0 are absent here and
    // keep their defaults.
    const QByteArray file = "CommandColor=255\r\nCompilerAddCrLf=False\r\nCommandCharacter=#\r\n";
    const ToolSettings s = loadToolSettings(&file);
    EXPECT_EQ(s.colors[1], 255u);
    EXPECT_EQ(s.colors[0], d.colors[0]);
    EXPECT_EQ(s.commandCharacter, QStringLiteral("#"));
    EXPECT_TRUE(s[zarn::Toggle::CompilerAddNotes]);
    EXPECT_FALSE(s[zarn::Toggle::CompilerAddCrLf]);
}

} // namespace
