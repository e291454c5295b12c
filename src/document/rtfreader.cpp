/*
 * Reads RTF in one pass over the bytes, with a stack of group states on which an opening brace
 * pushes a copy and a closing brace pops it. Reader::step picks the handler for the next byte from
 * that byte and the top group's destination. Code-page bytes wait in m_pending and have to be
 * flushed before the font, the group or the text changes, because decoding depends on the state
 * they were read in. Runs store raw font and colour numbers, which are resolved against the tables
 * after the last byte.
 */
#include "rtfreader.h"

#include "codepage.h"
#include "rtfwords.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

namespace zarn::rtf {

namespace {

constexpr size_t kMaxDepth = 512; // deeper groups share the deepest state
constexpr size_t kMaxWordLength = 32;
constexpr int kMaxUnicodeSkip = 16;
constexpr qsizetype kMaxInput = qsizetype(1) << 30; // offsets are int
constexpr int kDefaultHalfPoints = 24; // \fs with no number
constexpr size_t kMaxReserve = size_t(1) << 22;

constexpr bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
constexpr int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
// High bytes, control bytes and syntax are left out because each needs its own handling, so a
// stretch of these bytes can be copied as it is.
constexpr bool isPlainTextByte(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '\\' && c != '{' && c != '}';
}
constexpr bool isSyntaxByte(char c)
{
    return c == '\\' || c == '{' || c == '}';
}

constexpr char16_t unicodeUnit(int n)
{
    if (n < -32768 || n > 65535)
        return u'\uFFFD';
    return char16_t(n < 0 ? n + 65536 : n);
}

// What becomes of a group's content: it is document text, is dropped, or fills one of the two
// tables.
enum class Dest : unsigned char { Text, Skip, FontTable, ColorTable };

// Formatting as the file states it, by number. Comparing two of these is what decides whether a
// new run starts.
struct CharState {
    int font = -1; // font number, -1: none given
    int halfPoints = 0; // 0: the surface's default size
    int color = -1; // colour table index, -1: auto
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const CharState&) const = default;
};

// The state a brace saves and restores. A nested group starts as a copy of its parent, so a change
// made inside ends with the group.
struct Group {
    Dest dest = Dest::Text;
    CharState chars;
    int unicodeSkip = 1;
};

struct FontEntry {
    QString name;
    int codePage = 0; // 0: the document's code page
};

// The font table entry being read, from its \f up to the semicolon or the end of its group.
struct FontInProgress {
    bool active = false;
    bool codePageGiven = false; // \cpg wins over \fcharset
    int number = 0;
    size_t depth = 0; // group depth where its \f appeared
    FontEntry entry;
};

struct ColorInProgress {
    int red = 0, green = 0, blue = 0;
    // Tells an empty entry, which means the automatic colour, from an explicit black.
    bool any = false;
};

// Has no length: a run ends where the next one starts or, for the last, at the end of the text.
struct PendingRun {
    int start;
    CharState chars;
};

// Serves a single read, which consumes the input and moves the text out.
class Reader {
public:
    Reader(QByteArrayView bytes, bool withRuns)
        : m_p(bytes.data())
        , m_end(bytes.data() + bytes.size())
        , m_withRuns(withRuns)
    {
        if (m_p < m_end && *m_p == '{')
            ++m_p; // the bottom of the stack is the document group
        m_stack.reserve(64);
        m_stack.emplace_back();
        // Pictures can make most of a file; beyond this the buffers grow.
        const size_t guess = std::min(size_t(m_end - m_p), kMaxReserve);
        // The string's size is used as capacity here; m_size says how much of it is real text
        // until read truncates it.
        m_text.resize(qsizetype(guess));
        if (m_withRuns)
            m_runs.reserve(guess / 16);
    }

