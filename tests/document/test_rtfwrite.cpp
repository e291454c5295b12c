/*
 * Checks the RTF writer, mostly by reading back what it wrote. build() makes documents from pieces
 * of text, roundTrip() writes and reads one and describes the result as a string, and normalized()
 * gives the document whose description that string has to match. An error shared by writer and
 * reader would cancel out there, so other tests look at the written bytes: header tables, escapes
 * and the 7-bit rule.
 */
#include "document/rtfcodec.h"
#include "fuzz/rtfcheck.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

using zarn::colorValue;
using zarn::RichDocument;
using zarn::RichFormat;
using zarn::RichRun;

namespace {

RichFormat defaultsFor()
{
    RichFormat f;
    f.fontName = QStringLiteral("Courier New");
    f.pointSize = 10;
    return f;
}
const RichFormat kDefaults = defaultsFor();

// An empty font, a size of 0 and no colour mean unset. `flags` is a set of letters in any order
// and must not be null: "bu" gives bold and underline.
RichFormat fmt(const char* font = "", double size = 0, std::optional<zarn::ColorValue> color = {},
    const char* flags = "")
{
    RichFormat f;
    f.fontName = QString::fromUtf8(font);
    f.pointSize = size;
    f.color = color;
    f.bold = std::strchr(flags, 'b');
    f.italic = std::strchr(flags, 'i');
    f.underline = std::strchr(flags, 'u');
    return f;
}

struct Piece {
    const char* text; // UTF-8
    RichFormat format;
};

RichDocument build(const std::vector<Piece>& pieces)
{
    RichDocument doc;
    for (const Piece& p : pieces) {
        const QString t = QString::fromUtf8(p.text);
        // The run goes in before its text is appended, so its start is the length so far. Lengths
        // count UTF-16 units, not bytes: "П" counts 1 and U+1F600 counts 2.
        doc.runs.push_back({ int(doc.text.size()), int(t.size()), p.format });
        doc.text += t;
    }
    return doc;
}

// What a document reads back as: defaults filled in, sizes in half points,
// empty runs gone and equal neighbours joined.
RichDocument normalized(RichDocument doc, const RichFormat& defaults)
{
    std::vector<RichRun> runs;
    for (RichRun r : doc.runs) {
        if (r.length == 0)
            continue;
        if (r.format.fontName.isEmpty())
            r.format.fontName = defaults.fontName;
        if (r.format.pointSize <= 0)
            r.format.pointSize = defaults.pointSize;
        // Runs after the default is filled in, so the default is rounded too. 10.3 gives 20.6,
        // rounds to 21 and reads 10.5; 0.1 is raised to one half point, 0.5; 5000 is cut to 1638.
        // A size still unset stays as it is.
        if (r.format.pointSize > 0)
            r.format.pointSize = std::clamp(std::round(r.format.pointSize * 2), 1.0, 3276.0) / 2;
        // Compared after the defaults are in: an unset font next to "Courier New" is one run under
        // kDefaults, but two under an empty RichFormat.
        if (!runs.empty() && runs.back().format == r.format)
            runs.back().length += r.length;
        else
            runs.push_back(r);
    }
    doc.runs = runs;
    return doc;
}

std::string roundTrip(const RichDocument& doc, const RichFormat& defaults = kDefaults)
{
    const auto back = zarn::rtf::read(zarn::rtf::write(doc, defaults));
    if (!back)
        return "<refused>";
    return back->text == doc.text ? zarnfuzz::describeRtf(*back) : "<text changed>";
}

constexpr auto kRed = colorValue(255, 0, 0);
constexpr auto kBlue = colorValue(0, 0, 255);

struct RoundTripCase {
    const char* name;
    std::vector<Piece> pieces;
};

// Several cases sit on RTF's own syntax. A space right after a control word is its delimiter and
// would be swallowed, and digits there would be read as its number, so text such as " lead" or
// "42" needs a separator before it. Black must stay apart from no colour, which is auto.
const RoundTripCase kRoundTrips[] = {
    { "plain text with breaks", { { "line one\nline two\n\nend", fmt() } } },
    { "text ending in a break", { { "a\n", fmt() } } },
    { "empty lines only", { { "\n\n", fmt() } } },
    { "colours with auto between",
        { { "/action", fmt("", 0, kBlue) }, { " ", fmt() }, { "{", fmt("", 0, kRed) }, { "x", fmt() },
            { "}", fmt("", 0, kRed) } } },
    { "black is not auto", { { "a", fmt("", 0, colorValue(0, 0, 0)) }, { "b", fmt() } } },
    { "fonts",
        { { "a", fmt("Arial") }, { "b", fmt("Times New Roman") }, { "c", fmt() }, { "d", fmt("Arial") } } },
    { "font names with syntax characters", { { "a", fmt("We{ir}d\\ ;Font é") }, { "b", fmt("П шрифт") } } },
    { "sizes", { { "a", fmt("", 10.5) }, { "b", fmt("", 72) }, { "c", fmt("", 7) }, { "d", fmt() } } },
    { "attributes per character",
        { { "b", fmt("", 0, {}, "b") }, { "i", fmt("", 0, {}, "i") }, { "u", fmt("", 0, {}, "u") },
            { "biu", fmt("", 0, kRed, "biu") }, { "n", fmt() }, { "bu", fmt("", 0, {}, "bu") } } },
    { "syntax characters and tabs", { { "\\{}\t\\par {\\b x}", fmt() } } },
    { "spaces and digits after control words",
        { { " lead", fmt("", 0, kRed) }, { "42", fmt("", 12) }, { " ", fmt() }, { "\u041F1", fmt() } } },
    { "characters beyond Windows-1252",
        { { "Привет 日本語 \U0001F600 \u0080\uFFFF\u0100", fmt() }, { "€‚ƒ„…†‡ˆ‰Š‹Œ", fmt("", 0, kRed) } } },
    { "no-break space, soft hyphen, quotes", { { "a\u00A0b\u00ADc\u2018d\u201Ce\u2014", fmt() } } },
    { "control characters", { { "\x01\x1f\r\x7f", fmt() } } },
    { "empty document", {} },
};

TEST(RtfWrite, RoundTrips)
{
    for (const RoundTripCase& c : kRoundTrips) {
        const RichDocument doc = build(c.pieces);
        EXPECT_EQ(roundTrip(doc), zarnfuzz::describeRtf(normalized(doc, kDefaults))) << c.name;
    }
}

TEST(RtfWrite, DocumentShape)
{
    const RichDocument doc = build({ { "a", fmt("", 0, kRed) }, { "b", fmt("Arial") },
        { "c", fmt("", 0, kBlue) }, { "d", fmt("", 0, kRed) } });
    const QByteArray rtf = zarn::rtf::write(doc, kDefaults);
    EXPECT_TRUE(
        rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"
                       "{\\fonttbl{\\f0\\fnil\\fcharset0 Courier New;}{\\f1\\fnil\\fcharset0 Arial;}}"))
        << rtf.toStdString();
    // Red is used by two runs but listed once. The empty entry before the first semicolon is auto,
    // so red is colour 1 and blue colour 2.
    EXPECT_TRUE(rtf.contains("{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"))
        << rtf.toStdString();
    // "abcd" has no break, yet the output ends in \par. The reader must not count that last one as
    // text, or no round trip would match.
    EXPECT_TRUE(rtf.trimmed().endsWith("\\par\n}"));
}

