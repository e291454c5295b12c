#include "cli/bracerreport.h"
#include "cli/colorexport.h"
#include "cli/scriptreader.h"
#include "cli/toolsettings.h"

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
    for (int i = 0; i < zarn::kColorSlotCount; ++i)
        s.colors[std::size_t(i)] = zarn::colorValue(i, 0x10 * i, 0xff - i);
    s.fontFace = QStringLiteral("Mono\"</style>");
    s.fontSize = 9.5;
    return s;
}

TEST(WriteHtml, StandalonePageWithEscapedSpans)
{
    const QString text = QStringLiteral("/echo {a<b & c}\r\n/~ x>y\r\n");
    const QByteArray html = writeHtml(text, colorizeAll(text, u"/"), scheme(), QStringLiteral("a&b.txt"));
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
    EXPECT_FALSE(html.contains(".s5"));
    EXPECT_EQ(html.count("</style>"), 1);
}

TEST(WriteHtml, EncodesUtf8)
{
    QString text = QStringLiteral("\u00e9\u20ac\U0001F600 $x\U0001F600 \r\n\r");
    text += QChar(0xd800); // a lone surrogate cannot be encoded
    const QByteArray html = writeHtml(text, colorizeAll(text, u"/"), scheme(), QString());
    const QByteArray body = "<pre>\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 "
                            "<span class=\"s3\">$x\xf0\x9f\x98\x80</span> \n\r\xef\xbf\xbd</pre>";
    EXPECT_TRUE(html.contains(body)) << html.constData();
}

TEST(ColorizedDocument, OneRunPerColourWithoutCarriageReturns)
{
    const QString text = QStringLiteral("/a\r\nb;\r\n");
    const ToolSettings s = scheme();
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        EXPECT_EQ(editorTextOf(c.content), QString::fromUtf16(c.expected));
    }
}

TEST(LoadToolSettings, DefaultsThenTheFile)
{
    const ToolSettings d = loadToolSettings(nullptr);
    EXPECT_EQ(d.colors, zarn::modLoad::defaultColors());
    EXPECT_EQ(d.commandCharacter, QStringLiteral("/"));
    EXPECT_TRUE(d[zarn::Toggle::CompilerAddNotes] && d[zarn::Toggle::CompilerAddCrLf]);

    const QByteArray file = "CommandColor=255\r\nCompilerAddCrLf=False\r\nCommandCharacter=#\r\n";
    const ToolSettings s = loadToolSettings(&file);
    EXPECT_EQ(s.colors[1], 255u);
    EXPECT_EQ(s.colors[0], d.colors[0]);
    EXPECT_EQ(s.commandCharacter, QStringLiteral("#"));
    EXPECT_TRUE(s[zarn::Toggle::CompilerAddNotes]);
    EXPECT_FALSE(s[zarn::Toggle::CompilerAddCrLf]);
}

} // namespace
