/*
 * Turns the bytes of a plain-text file into a string with '\n' breaks and back, with encoding, BOM
 * and break style travelling beside the text in a PlainTextFormat. Decoding looks for a wide BOM,
 * then tests for valid UTF-8, then falls back to Windows-1252, and takes the break style from the
 * decoded text before normalizing it. Encoding runs the other way, then checks how its own first
 * bytes would be recognised and switches to UTF-8 if the answer is wrong. The functions share no
 * state beyond constant tables.
 */
#include "plaintextcodec.h"

#include "codepage.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace zarn {

namespace {

using Encoding = PlainTextFormat::Encoding;

constexpr char kBom[] = "\xEF\xBB\xBF";
// Kept apart from kBom because that array also holds a terminating NUL, which must not be matched
// or written.
constexpr qsizetype kBomSize = 3;
constexpr char16_t kReplacement = u'\uFFFD';

struct WideMark {
    Encoding encoding;
    // Built with an explicit length, since two of the marks contain zero bytes.
    QByteArrayView bom;
};

// UTF-32 LE first: its BOM begins with UTF-16 LE's.
constexpr WideMark kWideMarks[] = {
    { Encoding::Utf32Le, QByteArrayView("\xFF\xFE\0\0", 4) },
    { Encoding::Utf32Be, QByteArrayView("\0\0\xFE\xFF", 4) },
    { Encoding::Utf16Le, QByteArrayView("\xFF\xFE", 2) },
    { Encoding::Utf16Be, QByteArrayView("\xFE\xFF", 2) },
};

bool startsWithBom(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArrayView(kBom, kBomSize));
}

// The first match wins, so the table's order decides between marks that share a beginning. The
// result points into the static table; null means no wide BOM.
const WideMark* wideMarkOf(QByteArrayView bytes)
{
    for (const WideMark& m : kWideMarks) {
        if (bytes.startsWith(m.bom))
            return &m;
    }
    return nullptr;
}

// The search result is dereferenced unchecked: `e` must be an encoding with a row in kWideMarks,
// which encodeAs ensures by testing isWide first.
const WideMark& wideMark(Encoding e)
{
    return *std::find_if(
        std::begin(kWideMarks), std::end(kWideMarks), [e](const WideMark& m) { return m.encoding == e; });
}

// Defined by exclusion, so an encoding added to the enum counts as wide and then needs its own row
// in kWideMarks.
constexpr bool isWide(Encoding e)
{
    return e != Encoding::Utf8 && e != Encoding::Cp1252;
}

constexpr bool isUtf32(Encoding e)
{
    return e == Encoding::Utf32Le || e == Encoding::Utf32Be;
}

constexpr bool isBigEndian(Encoding e)
{
    return e == Encoding::Utf16Be || e == Encoding::Utf32Be;
}

// Puts the most significant byte first whichever order the file uses. For the little-endian bytes
// 3D D8, i = 0 takes p[1] and shifts it by 8, i = 1 takes p[0], giving 0xD83D.
char32_t unitAt(const uchar* p, int size, bool bigEndian)
{
    char32_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= char32_t(p[bigEndian ? i : size - 1 - i]) << (8 * (size - 1 - i));
    return v;
}

// UTF-16 or UTF-32 after the BOM; a lone surrogate, a value past U+10FFFF
// and a cut-off unit at the end each become U+FFFD.
QString decodeWide(QByteArrayView body, Encoding e)
{
    const int size = isUtf32(e) ? 4 : 2;
    const bool be = isBigEndian(e);
    const auto* p = reinterpret_cast<const uchar*>(body.data());
    const qsizetype units = body.size() / size;
    // Room for the worst case: four UTF-32 bytes can become a surrogate pair and two UTF-16 bytes
    // one unit, so half the byte count is enough, plus one for a cut-off unit at the end.
    QString out(body.size() / 2 + 1, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < units; ++i) {
        const char32_t v = unitAt(p + i * size, size, be);
        if (size == 4) {
            if (v > 0x10FFFF || QChar::isSurrogate(v)) {
                *d++ = kReplacement;
            } else if (QChar::requiresSurrogates(v)) {
                *d++ = QChar::highSurrogate(v);
                *d++ = QChar::lowSurrogate(v);
            } else {
                *d++ = char16_t(v);
            }
        } else if (QChar::isHighSurrogate(v) && i + 1 < units
            && QChar::isLowSurrogate(unitAt(p + (i + 1) * size, size, be))) {
            *d++ = char16_t(v);
            *d++ = char16_t(unitAt(p + ++i * size, size, be));
        } else {
            *d++ = QChar::isSurrogate(v) ? kReplacement : char16_t(v);
        }
    }
    if (body.size() % size != 0)
        *d++ = kReplacement;
    out.truncate(d - reinterpret_cast<char16_t*>(out.data()));
    return out;
}

