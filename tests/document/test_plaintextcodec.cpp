#include "document/plaintextcodec.h"

#include <gtest/gtest.h>

using zarn::PlainTextFormat;
using Enc = PlainTextFormat::Encoding;
using Brk = PlainTextFormat::LineBreak;

namespace {

std::string show(const PlainTextFormat& f)
{
    return std::string(f.encoding == Enc::Utf8 ? "utf8" : "cp1252") + (f.bom ? "+bom" : "") + "/"
        + (f.lineBreak == Brk::CrLf      ? "crlf"
                : f.lineBreak == Brk::Lf ? "lf"
                                         : "cr");
}

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    const char16_t* text;
    PlainTextFormat format;
    bool savesIdentically; // false where mixed breaks are unified
};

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
};

TEST(PlainText, DecodeAndSaveBack)
{
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        PlainTextFormat f { Enc::Cp1252, true, Brk::Cr }; // must be overwritten
        const QString text = zarn::decodePlainText(c.bytes, &f);
        EXPECT_EQ(text, QStringView(c.text).toString());
        EXPECT_EQ(show(f), show(c.format));
        if (c.savesIdentically) {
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
        const char16_t* text;
        PlainTextFormat in;
        QByteArray bytes;
        PlainTextFormat out;
    };
    const Case cases[] = {
        { "new document", u"a\nb", {}, "a\r\nb", {} },
        { "utf8 bom lf", u"\u00E9\n", { Enc::Utf8, true, Brk::Lf }, "\xEF\xBB\xBF\xC3\xA9\n",
            { Enc::Utf8, true, Brk::Lf } },
        { "cp1252 that fits", u"caf\u00E9\u20AC\n", { Enc::Cp1252, false, Brk::Lf }, "caf\xE9\x80\n",
            { Enc::Cp1252, false, Brk::Lf } },
        { "cp1252 gains cyrillic", u"caf\u00E9 \u041F\n", { Enc::Cp1252, false, Brk::Cr },
            "caf\xC3\xA9 \xD0\x9F\r", { Enc::Utf8, false, Brk::Cr } },
        { "cp1252 gains U+0080", u"\u0080", { Enc::Cp1252, false, Brk::CrLf }, "\xC2\x80",
            { Enc::Utf8, false, Brk::CrLf } },
        { "cr breaks", u"\n\n", { Enc::Utf8, false, Brk::Cr }, "\r\r", { Enc::Utf8, false, Brk::Cr } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlainTextFormat f = c.in;
        const QString text = QStringView(c.text).toString();
        EXPECT_EQ(zarn::encodePlainText(text, &f), c.bytes);
        EXPECT_EQ(show(f), show(c.out));
        PlainTextFormat back;
        EXPECT_EQ(zarn::decodePlainText(c.bytes, &back), text) << "nothing is lost";
    }
    EXPECT_EQ(zarn::encodePlainText(QStringLiteral("x\ny"), nullptr), "x\r\ny");
}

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
    };
    for (const Case& c : cases)
        EXPECT_EQ(zarn::decodeTextFile(c.bytes), QStringView(c.text).toString());
}

} // namespace