    std::optional<RichDocument> read(QString* error);

private:
    Group& top() { return m_stack.back(); }
    void openGroup();
    void closeGroup();
    void control();
    void controlWord();
    void controlSymbol(char c);
    void hexByte();
    void step();
    void applyWord(WordInfo info, int param, bool hasParam);
    bool applyDocumentWord(Word word, int param, bool hasParam);
    void applyTextWord(WordInfo info, int param, bool hasParam);
    void applyFontTableWord(Word word, int param);
    void applyColorTableWord(Word word, int param);
    void setDest(Dest dest);
    void plainText();
    void fontTableText();
    void skipText();
    void skipBinary(int count);
    void literal(char c);
    void addUnit(char16_t unit);
    void addAscii(const char* s, qsizetype n);
    // Called just before units are added, since it records m_size as the run's start. Formatting
    // that changes and changes back with no text between therefore leaves no run behind.
    void beginRun()
    {
        if (m_withRuns && (m_runs.empty() || !(m_runs.back().chars == top().chars)))
            m_runs.push_back({ int(m_size), top().chars });
    }
    // Room for `n` more units at the end of the text, which grows into a
    // QString directly so the finished text is not copied.
    char16_t* extend(qsizetype n)
    {
        // At least doubling keeps the number of reallocations low. The returned pointer holds only
        // until the next call, which may move the buffer.
        if (m_size + n > m_text.size())
            m_text.resize(std::max(m_size + n, 2 * m_text.size()));
        char16_t* at = reinterpret_cast<char16_t*>(m_text.data()) + m_size;
        m_size += n;
        return at;
    }
    void flushBytes();
    int codePageOf(int font) const;
    void startFont(int number);
    void commitFont();
    void commitColor();
    std::vector<RichRun> resolveRuns();
    RichFormat resolve(const CharState& chars);