// Advances the caller's pointer past the unit, so calls can simply follow one another.
void putUnit(uchar*& d, char32_t v, int size, bool bigEndian)
{
    for (int i = 0; i < size; ++i)
        d[bigEndian ? size - 1 - i : i] = uchar(v >> (8 * i));
    d += size;
}

// The BOM, then the text; a lone surrogate becomes U+FFFD.
QByteArray encodeWide(QStringView text, Encoding e)
{
    const int size = isUtf32(e) ? 4 : 2;
    const bool be = isBigEndian(e);
    const QByteArrayView bom = wideMark(e).bom;
    // Four bytes per UTF-16 unit is the UTF-32 worst case; UTF-16 output uses half of it and the
    // rest is cut off at the end.
    QByteArray out(bom.size() + text.size() * 4, Qt::Uninitialized);
    std::memcpy(out.data(), bom.data(), size_t(bom.size()));
    auto* d = reinterpret_cast<uchar*>(out.data()) + bom.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // counts as a lone one.
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair && size == 4) {
            putUnit(d, QChar::surrogateToUcs4(c, text[++i].unicode()), size, be);
        } else if (pair) {
            putUnit(d, c, size, be);
            putUnit(d, text[++i].unicode(), size, be);
        } else {
            putUnit(d, QChar::isSurrogate(c) ? kReplacement : c, size, be);
        }
    }
    out.truncate(reinterpret_cast<char*>(d) - out.data());
    return out;
}

// Expects '\n' as the break; a '\r' already in the text is passed through.
QString withBreaks(const QString& text, PlainTextFormat::LineBreak lineBreak)
{
    switch (lineBreak) {
    case PlainTextFormat::LineBreak::CrLf:
        return withCrLf({ text });
    case PlainTextFormat::LineBreak::Cr:
        return QString(text).replace(u'\n', u'\r');
    case PlainTextFormat::LineBreak::Lf:
        break;
    }
    return text;
}

QByteArray encodeAs(const QString& text, const PlainTextFormat& f)
{
    // Wide text gets its breaks before encoding: afterwards a byte 0x0A could be half of another
    // unit, such as U+0A05, and a byte replacement would corrupt it.
    if (isWide(f.encoding))
        return encodeWide(withBreaks(text, f.lineBreak), f.encoding);
    QByteArray out;
    if (f.encoding == Encoding::Cp1252) {
        out = codepage::encodeCp1252(text);
    } else {
        out = text.toUtf8();
        if (f.bom)
            out.prepend(kBom, kBomSize);
    }
    // '\n' is one byte in both encodings and never inside a UTF-8 sequence.
    switch (f.lineBreak) {
    case PlainTextFormat::LineBreak::CrLf:
        out.replace('\n', QByteArrayView("\r\n"));
        break;
    case PlainTextFormat::LineBreak::Cr:
        out.replace('\n', '\r');
        break;
    case PlainTextFormat::LineBreak::Lf:
        break;
    }
    return out;
}

// Whether decoding `bytes` takes them for the encoding they were written in.
bool readsBackAs(QByteArrayView bytes, Encoding e)
{
    const WideMark* m = wideMarkOf(bytes);
    // A UTF-16 LE text starting with U+0000 begins FF FE 00 00 and would be taken for UTF-32 LE. A
    // Windows-1252 text starting with "ÿþ" begins FF FE and would be taken for UTF-16 LE.
    return isWide(e) ? m && m->encoding == e : m == nullptr;
}

// Only the first break counts, so a file with mixed breaks is saved in that one style. Text
// without a break gives CrLf, the same as the format's default.
PlainTextFormat::LineBreak firstBreakStyle(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            return PlainTextFormat::LineBreak::Lf;
        if (text[i] == u'\r') {
            const bool pair = i + 1 < text.size() && text[i + 1] == u'\n';
            return pair ? PlainTextFormat::LineBreak::CrLf : PlainTextFormat::LineBreak::Cr;
        }
    }
    return PlainTextFormat::LineBreak::CrLf;
}

