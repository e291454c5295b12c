/*
 * Checks the conversion between file bytes and text in both directions. Decoding rows pair raw
 * bytes with the expected text and with the encoding, byte order mark and line break that the
 * decoder reports through its out parameter. That reported format then goes to the encoder, which
 * must reproduce the bytes unless the row says otherwise. Encoding rows start from text and a
 * wanted format, and also check how the encoder changes that format when the text cannot be saved
 * as asked. The remaining tests cover converting breaks to CR LF and a decoder that leaves breaks
 * as they are.
 */
#include "document/plaintextcodec.h"

#include <gtest/gtest.h>

using zarn::PlainTextFormat;
using Enc = PlainTextFormat::Encoding;
using Brk = PlainTextFormat::LineBreak;

namespace {

// Gives a format as text such as "utf16le+bom/crlf", so a failed comparison prints something
// readable. The array is indexed by the numeric value of the enumerator, so its order has to
// follow the declaration of Encoding.
std::string show(const PlainTextFormat& f)
{
    const char* const names[] = { "utf8", "cp1252", "utf16le", "utf16be", "utf32le", "utf32be" };
    return std::string(names[int(f.encoding)]) + (f.bom ? "+bom" : "") + "/"
        + (f.lineBreak == Brk::CrLf      ? "crlf"
                : f.lineBreak == Brk::Lf ? "lf"
                                         : "cr");
}

struct DecodeCase {
    const char* name;
    // A literal with zero bytes inside needs the QByteArray(data, size) form in the table, because
    // construction from a plain literal stops at the first zero.
    QByteArray bytes;
    // Read up to the first zero unit, so an expected text here cannot contain U+0000.
    const char16_t* text;
    PlainTextFormat format;
    // Also false where malformed UTF-16 or UTF-32 became U+FFFD, since the original units cannot
    // be recovered from the text.
    bool savesIdentically; // false where mixed breaks are unified
};

// The first break decides the reported style: "a\r\r\nb" starts with a lone CR, so it reports Cr,
// and saving would write "a\r\rb". Text with no break reports CrLf. One invalid UTF-8 sequence
// turns the whole input into cp1252, including a leading EF BB BF, which then stays as three
// characters. FF FE 00 00 also begins with the UTF-16LE mark, so the longer UTF-32LE mark has to
// win. In the last row, 0x110000, the surrogate D800 and the two leftover bytes each give one
// U+FFFD.
const DecodeCase kDecodeCases[] = {
    { "utf8 crlf", "a\r\nb\r\n", u"a\nb\n", { Enc::Utf8, false, Brk::CrLf }, true },
    { "utf8 lf", "a\nb", u"a\nb", { Enc::Utf8, false, Brk::Lf }, true },
    { "cr", "a\rb\r", u"a\nb\n", { Enc::Utf8, false, Brk::Cr }, true },
    { "no break gets crlf", "abc", u"abc", { Enc::Utf8, false, Brk::CrLf }, true },
    { "empty", "", u"", {}, true },
    { "mixed keeps first lf", "a\nb\r\nc\rd", u"a\nb\nc\nd", { Enc::Utf8, false, Brk::Lf }, false },
    { "mixed keeps first crlf", "a\r\nb\nc", u"a\nb\nc", { Enc::Utf8, false, Brk::CrLf }, false },
    { "lone cr before crlf", "a\r\r\nb", u"a\n\nb", { Enc::Utf8, false, Brk::Cr }, false },
    { "utf8 with bom", "\xEF\xBB\xBFh\xC3\xA9\r\n", u"h\u00E9\n", { Enc::Utf8, true, Brk::CrLf }, true },
    { "bom only", "\xEF\xBB\xBF", u"", { Enc::Utf8, true, Brk::CrLf }, true },
    { "second bom is text", "\xEF\xBB\xBF\xEF\xBB\xBFx\n", u"\uFEFFx\n", { Enc::Utf8, true, Brk::Lf }, true },
    { "invalid utf8 is cp1252", "caf\xE9 \x80\r\n", u"caf\u00E9 \u20AC\n", { Enc::Cp1252, false, Brk::CrLf },
        true },
    { "overlong is cp1252", "\xC0\xAF", u"\u00C0\u00AF", { Enc::Cp1252, false, Brk::CrLf }, true },
    { "encoded surrogate is cp1252", "\xED\xA0\x80", u"\u00ED\u00A0\u20AC", { Enc::Cp1252, false, Brk::CrLf },
        true },
    { "bom before invalid stays bytes", "\xEF\xBB\xBF\xE9\n", u"\u00EF\u00BB\u00BF\u00E9\n",
        { Enc::Cp1252, false, Brk::Lf }, true },
    { "undefined cp1252 bytes", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D",
        { Enc::Cp1252, false, Brk::CrLf }, true },
    { "utf16le", QByteArray("\xFF\xFEh\0\xE9\0\r\0\n\0=\xD8\0\xDE", 14), u"h\u00E9\n\U0001F600",
        { Enc::Utf16Le, true, Brk::CrLf }, true },
    { "utf16be", QByteArray("\xFE\xFF\0h\0\n\0\xE9", 8), u"h\n\u00E9", { Enc::Utf16Be, true, Brk::Lf },
        true },
    { "utf16 bom only", "\xFF\xFE", u"", { Enc::Utf16Le, true, Brk::CrLf }, true },
    { "utf16 keeps a second bom", "\xFE\xFF\xFE\xFF", u"\uFEFF", { Enc::Utf16Be, true, Brk::CrLf }, true },
    { "utf32le before utf16le", QByteArray("\xFF\xFE\0\0h\0\0\0\r\0\0\0\0\xF6\x01\0", 16), u"h\n\U0001F600",
        { Enc::Utf32Le, true, Brk::Cr }, true },
    { "utf32be", QByteArray("\0\0\xFE\xFF\0\0\0h\0\0\0\xE9", 12), u"h\u00E9",
        { Enc::Utf32Be, true, Brk::CrLf }, true },
    { "utf16 lone surrogates", QByteArray("\xFF\xFE\0\xD8h\0\0\xDC", 8), u"\uFFFDh\uFFFD",
        { Enc::Utf16Le, true, Brk::CrLf }, false },
    { "utf16 odd length", QByteArray("\xFE\xFF\0h\0", 5), u"h\uFFFD", { Enc::Utf16Be, true, Brk::CrLf },
        false },
    { "utf32 out of range and cut short", QByteArray("\0\0\xFE\xFF\0\x11\0\0\0\0\xD8\0\0\0\0h\0\0", 18),
        u"\uFFFD\uFFFDh\uFFFD", { Enc::Utf32Be, true, Brk::CrLf }, false },
};

TEST(PlainText, DecodeAndSaveBack)
{
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        // No row expects this combination, so a format left untouched fails the comparison below.
        PlainTextFormat f { Enc::Cp1252, true, Brk::Cr }; // must be overwritten
        const QString text = zarn::decodePlainText(c.bytes, &f);
        EXPECT_EQ(text, QStringView(c.text).toString());
        EXPECT_EQ(show(f), show(c.format));
        if (c.savesIdentically) {
            // The encoder may change the format it is given, so it gets a copy that can be
            // compared with f afterwards.
            PlainTextFormat again = f;
            EXPECT_EQ(zarn::encodePlainText(text, &again), c.bytes);
            EXPECT_EQ(again, f);
        }
    }
}

