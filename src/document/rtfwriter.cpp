/*
 * Writes text and its formatted runs as RTF, handing the bytes to a sink in pieces. Writer goes
 * over the runs twice: the first pass collects the fonts and colours, which the header must list
 * before any text, and the second writes the text, with control words only where attributes
 * change. writeDocument keeps the first pass's runs in memory, while writeRuns asks its source for
 * them again, so that source has to give the same runs both times. Once the sink refuses a piece,
 * nothing more is sent.
 */
#include "rtfwriter.h"

#include "codepage.h"
#include "rtfcodec.h"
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
// Checked after each slice of text, so a piece can be larger than this.
constexpr size_t kPieceSize = size_t(1) << 20;
constexpr qsizetype kSliceUnits = 64 * 1024;
constexpr size_t kScannedColors = 32;
// Units that go into the file as they are; control characters, RTF's own three syntax characters
// and everything from 0x80 up take writeEscaped.
constexpr bool isPlainTextUnit(char16_t c)
{
    return c >= 0x20 && c < 0x80 && c != '\\' && c != '{' && c != '}';
}

// One piece of text with its attributes as table indexes.
struct Chars {
    // All zero is the state after the header or \plain: font 0, default size, auto colour, no
    // styles.
    int font = 0;
    int halfPoints = 0;
    int color = 0; // 0: the auto entry
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const Chars&) const = default;
};

struct Piece {
    qsizetype start;
    qsizetype end;
    Chars chars;
};

// Rounds to the nearest half point: 10.5 gives 21, and 0.1 gives 1, because 0 means no size at
// all. The negated comparisons send NaN to 0 and infinity to the maximum before lround sees them.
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
    Writer(const RichFormat& defaults, const ByteSink& sink);
    // `runs(visit)` hands each run to visit(start, end, format). With
    // `remember` the first pass keeps the runs as pieces for the second (a
    // few words a run, for documents in memory); without, the second pass
    // asks the runs again (for sources too large to keep).
    template <typename Runs>
    bool write(QStringView text, const Runs& runs, bool remember, size_t expected = 0);

private:
    Chars charsOf(const RichFormat& format);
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
    void flush(size_t atLeast);

    const RichFormat& m_defaults;
    const ByteSink& m_sink;
    bool m_failed = false;
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    int m_lastFont = 0;
    QString m_lastFontName;
    // A matching pair from the start: -1 points would convert to 0 half points.
    double m_lastPoints = -1;
    int m_lastHalfPoints = 0;
    std::vector<ColorValue> m_colors;
    std::unordered_map<ColorValue, int> m_colorIndex;
    // The attributes in force at the end of what has been written.
    Chars m_current;
    std::string m_out;
};

Writer::Writer(const RichFormat& defaults, const ByteSink& sink)
    : m_defaults(defaults)
    , m_sink(sink)
{
    m_fonts.append(defaults.fontName); // \deff0
    m_fontIndex.insert(defaults.fontName, 0);
    m_lastFontName = defaults.fontName;
}

// The tables come first in the file, so a first pass over the runs fills
// them; equal neighbours need no merging, as switching to the same
// attributes writes nothing.
template <typename Runs>
bool Writer::write(QStringView text, const Runs& runs, bool remember, size_t expected)
{
    std::vector<Piece> pieces;
    pieces.reserve(remember ? expected : 0);
    runs([&](qsizetype start, qsizetype end, const RichFormat& f) {
        if (end <= start)
            return;
        // Needed even when the runs are not kept, as it enters their fonts and colours in the
        // tables.
        const Chars c = charsOf(f);
        if (!remember)
            return;
        if (!pieces.empty() && pieces.back().chars == c && pieces.back().end == start)
            pieces.back().end = end;
        else
            pieces.push_back({ start, end, c });
    });
    m_out.reserve(kPieceSize + size_t(kSliceUnits) * 8);
    writeHeader();
    const auto writePiece = [&](qsizetype start, qsizetype end, const Chars& c) {
        switchTo(c);
        // Slices let a long run be flushed, and a failure noticed, along the way. A cut between
        // surrogate halves changes nothing, as each unit is written by itself.
        for (qsizetype at = start; at < end && !m_failed; at += kSliceUnits) {
            writeText(text.sliced(at, std::min(kSliceUnits, end - at)), false);
            flush(kPieceSize);
        }
    };
    if (remember) {
        for (const Piece& p : pieces) {
            if (m_failed)
                break;
            writePiece(p.start, p.end, p.chars);
        }
    } else {
        // A font or colour first seen in this pass would get an index that the finished header
        // does not list.
        runs([&](qsizetype start, qsizetype end, const RichFormat& f) {
            if (end > start && !m_failed)
                writePiece(start, end, charsOf(f));
        });
    }
    // Closes the last paragraph; the reader opens no new line for it.
    put("\\par\n}\n");
    flush(0);
    return !m_failed;
}