TEST(RtfWrite, CharactersAreEscapedNeverRaw)
{
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        { "П", "\\u1055?" },
        { "\U0001F600", "\\u-10179?\\u-8704?" },
        { "\uFFFF", "\\u-1?" },
        { "\u0080", "\\u128?" },
        { "€", "\\'80" },
        { "é", "\\'e9" },
        { "\u00A0", "\\'a0" },
        { "\\", "\\\\" },
        { "{}", "\\{\\}" },
        { "\t", "\\tab " },
        { "a\nb", "a\\par\nb" },
    };
    for (const Case& c : cases) {
        const QByteArray rtf = zarn::rtf::write(build({ { c.text, fmt() } }), kDefaults);
        EXPECT_TRUE(rtf.contains(c.written)) << c.written << " in " << rtf.toStdString();
        // The cast matters where char is signed: a byte such as 0xE9 would be negative there and
        // pass the comparison.
        EXPECT_TRUE(
            std::all_of(rtf.begin(), rtf.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; }));
    }
}

TEST(RtfWrite, SizesToTheNearestHalfPoint)
{
    struct Case {
        double written;
        double read;
    };
    const Case cases[] = { { 10.3, 10.5 }, { 10.2, 10 }, { 10.25, 10.5 }, { 0.1, 0.5 }, { 5000, 1638 },
        { -3, 10 }, { std::nan(""), 10 }, { HUGE_VAL, 1638 } };
    for (const Case& c : cases) {
        const auto back
            = zarn::rtf::read(zarn::rtf::write(build({ { "x", fmt("", c.written) } }), kDefaults));
        ASSERT_TRUE(back && back->runs.size() == 1);
        EXPECT_EQ(back->runs[0].format.pointSize, c.read) << c.written;
    }
}