// Decoded text: UTF-16 or UTF-32 after their BOM, UTF-8 (BOM dropped) when
// valid, else Windows-1252.
QString decodeBytes(const QByteArray& bytes, PlainTextFormat& format)
{
    if (const WideMark* m = wideMarkOf(bytes)) {
        format.encoding = m->encoding;
        format.bom = true;
        return decodeWide(QByteArrayView(bytes).sliced(m->bom.size()), m->encoding);
    }
    const bool bom = startsWithBom(bytes);
    const QByteArrayView body = QByteArrayView(bytes).sliced(bom ? kBomSize : 0);
    if (codepage::isValidUtf8(body)) {
        format.encoding = PlainTextFormat::Encoding::Utf8;
        format.bom = bom;
        // fromUtf8 would drop a second BOM too; only the first is the mark.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return utf8(body);
    }
    // A BOM before invalid UTF-8 stays as bytes, so saving gives them back.
    format.encoding = PlainTextFormat::Encoding::Cp1252;
    format.bom = false;
    return codepage::decodeCp1252(bytes);
}

} // namespace

QString decodePlainText(const QByteArray& bytes, PlainTextFormat* format)
{
    PlainTextFormat f;
    QString text = decodeBytes(bytes, f);
    // Must come before normalizeBreaks, which leaves nothing but '\n' to look at.
    f.lineBreak = firstBreakStyle(text);
    text = normalizeBreaks(text);
    if (format)
        *format = f;
    return text;
}

// `format` is both input and output; null stands for a default PlainTextFormat, and then a switch
// to UTF-8 goes unreported.
QByteArray encodePlainText(const QString& text, PlainTextFormat* format)
{
    PlainTextFormat f = format ? *format : PlainTextFormat {};
    if (isWide(f.encoding))
        f.bom = true;
    const bool fits = f.encoding != Encoding::Cp1252 || codepage::fitsCp1252(text);
    QByteArray out = fits ? encodeAs(text, f) : QByteArray();
    // UTF-8 never begins like a wide BOM, so it always reads back.
    if (!fits || !readsBackAs(out, f.encoding)) {
        // Read before the encoding is overwritten: a wide format keeps a BOM in its UTF-8 form, a
        // Windows-1252 one gets none.
        f.bom = isWide(f.encoding);
        f.encoding = Encoding::Utf8;
        out = encodeAs(text, f);
    }
    if (format)
        *format = f;
    return out;
}

QString normalizeBreaks(const QString& s)
{
    if (!s.contains(u'\r'))
        return s;
    // The result is at most as long as the input: "a\r\nb\rc" has six units and becomes the five
    // of "a\nb\nc".
    QString out(s.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\r') {
            *d++ = u'\n';
            if (i + 1 < s.size() && s[i + 1] == u'\n')
                ++i;
        } else {
            *d++ = c;
        }
    }
    out.truncate(d - out.data());
    return out;
}

QString crLfBreaks(QString text)
{
    const QChar* s = text.constData();
    const qsizetype size = text.size();
    // Each lone CR or LF grows by one unit; a CR LF pair keeps its size and is stepped over whole.
    qsizetype growth = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (s[i] == u'\r' && i + 1 < size && s[i + 1] == u'\n')
            ++i;
        else if (s[i] == u'\r' || s[i] == u'\n')
            ++growth;
    }
    if (growth == 0)
        return text;
    // Grown at the end (a large block is remapped, not copied), then filled
    // from the back: the write position never passes the read position.
    text.resize(size + growth);
    char16_t* d = reinterpret_cast<char16_t*>(text.data());
    qsizetype j = size + growth;
    for (qsizetype i = size; i-- > 0;) {
        const char16_t c = d[i];
        if (c == u'\n' || c == u'\r') {
            // Steps over the CR of a pair, which would otherwise be met on the next turn and
            // written as a second break. For "a\nb", grown from 3 to 4, 'b' goes to index 3, the
            // break to 2 and 1, and 'a' stays at 0.
            if (c == u'\n' && i > 0 && d[i - 1] == u'\r')
                --i;
            d[--j] = u'\n';
            d[--j] = u'\r';
        } else {
            d[--j] = c;
        }
    }
    return text;
}

QString withCrLf(std::initializer_list<QStringView> pieces, QChar separator)
{
    // Each separator is counted twice, once within its piece and once more for the extra unit of
    // CR LF, so the buffer is filled exactly.
    qsizetype size = 0;
    for (QStringView piece : pieces)
        size += piece.size() + piece.count(separator);
    QString out(size, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (QStringView piece : pieces) {
        const char16_t* p = piece.utf16();
        const char16_t* const end = p + piece.size();
        while (p < end) {
            const char16_t* stop = std::find(p, end, char16_t(separator.unicode()));
            std::memcpy(d, p, size_t(stop - p) * sizeof(char16_t));
            d += stop - p;
            if (stop == end)
                break;
            *d++ = u'\r';
            *d++ = u'\n';
            p = stop + 1;
        }
    }
    return out;
}

QString decodeTextFile(const QByteArray& bytes)
{
    // The detected format is dropped, as these files are not written back from here.
    PlainTextFormat f;
    return decodeBytes(bytes, f);
}

} // namespace zarn