    const char* m_p;
    const char* m_end;
    bool m_withRuns;
    std::vector<Group> m_stack;
    size_t m_overflow = 0; // groups opened past kMaxDepth
    bool m_done = false;
    bool m_binaryPastEnd = false;
    int m_docCodePage = 1252;
    int m_defaultFont = -1;
    int m_unicodeSkipLeft = 0;
    QByteArray m_pending; // code-page bytes not yet decoded
    QString m_text; // m_size units in use
    qsizetype m_size = 0;
    // The value of m_size just after the latest paragraph mark, compared at the end of read.
    qsizetype m_lastParEnd = 0;
    std::vector<PendingRun> m_runs;
    std::unordered_map<int, FontEntry> m_fonts;
    FontInProgress m_font;
    std::vector<std::optional<ColorValue>> m_colors;
    ColorInProgress m_color;
    // A value no font number can have, because controlWord clamps parameters to -INT_MAX and
    // above; the first lookup thus misses the cache.
    int m_cachedFont = INT_MIN;
    QString m_cachedFontName;
};

std::optional<RichDocument> Reader::read(QString* error)
{
    while (m_p < m_end && !m_done)
        step();
    if (m_binaryPastEnd) {
        if (error)
            *error = QStringLiteral("binary data runs past the end of the file");
        return std::nullopt;
    }
    // Bytes at the very end have had no later brace or word to flush them.
    flushBytes();
    // The paragraph mark that ends the last paragraph opens no new line.
    if (m_lastParEnd > 0 && m_lastParEnd == m_size)
        --m_size;
    RichDocument doc;
    // Comes after the final paragraph mark is taken off, so the runs are cut to the shortened
    // text. "a\par" gives "a\n" with both counters at 2, and m_size drops to 1.
    if (m_withRuns)
        doc.runs = resolveRuns();
    m_text.truncate(m_size);
    m_text.squeeze(); // a large block shrinks where it is
    doc.text = std::move(m_text);
    return doc;
}

// Needs at least one byte left. Each branch consumes input, which is what makes the loop in read
// end.
void Reader::step()
{
    const char c = *m_p;
    if (c == '{' || c == '}') {
        ++m_p;
        // The pending bytes belong to the group in force before the brace, whose font and
        // destination decide how they are decoded and where they go.
        flushBytes();
        m_unicodeSkipLeft = 0; // a brace ends the \uc fallback
        c == '{' ? openGroup() : closeGroup();
    } else if (c == '\\') {
        ++m_p;
        control();
    } else if (c == '\r' || c == '\n') {
        ++m_p;
    } else if (m_unicodeSkipLeft > 0) {
        --m_unicodeSkipLeft;
        ++m_p;
    } else if (top().dest == Dest::Text) {
        plainText();
    } else if (top().dest == Dest::FontTable) {
        fontTableText();
    } else if (top().dest == Dest::ColorTable) {
        if (c == ';')
            commitColor();
        ++m_p;
    } else {
        skipText();
    }
}

void Reader::openGroup()
{
    // Past the limit groups are merely counted, so that their closing braces still match;
    // formatting set inside them lasts until the deepest real group closes.
    if (m_stack.size() >= kMaxDepth)
        ++m_overflow;
    else
        m_stack.push_back(m_stack.back());
}

void Reader::closeGroup()
{
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    if (m_stack.size() == 1) {
        m_done = true; // text after the document's closing brace is not read
        return;
    }
    const Dest dest = top().dest;
    const Dest parent = m_stack[m_stack.size() - 2].dest;
    // Covers an entry that lacks its semicolon. Comparing depths means that a group nested inside
    // the entry does not end the font when it closes.
    if (dest == Dest::FontTable && m_font.active && m_stack.size() <= m_font.depth)
        commitFont();
    // Covers a last colour without a semicolon, when the table itself is left. Without the test of
    // `any`, the closing brace after a normal last semicolon would add an extra automatic entry.
    if (dest == Dest::ColorTable && parent != Dest::ColorTable && m_color.any)
        commitColor();
    m_stack.pop_back();
}

void Reader::control()
{
    if (m_p >= m_end)
        return;
    const char c = *m_p;
    if (isLetter(c)) {
        controlWord();
        return;
    }
    ++m_p;
    if (c == '\'')
        hexByte();
    else
        controlSymbol(c);
}

void Reader::controlWord()
{
    const char* start = m_p;
    while (m_p < m_end && isLetter(*m_p))
        ++m_p;
    const size_t length = size_t(m_p - start);
    bool negative = false;
    // The minus belongs to the word only when a digit follows; in "\b-x" it stays in the text.
    if (m_p + 1 < m_end && *m_p == '-' && isDigit(m_p[1])) {
        negative = true;
        ++m_p;
    }
    bool hasParam = false;
    long long value = 0;
    for (; m_p < m_end && isDigit(*m_p); ++m_p) {
        hasParam = true;
        // Stops growing once past INT_MAX, so long long cannot overflow, while the remaining
        // digits are still consumed.
        if (value <= INT_MAX)
            value = value * 10 + (*m_p - '0');
    }
    if (m_p < m_end && *m_p == ' ')
        ++m_p; // the delimiter belongs to the word
    const int param = int(std::clamp(negative ? -value : value, -(long long)INT_MAX, (long long)INT_MAX));
    const WordInfo info = length <= kMaxWordLength ? lookupWord({ start, length }) : WordInfo {};

    // Handled ahead of the fallback and destination checks: raw data has to be jumped over even
    // where it is ignored, or its bytes would be parsed as braces and backslashes.
    if (info.word == Word::Binary) {
        skipBinary(hasParam ? param : 0);
        if (m_unicodeSkipLeft > 0)
            --m_unicodeSkipLeft;
        return;
    }
    if (m_unicodeSkipLeft > 0) {
        --m_unicodeSkipLeft; // a skipped fallback word counts as one character
        return;
    }
    // Text before the word was written in the old font and must be decoded before the word can
    // change it.
    flushBytes();
    if (top().dest != Dest::Skip)
        applyWord(info, param, hasParam);
}

void Reader::controlSymbol(char c)
{
    // An escaped symbol counts as one character of the fallback, whatever it stands for.
    if (m_unicodeSkipLeft > 0) {
        --m_unicodeSkipLeft;
        return;
    }
    switch (c) {
    case '\\':
    case '{':
    case '}':
        literal(c);
        return;
    // Groups marked this way are dropped whole, and nested groups inherit the Skip destination.
    case '*':
        flushBytes();
        setDest(Dest::Skip);
        return;
    default:
        break;
    }
    if (top().dest != Dest::Text)
        return;
    flushBytes();
    switch (c) {
    case '~':
        addUnit(u'\u00A0');
        break;
    case '-':
        addUnit(u'\u00AD');
        break;
    case '_':
        addUnit(u'\u2011');
        break;
    // A backslash before a line end acts as \par. With CR LF the CR is taken here and step then
    // ignores the LF.
    case '\r':
    case '\n':
        applyTextWord({ Word::Par }, 0, false);
        break;
    default:
        break;
    }
}

void Reader::hexByte()
{
    const int hi = m_p < m_end ? hexValue(m_p[0]) : -1;
    const int lo = hi >= 0 && m_p + 1 < m_end ? hexValue(m_p[1]) : -1;
    if (lo < 0) {
        m_p += hi >= 0 ? 1 : 0; // a broken escape takes its one digit with it
        return;
    }
    m_p += 2;
    if (m_unicodeSkipLeft > 0) {
        --m_unicodeSkipLeft;
        return;
    }
    const Dest dest = top().dest;
    // The byte is kept undecoded because a double-byte character may be spread over two escapes.
    // \'e9 gives 14 * 16 + 9 = 233.
    if (dest == Dest::Text || (dest == Dest::FontTable && m_font.active))
        m_pending.append(char(hi * 16 + lo));
}

// An escaped \ { } may be the trail byte of a double-byte character.
void Reader::literal(char c)
{
    switch (top().dest) {
    case Dest::FontTable:
        if (m_font.active)
            m_pending.append(c);
        break;
    case Dest::Text:
        if (m_pending.isEmpty())
            addUnit(char16_t(c));
        else
            m_pending.append(c);
        break;
    default:
        break;
    }
}

// Reached only outside skipped groups. Words that change the destination come first, then those
// valid anywhere, and what remains depends on where the group's content goes.
void Reader::applyWord(WordInfo info, int param, bool hasParam)
{
    switch (info.word) {
    case Word::FontTable:
        setDest(Dest::FontTable);
        return;
    case Word::ColorTable:
        setDest(Dest::ColorTable);
        return;
    case Word::SkipDestination:
        setDest(Dest::Skip);
        return;
    default:
        break;
    }
    if (applyDocumentWord(info.word, param, hasParam))
        return;
    switch (top().dest) {
    case Dest::Text:
        applyTextWord(info, param, hasParam);
        break;
    case Dest::FontTable:
        applyFontTableWord(info.word, param);
        break;
    case Dest::ColorTable:
        applyColorTableWord(info.word, param);
        break;
    case Dest::Skip:
        break;
    }
}

// Words that mean the same in every destination.
bool Reader::applyDocumentWord(Word word, int param, bool hasParam)
{
    Group& g = top();
    switch (word) {
    case Word::Ansi:
    case Word::Mac:
    case Word::Pc:
    case Word::Pca:
        m_docCodePage = word == Word::Ansi ? 1252 : word == Word::Mac ? 10000 : word == Word::Pc ? 437 : 850;
        return true;
    case Word::AnsiCodePage:
        m_docCodePage = hasParam ? param : m_docCodePage;
        return true;
    case Word::DefaultFont:
        m_defaultFont = param;
        // At document level the default font also becomes the current one, so text before the
        // first \f is decoded and formatted with it.
        if (m_stack.size() == 1)
            g.chars.font = param;
        return true;
    case Word::UnicodeSkip:
        g.unicodeSkip = std::clamp(param, 0, kMaxUnicodeSkip);
        return true;
    case Word::Unicode:
        if (hasParam) {
            addUnit(unicodeUnit(param));
            m_unicodeSkipLeft = g.unicodeSkip;
        }
        return true;
    default:
        return false;
    }
}

void Reader::applyTextWord(WordInfo info, int param, bool hasParam)
{
    CharState& c = top().chars;
    // A toggle without a number switches on and zero switches off: \b against \b0.
    const bool on = !hasParam || param != 0;
    switch (info.word) {
    case Word::Plain:
        c = CharState { .font = m_defaultFont };
        break;
    case Word::Font:
        c.font = param;
        break;
    case Word::FontSize: {
        const int half = hasParam ? param : kDefaultHalfPoints;
        // Zero or less means the default size; larger values are capped at kMaxHalfPoints.
        c.halfPoints = half <= 0 ? 0 : std::min(half, kMaxHalfPoints);
        break;
    }
    case Word::Bold:
        c.bold = on;
        break;
    case Word::Italic:
        c.italic = on;
        break;
    case Word::Underline:
        c.underline = on;
        break;
    case Word::UnderlineNone:
        c.underline = false;
        break;
    case Word::ForeColor:
        c.color = param;
        break;
    case Word::Par:
        addUnit(u'\n');
        // If any text follows, m_size moves on and read leaves this mark in place.
        m_lastParEnd = m_size;
        break;
    case Word::Character:
        addUnit(info.character);
        break;
    default:
        break;
    }
}

void Reader::applyFontTableWord(Word word, int param)
{
    switch (word) {
    case Word::Font:
        startFont(param);
        break;
    case Word::FontCharset:
        if (!m_font.codePageGiven)
            m_font.entry.codePage = codepage::codePageForCharset(param);
        break;
    case Word::FontCodePage:
        m_font.entry.codePage = param;
        m_font.codePageGiven = true;
        break;
    default:
        break;
    }
}

void Reader::applyColorTableWord(Word word, int param)
{
    const int v = std::clamp(param, 0, 255);
    switch (word) {
    case Word::Red:
        m_color.red = v;
        break;
    case Word::Green:
        m_color.green = v;
        break;
    case Word::Blue:
        m_color.blue = v;
        break;
    default:
        // Leaves before `any` is set, so an unrelated word does not turn an empty entry into
        // black.
        return;
    }
    m_color.any = true;
}

void Reader::setDest(Dest dest)
{
    // The document group itself is always text; a skipped group stays skipped.
    if (m_stack.size() > 1 && top().dest != Dest::Skip)
        top().dest = dest;
}

void Reader::plainText()
{
    const char* s = m_p;
    while (m_p < m_end && isPlainTextByte(static_cast<unsigned char>(*m_p)))
        ++m_p;
    if (m_p > s) {
        // With bytes already waiting, ASCII joins them: its first byte may be the trail byte of a
        // double-byte character, and adding it directly would also put it ahead of them.
        if (m_pending.isEmpty())
            addAscii(s, m_p - s);
        else
            m_pending.append(s, m_p - s);
        return;
    }
    const auto c = static_cast<unsigned char>(*m_p++);
    if (c >= 0x80) {
        m_pending.append(char(c));
    } else if (c == '\t') {
        flushBytes();
        addUnit(u'\t');
    }
    // Other control bytes are not text.
}

// Name bytes are held back because they are in the font's own code page. Those outside an entry
// are dropped.
void Reader::fontTableText()
{
    const char c = *m_p++;
    if (c == ';') {
        commitFont();
    } else if (m_font.active) {
        m_pending.append(c);
    }
}

void Reader::skipText()
{
    while (m_p < m_end && !isSyntaxByte(*m_p))
        ++m_p;
}

void Reader::skipBinary(int count)
{
    if (count <= 0)
        return;
    // Compared with what is left rather than by advancing m_p, which must not go past the end. The
    // flag makes read fail instead of returning shortened text.
    if (count > m_end - m_p) {
        m_binaryPastEnd = true;
        m_done = true;
        return;
    }
    m_p += count;
}

// Callers flush pending bytes beforehand, which keeps the unit behind the characters that came
// before it.
void Reader::addUnit(char16_t unit)
{
    switch (top().dest) {
    case Dest::Text:
        beginRun();
        *extend(1) = unit;
        break;
    case Dest::FontTable:
        if (m_font.active)
            m_font.entry.name.append(QChar(unit));
        break;
    default:
        break;
    }
}

void Reader::addAscii(const char* s, qsizetype n)
{
    beginRun();
    std::copy(s, s + n, extend(n)); // widening
}

void Reader::flushBytes()
{
    if (m_pending.isEmpty())
        return;
    const Dest dest = top().dest;
    // Zero from either source means that no code page is known, and the document's is used
    // instead.
    const int cp = dest == Dest::FontTable ? m_font.entry.codePage : codePageOf(top().chars.font);
    const QString s = codepage::decodeCodePage(cp > 0 ? cp : m_docCodePage, m_pending);
    m_pending.clear();
    if (dest == Dest::FontTable) {
        m_font.entry.name += s;
    } else if (dest == Dest::Text && !s.isEmpty()) {
        beginRun();
        std::copy_n(s.utf16(), s.size(), extend(s.size()));
    }
}

int Reader::codePageOf(int font) const
{
    const auto it = m_fonts.find(font);
    return it == m_fonts.end() ? 0 : it->second.codePage;
}

void Reader::startFont(int number)
{
    // A new \f also ends an entry that had no semicolon.
    if (m_font.active)
        commitFont();
    m_font = FontInProgress {};
    m_font.active = true;
    m_font.number = number;
    m_font.depth = m_stack.size();
}

void Reader::commitFont()
{
    if (!m_font.active)
        return;
    // The last part of the name is still pending, and its decoding needs the entry's code page, so
    // this precedes trimming and storing.
    flushBytes();
    m_font.entry.name = m_font.entry.name.trimmed();
    // A later entry with the same number replaces the earlier one.
    m_fonts.insert_or_assign(m_font.number, std::move(m_font.entry));
    m_font = FontInProgress {};
}

// The position in m_colors is the number \cf refers to, so empty entries are stored too. In
// "\colortbl;\red255\green0\blue0;" the first semicolon stores the automatic colour as 0 and the
// second stores red as 1.
void Reader::commitColor()
{
    m_colors.push_back(
        m_color.any ? std::optional(colorValue(m_color.red, m_color.green, m_color.blue)) : std::nullopt);
    m_color = ColorInProgress {};
}

RichFormat Reader::resolve(const CharState& chars)
{
    // Remembers one font, which saves the lookup while consecutive runs share it. This works
    // because the font table no longer changes once runs are resolved.
    if (chars.font != m_cachedFont) {
        const auto it = m_fonts.find(chars.font);
        m_cachedFontName = it == m_fonts.end() ? QString() : it->second.name;
        m_cachedFont = chars.font;
    }
    RichFormat f;
    f.fontName = m_cachedFontName;
    f.pointSize = chars.halfPoints / 2.0;
    f.bold = chars.bold;
    f.italic = chars.italic;
    f.underline = chars.underline;
    // An index outside the table leaves the colour automatic.
    if (chars.color >= 0 && size_t(chars.color) < m_colors.size())
        f.color = m_colors[size_t(chars.color)];
    return f;
}

std::vector<RichRun> Reader::resolveRuns()
{
    std::vector<RichRun> runs;
    runs.reserve(m_runs.size());
    const int total = int(m_size);
    for (size_t i = 0; i < m_runs.size(); ++i) {
        const int start = m_runs[i].start;
        // Limited to the final length because read may have removed the last '\n'; a run that held
        // nothing else becomes empty and is skipped.
        const int end = std::min(i + 1 < m_runs.size() ? m_runs[i + 1].start : total, total);
        if (end <= start)
            continue;
        RichFormat f = resolve(m_runs[i].chars);
        // Different numbers can resolve to the same format, for example two font entries with one
        // name, so neighbours are merged here once more.
        if (!runs.empty() && runs.back().format == f)
            runs.back().length += end - start;
        else
            runs.push_back({ start, end - start, std::move(f) });
    }
    return runs;
}

} // namespace

std::optional<RichDocument> readDocument(QByteArrayView bytes, bool withRuns, QString* error)
{
    // Checked before a Reader exists, so an oversized input costs no buffers.
    if (bytes.size() > kMaxInput) {
        if (error)
            *error = QStringLiteral("larger than 1 GiB");
        return std::nullopt;
    }
    return Reader(bytes, withRuns).read(error);
}

} // namespace zarn::rtf