TEST(RtfWrite, RunsAreClampedToTheText)
{
    RichDocument doc { QStringLiteral("abcdefg"), {} };
    doc.runs = { { 1, 2, fmt("", 0, {}, "b") }, { 2, 3, fmt("", 0, {}, "i") }, { 6, 100, fmt("", 0, kRed) } };
    // Offsets 0 and 5 lie in no run and read back unformatted; the last run asks for 100
    // characters and gets the one that is left. Empty defaults keep unset formats unset in the
    // description.
    EXPECT_EQ(roundTrip(doc, RichFormat {}), "{}a{b}bc{i}de{}f{c=ff0000}g");
}

// Random documents over an alphabet of everything the writer treats apart.
TEST(RtfWrite, RandomDocumentsRoundTrip)
{
    const char16_t alphabet[] = { u'a', u'b', u' ', u'Z', u'9', u';', u'\\', u'{', u'}', u'\n', u'\t', u'\r',
        u'?', 0x01, 0xE9, 0x20AC, 0xA0, 0x80, 0x41F, 0x65E5, 0xD83D, 0xDE00 }; // lone surrogates too
    const char* fonts[] = { "", "Arial", "Courier New", "Times New Roman" };
    const double sizes[] = { 0, 8, 10.5, 12, 36 };
    const std::optional<zarn::ColorValue> colors[] = { std::nullopt, kRed, kBlue, colorValue(1, 2, 3) };
    std::mt19937 rng(42);
    for (int n = 0; n < 300; ++n) {
        RichDocument doc;
        const int runs = int(rng() % 12);
        for (int r = 0; r < runs; ++r) {
            RichFormat f = fmt(fonts[rng() % 4], sizes[rng() % 5], colors[rng() % 4]);
            f.bold = rng() % 2;
            f.italic = rng() % 2;
            f.underline = rng() % 2;
            // A length of 0 is possible and makes an empty run, which must leave no trace in what
            // is read back.
            const int len = int(rng() % 6);
            for (int k = 0; k < len; ++k)
                doc.text += QChar(alphabet[rng() % std::size(alphabet)]);
            doc.runs.push_back({ int(doc.text.size()) - len, len, f });
        }
        for (const RichFormat& defaults : { kDefaults, RichFormat {} }) {
            ASSERT_EQ(roundTrip(doc, defaults), zarnfuzz::describeRtf(normalized(doc, defaults)))
                << "document " << n << " defaults " << defaults.fontName.toStdString();
        }
    }
}

} // namespace
