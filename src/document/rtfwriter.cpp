#include "rtfwriter.h"

#include "codepage.h"
#include "rtfwords.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zarn::rtf {

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr bool isPlainTextUnit(char16_t c)
{
    return c >= 0x20 && c < 0x80 && c != '\\' && c != '{' && c != '}';
}

// One piece of text with its attributes as table indexes.
struct Chars {
    int font = 0;
    int halfPoints = 0;
    int color = 0; // 0: the auto entry
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const Chars&) const = default;
};

struct Piece {
    int start;
    int end;
    Chars chars;
};

int halfPointsOf(double points)
{
    if (!(points > 0))
        return 0;
    const double half = points * 2;
    if (!(half < kMaxHalfPoints))
        return kMaxHalfPoints;
    return std::max(1, int(std::lround(half)));
}

class Writer {
public:
    Writer(const RichDocument& doc, const RichFormat& defaults);
    QByteArray write();

private:
    void collectPieces();
    void addPiece(int start, int end, const RichFormat& format);
    int fontIndex(const QString& name);
    int colorIndex(std::optional<ColorValue> color);
    void writeHeader();
    void switchTo(const Chars& next);
    void writeText(QStringView text, bool inFontName);
    void writeEscaped(char16_t c, bool inFontName);
    void put(std::string_view s) { m_out.append(s); }
    void put(char c) { m_out.push_back(c); }
    void putInt(int v);
    void putHexByte(int b);

    const RichDocument& m_doc;
    const RichFormat& m_defaults;
    std::vector<Piece> m_pieces;
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    int m_lastFont = 0;
    QString m_lastFontName;
    std::vector<ColorValue> m_colors;
    std::unordered_map<ColorValue, int> m_colorIndex;
    Chars m_current;
    std::string m_out;
};

Writer::Writer(const RichDocument& doc, const RichFormat& defaults)
    : m_doc(doc)
    , m_defaults(defaults)
{
    m_fonts.append(defaults.fontName); // \deff0
    m_fontIndex.insert(defaults.fontName, 0);
    m_lastFontName = defaults.fontName;
}

QByteArray Writer::write()
{
    collectPieces();
    m_out.reserve(size_t(m_doc.text.size()) + m_pieces.size() * 8 + 256);
    writeHeader();
    const QStringView text(m_doc.text);
    for (const Piece& p : m_pieces) {
        switchTo(p.chars);
        writeText(text.sliced(p.start, p.end - p.start), false);
    }
    // Closes the last paragraph; the reader opens no new line for it.
    put("\\par\n}\n");
    return QByteArray(m_out.data(), qsizetype(m_out.size()));
}

void Writer::collectPieces()
{
    static const RichFormat gap;
    const int n = int(m_doc.text.size());
    int at = 0;
    m_pieces.reserve(m_doc.runs.size() + 1);
    for (const RichRun& r : m_doc.runs) {
        const int start = int(std::clamp<qint64>(r.start, at, n));
        const int end = int(std::clamp<qint64>(qint64(r.start) + r.length, start, n));
        if (start > at)
            addPiece(at, start, gap);
        if (end > start)
            addPiece(start, end, r.format);
        at = std::max(at, end);
    }
    if (at < n)
        addPiece(at, n, gap);
}

void Writer::addPiece(int start, int end, const RichFormat& f)
{
    Chars c;
    c.font = fontIndex(f.fontName.isEmpty() ? m_defaults.fontName : f.fontName);
    c.halfPoints = halfPointsOf(f.pointSize > 0 ? f.pointSize : m_defaults.pointSize);
    c.color = colorIndex(f.color);
    c.bold = f.bold;
    c.italic = f.italic;
    c.underline = f.underline;
    if (!m_pieces.empty() && m_pieces.back().chars == c && m_pieces.back().end == start)
        m_pieces.back().end = end;
    else
        m_pieces.push_back({ start, end, c });
}

int Writer::fontIndex(const QString& name)
{
    if (name == m_lastFontName)
        return m_lastFont;
    auto it = m_fontIndex.find(name);
    if (it == m_fontIndex.end()) {
        it = m_fontIndex.insert(name, int(m_fonts.size()));
        m_fonts.append(name);
    }
    m_lastFontName = name;
    m_lastFont = it.value();
    return m_lastFont;
}

int Writer::colorIndex(std::optional<ColorValue> color)
{
    if (!color)
        return 0;
    const ColorValue c = *color & 0xFFFFFF;
    auto [it, added] = m_colorIndex.try_emplace(c, int(m_colors.size()) + 1);
    if (added)
        m_colors.push_back(c);
    return it->second;
}

void Writer::writeHeader()
{
    put("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl");
    for (int i = 0; i < m_fonts.size(); ++i) {
        put("{\\f");
        putInt(i);
        put("\\fnil\\fcharset0 ");
        writeText(m_fonts[i], true);
        put(";}");
    }
    put("}\n{\\colortbl ;");
    for (ColorValue c : m_colors) {
        put("\\red");
        putInt(redOf(c));
        put("\\green");
        putInt(greenOf(c));
        put("\\blue");
        putInt(blueOf(c));
        put(';');
    }
    put("}\n\\pard "); // the space ends the word before any text
    m_current = Chars {};
}

void Writer::switchTo(const Chars& next)
{
    const size_t before = m_out.size();
    // Only \plain brings back the default size.
    if (next.halfPoints == 0 && m_current.halfPoints != 0) {
        put("\\plain");
        m_current = Chars {};
    }
    if (next.font != m_current.font) {
        put("\\f");
        putInt(next.font);
    }
    if (next.halfPoints != m_current.halfPoints) {
        put("\\fs");
        putInt(next.halfPoints);
    }
    if (next.color != m_current.color) {
        put("\\cf");
        putInt(next.color);
    }
    if (next.bold != m_current.bold)
        put(next.bold ? "\\b" : "\\b0");
    if (next.italic != m_current.italic)
        put(next.italic ? "\\i" : "\\i0");
    if (next.underline != m_current.underline)
        put(next.underline ? "\\ul" : "\\ulnone");
    if (m_out.size() != before)
        put(' ');
    m_current = next;
}

void Writer::writeText(QStringView text, bool inFontName)
{
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (isPlainTextUnit(c) && !(inFontName && c == ';'))
            put(char(c));
        else
            writeEscaped(c, inFontName);
    }
}

void Writer::writeEscaped(char16_t c, bool inFontName)
{
    if (c == '\\' || c == '{' || c == '}') {
        put('\\');
        put(char(c));
    } else if (c == '\n' && !inFontName) {
        put("\\par\n");
    } else if (c == '\t' && !inFontName) {
        put("\\tab ");
    } else if (const int b = codepage::cp1252Byte(c); b >= 0) {
        putHexByte(b);
    } else {
        put("\\u");
        putInt(c < 0x8000 ? int(c) : int(c) - 0x10000);
        put('?');
    }
}

void Writer::putInt(int v)
{
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    m_out.append(buf, r.ptr);
}

void Writer::putHexByte(int b)
{
    const char s[4] = { '\\', '\'', kHex[(b >> 4) & 15], kHex[b & 15] };
    m_out.append(s, 4);
}

} // namespace

QByteArray writeDocument(const RichDocument& doc, const RichFormat& defaults)
{
    return Writer(doc, defaults).write();
}

} // namespace zarn::rtf