// The sink gets a view into m_out, which is cleared right after, so it must use or copy the bytes
// before returning.
void Writer::flush(size_t atLeast)
{
    if (m_out.size() < atLeast || m_out.empty() || m_failed)
        return;
    m_failed = !m_sink(QByteArrayView(m_out.data(), qsizetype(m_out.size())));
    m_out.clear();
}

Chars Writer::charsOf(const RichFormat& f)
{
    Chars c;
    c.font = fontIndex(f.fontName.isEmpty() ? m_defaults.fontName : f.fontName);
    const double points = f.pointSize > 0 ? f.pointSize : m_defaults.pointSize;
    if (points != m_lastPoints) {
        m_lastPoints = points;
        m_lastHalfPoints = halfPointsOf(points);
    }
    c.halfPoints = m_lastHalfPoints;
    c.color = colorIndex(f.color);
    c.bold = f.bold;
    c.italic = f.italic;
    c.underline = f.underline;
    return c;
}

int Writer::fontIndex(const QString& name)
{
    // Comparing the shared data pointer first spares comparing the letters when runs share one
    // string.
    if (name.isSharedWith(m_lastFontName) || name == m_lastFontName)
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

// Indexes start at 1, since entry 0 is the auto colour. Bits above the low 24 are dropped, so
// values differing only there share an entry.
int Writer::colorIndex(std::optional<ColorValue> color)
{
    if (!color)
        return 0;
    const ColorValue c = *color & 0xFFFFFF;
    // Documents have a handful of colours: a short scan beats hashing.
    if (m_colors.size() <= kScannedColors) {
        const auto at = std::find(m_colors.begin(), m_colors.end(), c);
        if (at != m_colors.end())
            return int(at - m_colors.begin()) + 1;
    }
    // The map takes in each colour from the first on, so it is complete when the table outgrows
    // the scan.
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
        // A semicolon would end the font entry, so inside names it is escaped.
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

// Writes only the differences. Going from bold at 24 half points to bold at size 0 gives \plain\b,
// because \plain also drops the bold.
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
    // The space ends the last control word and is swallowed by the reader; with no word before it,
    // it would show up as text.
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

// The newline after \par and the space after \tab end those words, so a following letter cannot
// join them.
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
    // No terminating zero, hence the explicit length below; 0xE9 becomes \'e9.
    const char s[4] = { '\\', '\'', kHex[(b >> 4) & 15], kHex[b & 15] };
    m_out.append(s, 4);
}

} // namespace

QByteArray writeDocument(const RichDocument& doc, const RichFormat& defaults)
{
    const auto runs = [&doc](const auto& visit) {
        static const RichFormat gap;
        const qsizetype n = doc.text.size();
        qsizetype at = 0;
        for (const RichRun& r : doc.runs) {
            // Clamping keeps visits in order and inside the text: with 10 characters, runs 0-5 and
            // 3-7 are visited as 0-5 and 5-7, then 7-10 as a gap.
            const qsizetype start = std::clamp<qint64>(r.start, at, n);
            const qsizetype end = std::clamp<qint64>(qint64(r.start) + r.length, start, n);
            if (start > at)
                visit(at, start, gap);
            visit(start, end, r.format);
            at = std::max(at, end);
        }
        if (at < n)
            visit(at, n, gap);
    };
    QByteArray out;
    out.reserve(doc.text.size() + qsizetype(doc.runs.size()) * 8 + 256);
    // The sink made from this lambda is a temporary that lasts until write returns, which is as
    // long as Writer refers to it.
    Writer(defaults, [&out](QByteArrayView piece) {
        out.append(piece);
        return true;
    }).write(doc.text, runs, true, doc.runs.size() + 1);
    return out;
}

// Calls the source twice. On false, the sink may already have received earlier pieces.
bool writeRuns(QStringView text, const RunSource& runs, const RichFormat& defaults, const ByteSink& sink)
{
    const auto viaFunction = [&runs](const auto& visit) { runs(RunVisitor(visit)); };
    return Writer(defaults, sink).write(text, viaFunction, false);
}

} // namespace zarn::rtf
