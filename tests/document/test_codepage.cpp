/*
 * Checks the conversions between bytes and text: Windows-1252 in both directions, decoding by code
 * page number, the code page for a font charset, and strict UTF-8 validity. Tables pin chosen
 * values and the edges of ranges, while a pass over all 256 bytes and a random comparison with Qt
 * reach what the tables leave out. The parts meet in the number 0, which a charset without a page
 * of its own yields and which is not a supported page.
 */
#include "document/codepage.h"

#include <QString>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace zarn::codepage;

namespace {

// Byte i stands at position i, so after decoding, text[i] is the character for byte i.
QByteArray allBytes()
{
    QByteArray b(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        b[i] = char(i);
    return b;
}

TEST(Cp1252, EveryByteRoundTripsThroughDistinctCharacters)
{
    const QByteArray bytes = allBytes();
    const QString text = decodeCp1252(bytes);
    // One character per byte is needed before the table below may index the text by byte value.
    ASSERT_EQ(text.size(), 256);
    EXPECT_TRUE(fitsCp1252(text));
    EXPECT_EQ(encodeCp1252(text), bytes);
    std::vector<char16_t> seen;
    for (QChar c : text)
        seen.push_back(c.unicode());
    // Sorting brings equal characters together, so finding no equal neighbours proves that all 256
    // differ. Without that, encoding could not restore each byte.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());

    struct Case {
        int byte;
        char16_t unit;
    };
    // Most of the range 0x80 to 0x9F maps elsewhere, such as 0x80 to the euro sign. The five bytes
    // with no character of their own, such as 0x81, map to the control character of the same
    // number so that they survive a round trip.
    const Case cases[] = { { 0x00, 0x0000 }, { 0x7F, 0x007F }, { 0x80, 0x20AC }, { 0x81, 0x0081 },
        { 0x8D, 0x008D }, { 0x8F, 0x008F }, { 0x90, 0x0090 }, { 0x9D, 0x009D }, { 0x92, 0x2019 },
        { 0x9F, 0x0178 }, { 0xA0, 0x00A0 }, { 0xFF, 0x00FF } };
    for (const Case& c : cases)
        EXPECT_EQ(text[c.byte].unicode(), c.unit) << "byte " << c.byte;
}

TEST(Cp1252, FitsOnlyWhatHasAByte)
{
    struct Case {
        const char16_t* text;
        bool fits;
    };
    // Being below U+0100 is not enough: U+0081 fits, while U+0080 does not because byte 0x80
    // already means the euro sign.
    const Case cases[] = {
        { u"plain ASCII", true },
        { u"\u20AC\u2019\u0178\u00FF\u00A0", true },
        { u"\u0081\u008D\u008F\u0090\u009D", true }, // the undefined bytes' stand-ins
        { u"\u0080", false }, // its byte is the euro sign
        { u"\u009F", false },
        { u"\u0100", false },
        { u"ab\u041F", false },
        { u"\U0001F600", false },
    };
    for (const Case& c : cases) {
        const QString s = QString::fromUtf16(c.text);
        EXPECT_EQ(fitsCp1252(s), c.fits) << s.toStdString();
        if (!c.fits) {
            // A character without a byte is replaced by a question mark. None of these inputs
            // contains one, so finding it proves the replacement.
            EXPECT_TRUE(encodeCp1252(s).contains('?'));
        }
    }
}

TEST(CodePage, DecodesTheWindowsPagesFontsName)
{
    struct Case {
        int codePage;
        const char* bytes;
        const char16_t* text;
    };
    // Numbers without a converter fall back to Windows-1252, so 4242 still turns 0x80 into the
    // euro sign. In the 932 row the A has a literal of its own, since a hex escape would swallow
    // it as a digit.
    const Case cases[] = {
        { 1252, "caf\xE9 \x80", u"caf\u00E9 \u20AC" },
        { 1250, "\xB9\xE8", u"\u0105\u010D" },
        { 1251, "\xCF\xF0\xE8", u"\u041F\u0440\u0438" },
        { 1253, "\xE1\xE2", u"\u03B1\u03B2" },
        { 1254, "\xF0", u"\u011F" },
        { 1255, "\xF9", u"\u05E9" },
        { 1256, "\xC7", u"\u0627" },
        { 1257, "\xE0", u"\u0105" },
        { 1258, "\xC3", u"\u0102" },
        { 874, "\xA1", u"\u0E01" },
        { 437, "\x82\xB0", u"\u00E9\u2591" },
        { 850, "\x82\x9B", u"\u00E9\u00F8" },
        { 866, "\x80", u"\u0410" },
        { 10000, "\x80\xA5", u"\u00C4\u2022" },
        { 932,
            "\x82\xA0\x95\x5C"
            "A",
            u"\u3042\u8868A" }, // a trail byte may be '\'
        { 936, "\xC4\xE3", u"\u4F60" },
        { 949, "\xC7\xD1", u"\uD55C" },
        { 950, "\xA4\xA4", u"\u4E2D" },
        { 1361, "\xE9", u"\u00E9" }, // no converter: read as Windows-1252
        { 4242, "\x80", u"\u20AC" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeCodePage(c.codePage, c.bytes), QString::fromUtf16(c.text)) << c.codePage;
}

TEST(CodePage, SupportedSet)
{
    for (int cp : { 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 874, 437, 850, 852, 866, 10000, 932,
             936, 949, 950 })
        EXPECT_TRUE(isCodePageSupported(cp)) << cp;
    // 1361 and 4242 are not supported even though decoding with them yields text through the
    // fallback, so only this call tells the two situations apart.
    for (int cp : { 0, 1361, 4242, -1 })
        EXPECT_FALSE(isCodePageSupported(cp)) << cp;
}

TEST(CodePage, CharsetNamesItsCodePage)
{
    struct Case {
        int charset;
        int codePage;
    };
    // 0 means that the charset names no code page, as for 1, 2 and the unknown 99.
    const Case cases[] = { { 0, 1252 }, { 1, 0 }, { 2, 0 }, { 77, 10000 }, { 128, 932 }, { 129, 949 },
        { 134, 936 }, { 136, 950 }, { 161, 1253 }, { 162, 1254 }, { 163, 1258 }, { 177, 1255 }, { 178, 1256 },
        { 186, 1257 }, { 204, 1251 }, { 222, 874 }, { 238, 1250 }, { 254, 437 }, { 255, 850 }, { 99, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(codePageForCharset(c.charset), c.codePage) << c.charset;
}

TEST(Utf8, StrictValidity)
{
    struct Case {
        const char* bytes;
        bool valid;
    };
    // The valid rows sit on the edges of the ranges: ED 9F BF is U+D7FF, just below the
    // surrogates, EE 80 80 is U+E000, just above them, and F4 8F BF BF is U+10FFFF, the last code
    // point. Many of the invalid rows are one step beyond such an edge.
    const Case cases[] = {
        { "", true },
        { "plain", true },
        { "\xC2\x80", true },
        { "\xDF\xBF", true },
        { "\xE0\xA0\x80", true },
        { "\xED\x9F\xBF", true },
        { "\xEE\x80\x80", true },
        { "\xF0\x90\x80\x80", true },
        { "\xF4\x8F\xBF\xBF", true },
        { "\x80", false }, // lone continuation
        { "\xC0\xAF", false }, // overlong
        { "\xC1\xBF", false },
        { "\xE0\x9F\xBF", false },
        { "\xF0\x8F\xBF\xBF", false },
        { "\xED\xA0\x80", false }, // surrogate
        { "\xF4\x90\x80\x80", false }, // above U+10FFFF
        { "\xF5\x80\x80\x80", false },
        { "\xE2\x82", false }, // truncated
        { "a\xE2\x82", false },
        { "\xE2\x28\xA1", false },
        { "caf\xE9", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << QByteArray(c.bytes).toHex().toStdString();
}

// Qt's own decoder replaces exactly the sequences our check rejects.
TEST(Utf8, AgreesWithQtOnRandomBytes)
{
    // A fixed seed gives the same sequences on every run, so a failure can be repeated.
    std::mt19937 rng(1234);
    // Lead and continuation bytes from the edges of their ranges, so that short random strings
    // often come close to valid; evenly spread bytes would seldom get past the second one.
    const unsigned char pool[] = { 'a', 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0,
        0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF };
    for (int n = 0; n < 20000; ++n) {
        QByteArray b;
        // One to six bytes: room for a full four-byte sequence with neighbours, or for a truncated
        // one.
        const int len = 1 + int(rng() % 6);
        for (int i = 0; i < len; ++i)
            b.append(char(pool[rng() % sizeof pool]));
        // Valid means that the bytes survive a round trip and no replacement character appears.
        // U+FFFD itself is EF BF BD, and BD is not in the pool, so finding it can only mean that
        // Qt rejected something.
        const bool qtValid
            = QString::fromUtf8(b).toUtf8() == b && !QString::fromUtf8(b).contains(QChar(0xFFFD));
        ASSERT_EQ(isValidUtf8(b), qtValid) << b.toHex().toStdString();
    }
}

} // namespace
