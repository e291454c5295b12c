/*
 * Converts between bytes and UTF-16 for Windows-1252, decodes a fixed set of other code pages, and
 * checks bytes for strict UTF-8. Windows-1252 uses one small table in both directions. The other
 * pages are looked up in kPages, and the position found there also indexes the arrays in
 * Converters, which are filled once on first use. Single-byte pages are then decoded from a table,
 * while double-byte pages get a fresh decoder per call.
 */
#include "codepage.h"

#include <QStringDecoder>
#include <array>
#include <optional>

namespace zarn::codepage {

namespace {

// 0x80..0x9F; the rest of Windows-1252 is Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

// Byte 0x80 gives U+20AC from the table, while 0xE9 lies outside its range and maps to itself.
constexpr char16_t cp1252Unit(unsigned char b)
{
    return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b);
}

struct PageInfo {
    int codePage;
    const char* converter; // an ICU converter name that is not ambiguous
    bool doubleByte;
};

// The count in the type must match the rows: with too few rows, the remaining ones would hold a
// null converter name. 1252 is left out because cp1252Unit handles it.
constexpr std::array<PageInfo, 18> kPages = { {
    { 874, "windows-874", false },
    { 1250, "windows-1250", false },
    { 1251, "windows-1251", false },
    { 1253, "windows-1253", false },
    { 1254, "windows-1254", false },
    { 1255, "windows-1255", false },
    { 1256, "windows-1256", false },
    { 1257, "windows-1257", false },
    { 1258, "windows-1258", false },
    { 437, "IBM437", false },
    { 850, "IBM850", false },
    { 852, "IBM852", false },
    { 866, "IBM866", false },
    { 10000, "macintosh", false },
    { 932, "ibm-943_P15A-2003", true },
    { 936, "windows-936-2000", true },
    { 949, "windows-949-2000", true },
    { 950, "windows-950-2000", true },
} };

constexpr int pageIndex(int codePage)
{
    for (size_t i = 0; i < kPages.size(); ++i) {
        if (kPages[i].codePage == codePage)
            return int(i);
    }
    return -1;
}

struct CharsetPage {
    int charset;
    int codePage;
};

constexpr CharsetPage kCharsetPages[] = {
    { 0, 1252 },
    { 77, 10000 },
    { 128, 932 },
    { 129, 949 },
    { 130, 1361 },
    { 134, 936 },
    { 136, 950 },
    { 161, 1253 },
    { 162, 1254 },
    { 163, 1258 },
    { 177, 1255 },
    { 178, 1256 },
    { 186, 1257 },
    { 204, 1251 },
    { 222, 874 },
    { 238, 1250 },
    { 254, 437 },
    { 255, 850 },
};

using ByteTable = std::array<char16_t, 256>;

// Single-byte pages become a lookup table on first use: decoding is then a
// table walk like Windows-1252, with no converter state per call.
struct Converters {
    // False where Qt offers no converter for the page; its table then stays empty, as it does for
    // double-byte pages.
    std::array<bool, kPages.size()> valid {};
    std::array<std::optional<ByteTable>, kPages.size()> tables;

    Converters()
    {
        for (size_t i = 0; i < kPages.size(); ++i) {
            // Stateless keeps the 256 one-byte calls below independent of one another.
            QStringDecoder dec(kPages[i].converter, QStringConverter::Flag::Stateless);
            valid[i] = dec.isValid();
            if (!valid[i] || kPages[i].doubleByte)
                continue;
            ByteTable t {};
            for (int b = 0; b < 256; ++b) {
                const char c = char(b);
                const QString s = dec.decode(QByteArrayView(&c, 1));
                // A byte that does not decode to exactly one unit is stored as U+FFFD, which keeps
                // decodeWith at one unit per byte.
                t[b] = s.size() == 1 ? s.at(0).unicode() : char16_t(0xFFFD);
            }
            tables[i] = t;
        }
    }
};

const Converters& converters()
{
    // Built on the first call and shared afterwards; the language makes this initialisation
    // thread-safe.
    static const Converters c;
    return c;
}

// The string starts uninitialised and the loop fills it completely, so this suits just those maps
// that give one unit per byte.
template <typename Map> QString decodeWith(QByteArrayView bytes, Map map)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(map(static_cast<unsigned char>(bytes[i])));
    return out;
}

constexpr bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

} // namespace

QString decodeCp1252(QByteArrayView bytes)
{
    return decodeWith(bytes, [](unsigned char b) { return cp1252Unit(b); });
}

int cp1252Byte(char16_t unit)
{
    // Outside 0x80..0x9F the Latin-1 code is the byte itself. Other units are searched in the
    // table, whose position gives the byte: U+0178 at position 31 yields 0x9F.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return unit;
    for (size_t i = 0; i < kCp1252High.size(); ++i) {
        if (kCp1252High[i] == unit)
            return int(0x80 + i);
    }
    return -1;
}

bool fitsCp1252(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80 && cp1252Byte(c.unicode()) < 0)
            return false;
    }
    return true;
}

QByteArray encodeCp1252(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char* d = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Works per UTF-16 unit, so a character stored as a surrogate pair becomes two question
        // marks.
        const int b = cp1252Byte(text[i].unicode());
        d[i] = b < 0 ? '?' : char(b);
    }
    return out;
}

QString decodeCodePage(int codePage, QByteArrayView bytes)
{
    const int i = pageIndex(codePage);
    const Converters& c = converters();
    // The negative index has to be tested first, or valid would be read out of bounds.
    if (i < 0 || !c.valid[i])
        return decodeCp1252(bytes);
    if (const auto& table = c.tables[i])
        return decodeWith(bytes, [&t = *table](unsigned char b) { return t[b]; });
    // Double-byte pages end up here, since one byte alone may be half a character.
    QStringDecoder dec(kPages[i].converter, QStringConverter::Flag::Stateless);
    return dec.decode(bytes);
}

bool isCodePageSupported(int codePage)
{
    if (codePage == 1252)
        return true;
    const int i = pageIndex(codePage);
    return i >= 0 && converters().valid[i];
}

// A page returned here need not be decodable: charset 130 gives 1361, for which
// isCodePageSupported returns false.
int codePageForCharset(int fcharset)
{
    for (const CharsetPage& c : kCharsetPages) {
        if (c.charset == fcharset)
            return c.codePage;
    }
    return 0;
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        // The lead byte sets the sequence length and narrows the second byte: E0 80 80 fails
        // because lo is then 0xA0. Leads 0x80..0xC1 and above 0xF4 are rejected outright.
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            if (b == 0xE0)
                lo = 0xA0; // overlong
            else if (b == 0xED)
                hi = 0x9F; // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        // The length test comes first, so a sequence cut off at the end is refused before p[1] is
        // read. With lead E2 and two bytes left, 2 <= 2 fails it. The second byte is checked here,
        // which is why the loop starts at 2.
        if (end - p <= extra || p[1] < lo || p[1] > hi)
            return false;
        for (int k = 2; k <= extra; ++k) {
            if (!isContinuation(p[k]))
                return false;
        }
        p += extra + 1;
    }
    return true;
}

} // namespace zarn::codepage