TEST(PlainText, Encode)
{
    struct Case {
        const char* name;
        QString text;
        PlainTextFormat in;
        QByteArray bytes;
        PlainTextFormat out;
    };
    // QString::fromUtf16 without a length stops at the first zero unit, so texts containing U+0000
    // pass their length here.
    auto withNul = [](const char16_t* s, qsizetype n) { return QStringView(s, n).toString(); };
    // A format changes where the bytes could not be read back as the same text. U+0080 has no
    // cp1252 byte, because 0x80 is the euro sign there, so it is saved as UTF-8 C2 80. In
    // UTF-16LE, a text starting with U+0000 would begin FF FE 00 00, the UTF-32LE mark, so it
    // becomes UTF-8 and keeps its byte order mark. The line break style survives each switch.
    const Case cases[] = {
        { "new document", QStringLiteral("a\nb"), {}, "a\r\nb", {} },
        { "utf8 bom lf", QString::fromUtf16(u"\u00E9\n"), { Enc::Utf8, true, Brk::Lf },
            "\xEF\xBB\xBF\xC3\xA9\n", { Enc::Utf8, true, Brk::Lf } },
        { "cp1252 that fits", QString::fromUtf16(u"caf\u00E9\u20AC\n"), { Enc::Cp1252, false, Brk::Lf },
            "caf\xE9\x80\n", { Enc::Cp1252, false, Brk::Lf } },
        { "cp1252 gains cyrillic", QString::fromUtf16(u"caf\u00E9 \u041F\n"), { Enc::Cp1252, false, Brk::Cr },
            "caf\xC3\xA9 \xD0\x9F\r", { Enc::Utf8, false, Brk::Cr } },
        { "cp1252 gains U+0080", QString::fromUtf16(u"\u0080"), { Enc::Cp1252, false, Brk::CrLf }, "\xC2\x80",
            { Enc::Utf8, false, Brk::CrLf } },
        { "cr breaks", QString::fromUtf16(u"\n\n"), { Enc::Utf8, false, Brk::Cr }, "\r\r",
            { Enc::Utf8, false, Brk::Cr } },
        { "utf16le keeps its breaks", QString::fromUtf16(u"\u041F\n"), { Enc::Utf16Le, true, Brk::CrLf },
            QByteArray("\xFF\xFE\x1F\x04\r\0\n\0", 8), { Enc::Utf16Le, true, Brk::CrLf } },
        { "utf32be always has its bom", QString::fromUtf16(u"a"), { Enc::Utf32Be, false, Brk::Lf },
            QByteArray("\0\0\xFE\xFF\0\0\0a", 8), { Enc::Utf32Be, true, Brk::Lf } },
        // Text that would read back as another encoding is saved as UTF-8.
        { "cp1252 that would look like utf16", QString::fromUtf16(u"\u00FF\u00FEab"),
            { Enc::Cp1252, false, Brk::Lf },
            "\xC3\xBF\xC3\xBE"
            "ab",
            { Enc::Utf8, false, Brk::Lf } },
        { "cp1252 that would look like utf32be", withNul(u"\0\0\u00FE\u00FF", 4),
            { Enc::Cp1252, false, Brk::Lf }, QByteArray("\0\0\xC3\xBE\xC3\xBF", 6),
            { Enc::Utf8, false, Brk::Lf } },
        { "utf16le that would look like utf32le", withNul(u"\0a", 2), { Enc::Utf16Le, true, Brk::Lf },
            QByteArray("\xEF\xBB\xBF\0a", 5), { Enc::Utf8, true, Brk::Lf } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlainTextFormat f = c.in;
        const QString& text = c.text;
        EXPECT_EQ(zarn::encodePlainText(text, &f), c.bytes);
        EXPECT_EQ(show(f), show(c.out));
        PlainTextFormat back;
        EXPECT_EQ(zarn::decodePlainText(c.bytes, &back), text) << "nothing is lost";
    }
    // A null format is accepted and gives CR LF breaks with no byte order mark, as the default
    // format does in the first row.
    EXPECT_EQ(zarn::encodePlainText(QStringLiteral("x\ny"), nullptr), "x\r\ny");
}

TEST(PlainText, CrLfBreaks)
{
    // CR LF counts as one break, while a CR or LF on its own counts as one each. "\r\r\n\n" is
    // therefore CR, CR LF, LF: three breaks, not four or two.
    const struct {
        const char16_t* text;
        const char16_t* expected;
    } cases[] = {
        { u"a\r\nb\r\n", u"a\r\nb\r\n" },
        { u"a\nb\rc\r\nd", u"a\r\nb\r\nc\r\nd" },
        { u"\n\n\r\r", u"\r\n\r\n\r\n\r\n" },
        { u"\r\r\n\n", u"\r\n\r\n\r\n" },
        { u"no break", u"no break" },
        { u"", u"" },
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QString expected = QString::fromUtf16(c.expected);
        EXPECT_EQ(zarn::crLfBreaks(text), expected);
        // Reducing the breaks first and expanding them afterwards must agree with the direct
        // conversion.
        EXPECT_EQ(zarn::withCrLf({ zarn::normalizeBreaks(text) }), expected);
        // Copies of a QString share one buffer until one of them is written to. Moving shared in
        // lets the callee reuse that buffer while copy still refers to it, so a change in place
        // without detaching would show up in copy.
        QString shared = text;
        const QString copy = shared;
        EXPECT_EQ(zarn::crLfBreaks(std::move(shared)), expected);
        EXPECT_EQ(copy, text) << "a shared text is left as it was";
    }
}

// Encoding detection works as in the tables above, with marks dropped and invalid UTF-8 read as
// cp1252, but CR LF, CR and LF come through unchanged, even mixed in one file.
TEST(PlainText, TextFilesKeepTheirBreaks)
{
    struct Case {
        QByteArray bytes;
        const char16_t* text;
    };
    const Case cases[] = {
        { "a\r\nb\rc\n", u"a\r\nb\rc\n" },
        { "\xEF\xBB\xBFk=\xC3\xA9", u"k=\u00E9" },
        { "k=\xE9\r\n", u"k=\u00E9\r\n" },
        { QByteArray("\xFF\xFEk\0=\0\xE9\0\r\0\n\0", 12), u"k=\u00E9\r\n" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(zarn::decodeTextFile(c.bytes), QStringView(c.text).toString());
}

} // namespace
