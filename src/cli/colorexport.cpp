#include "colorexport.h"

#include "document/rtfcodec.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string_view>

namespace zarn::cli {

namespace {

using colorizer::Slot;

constexpr qsizetype kPieceSize = qsizetype(1) << 20;
constexpr qsizetype kSliceUnits = 64 * 1024;

constexpr bool isBreakCr(QStringView text, qsizetype i)
{
    return text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
}

QString cssColor(ColorValue c)
{
    return QStringLiteral("#%1%2%3")
        .arg(redOf(c), 2, 16, QLatin1Char('0'))
        .arg(greenOf(c), 2, 16, QLatin1Char('0'))
        .arg(blueOf(c), 2, 16, QLatin1Char('0'));
}

// A style block is raw text to HTML, so entities would not help: characters
// that could end the string or the block are left out of the font name.
QString cssFontName(const QString& face)
{
    QString s;
    for (QChar c : face) {
        if (c.unicode() >= 0x20 && c != u'"' && c != u'\\' && c != u'<' && c != u'>')
            s += c;
    }
    return s;
}

QString escapedText(QStringView s)
{
    return s.toString().toHtmlEscaped();
}

QString htmlHead(const ToolSettings& st, const QString& title)
{
    const ColorValue background = st.colors[std::size_t(Slot::Background)];
    QString h = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>")
        + escapedText(title) + QStringLiteral("</title>\n<style>\nbody { margin: 0; background: ")
        + cssColor(background) + QStringLiteral("; }\npre { margin: 0; padding: 8px; color: ")
        + cssColor(st.colors[std::size_t(Slot::Regular)]) + QStringLiteral("; background: ")
        + cssColor(background) + QStringLiteral("; font-family: \"") + cssFontName(st.fontFace)
        + QStringLiteral("\", monospace;");
    if (st.fontSize > 0)
        h += QStringLiteral(" font-size: %1pt;").arg(st.fontSize);
    h += QStringLiteral(" }\n");
    for (int slot = 1; slot < kColorSlotCount; ++slot) {
        if (Slot(slot) != Slot::Background)
            h += QStringLiteral(".s%1 { color: %2; }\n")
                     .arg(slot)
                     .arg(cssColor(st.colors[std::size_t(slot)]));
    }
    h += QStringLiteral("</style>\n</head>\n<body>\n<pre>");
    return h;
}

// UTF-8 written straight into a byte buffer: the page is several times the
// size of the script, and per-call appends dominated the run. With a sink
// the buffer goes out about a megabyte at a time; without, it is the page.
class Utf8Sink {
public:
    Utf8Sink(const ByteSink* sink, qsizetype expected)
        : m_sink(sink)
    {
        m_buf.resize(sink ? kPieceSize + 5 * kSliceUnits + 64 : expected);
    }

    bool failed() const { return m_failed; }

    void literal(std::string_view s)
    {
        std::memcpy(room(qsizetype(s.size())), s.data(), s.size());
        m_size += qsizetype(s.size());
        flush(kPieceSize);
    }

    // text[from, to) escaped, without the CR of each CR LF, in a span of
    // the slot's class unless the slot is the regular one. A long run goes
    // in slices, so the buffer stays small.
    void run(Slot slot, QStringView text, qsizetype from, qsizetype to)
    {
        const bool span = slot != Slot::Regular;
        for (qsizetype i = from; i < to && !m_failed;) {
            const qsizetype stop = std::min(to, i + kSliceUnits);
            // "&amp;" is the most one UTF-16 unit becomes; the tags take 24,
            // and a pair may end one unit past the slice.
            char* const start = room(5 * (stop - i) + 32);
            char* p = start;
            if (span && i == from) {
                p = put(p, "<span class=\"s0\">");
                p[-3] = char('0' + int(slot));
            }
            p = escape(p, text, &i, stop, to);
            if (span && i >= to)
                p = put(p, "</span>");
            m_size += p - start;
            flush(kPieceSize);
        }
    }

    QByteArray take()
    {
        m_buf.truncate(m_size);
        return std::move(m_buf);
    }

    bool finish()
    {
        flush(1);
        return !m_failed;
    }

private:
    // Moves *at to `stop`, or one past it to take the low half of a pair.
    static char* escape(char* p, QStringView text, qsizetype* at, qsizetype stop, qsizetype to)
    {
        qsizetype i = *at;
        for (; i < stop; ++i) {
            const char16_t c = text[i].unicode();
            if (c < 0x80) {
                if (c == u'&')
                    p = put(p, "&amp;");
                else if (c == u'<')
                    p = put(p, "&lt;");
                else if (c == u'>')
                    p = put(p, "&gt;");
                else if (isHiddenControl(c))
                    p = putControlPicture(p, c);
                else if (c != u'\r' || !isBreakCr(text, i))
                    *p++ = char(c);
            } else if (c < 0x800) {
                *p++ = char(0xc0 | (c >> 6));
                *p++ = char(0x80 | (c & 0x3f));
            } else if (QChar::isHighSurrogate(c) && i + 1 < to
                && QChar::isLowSurrogate(text[i + 1].unicode())) {
                const char32_t u = QChar::surrogateToUcs4(c, text[++i].unicode());
                *p++ = char(0xf0 | (u >> 18));
                *p++ = char(0x80 | ((u >> 12) & 0x3f));
                *p++ = char(0x80 | ((u >> 6) & 0x3f));
                *p++ = char(0x80 | (u & 0x3f));
            } else {
                const char16_t v = QChar::isSurrogate(c) ? char16_t(QChar::ReplacementCharacter) : c;
                *p++ = char(0xe0 | (v >> 12));
                *p++ = char(0x80 | ((v >> 6) & 0x3f));
                *p++ = char(0x80 | (v & 0x3f));
            }
        }
        *at = i;
        return p;
    }

    // Control characters other than tab and the line breaks would reach the
    // page raw; browsers hide them, so they show as their pictures.
    static constexpr bool isHiddenControl(char16_t c)
    {
        return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0x7f;
    }

    static char* putControlPicture(char* p, char16_t c)
    {
        const char16_t picture = c == 0x7f ? u'\u2421' : char16_t(0x2400 + c);
        *p++ = char(0xe0 | (picture >> 12));
        *p++ = char(0x80 | ((picture >> 6) & 0x3f));
        *p++ = char(0x80 | (picture & 0x3f));
        return p;
    }

    template <std::size_t N> static char* put(char* p, const char (&s)[N])
    {
        std::memcpy(p, s, N - 1);
        return p + N - 1;
    }

    char* room(qsizetype more)
    {
        if (m_size + more > m_buf.size())
            m_buf.resize(std::max(m_buf.size() * 2, m_size + more));
        return m_buf.data() + m_size;
    }

    void flush(qsizetype atLeast)
    {
        if (!m_sink || m_size < atLeast || m_failed)
            return;
        m_failed = !(*m_sink)(QByteArrayView(m_buf.constData(), m_size));
        m_size = 0;
    }

    const ByteSink* m_sink;
    QByteArray m_buf;
    qsizetype m_size = 0;
    bool m_failed = false;
};

// A surrogate pair stays in one run even if its halves were painted apart.
qsizetype runEnd(const std::vector<Slot>& painted, QStringView text, qsizetype from)
{
    const qsizetype n = std::min(text.size(), qsizetype(painted.size()));
    qsizetype to = from + 1;
    while (to < n && painted[std::size_t(to)] == painted[std::size_t(from)])
        ++to;
    if (to < n && text[to].isLowSurrogate())
        ++to;
    return to;
}

// The span sources below hand text[from, to) and its slot to
// visit(from, to, slot), in order, tiling the text.

// Maximal spans of one slot in a slot per character.
template <typename Visit> void slotSpans(const std::vector<Slot>& painted, qsizetype n, Visit&& visit)
{
    for (qsizetype from = 0; from < n;) {
        qsizetype to = from + 1;
        while (to < n && painted[std::size_t(to)] == painted[std::size_t(from)])
            ++to;
        visit(from, to, painted[std::size_t(from)]);
        from = to;
    }
}

// Token runs applied in order over the regular slot, a later run winning
// where two overlap, as maximal spans of one slot. Since starts never go
// back, whatever lies before a run's start is final and goes out; only the
// few spans still reaching past it are held.
template <typename Visit> class TokenFlattener {
public:
    TokenFlattener(qsizetype n, Visit& visit)
        : m_n(n)
        , m_visit(visit)
    {
    }

    void add(const colorizer::ColorRun& r)
    {
        const qsizetype s = r.start;
        const qsizetype e = std::min(m_n, qsizetype(r.start) + r.length);
        if (e <= s)
            return;
        settleBefore(s);
        while (!m_pending.empty() && m_pending.front().from < e) {
            if (m_pending.front().to > e) {
                m_pending.front().from = e;
                break;
            }
            m_pending.pop_front();
        }
        m_pending.push_front({ s, e, r.slot });
    }

    void finish()
    {
        settleBefore(m_n);
        if (m_held.to > m_held.from)
            m_visit(m_held.from, m_held.to, m_held.slot);
    }

private:
    struct Span {
        qsizetype from;
        qsizetype to;
        Slot slot;
    };

    void settleBefore(qsizetype s)
    {
        while (!m_pending.empty() && m_pending.front().from < s) {
            Span& f = m_pending.front();
            pass(m_settled, f.from, Slot::Regular);
            if (f.to > s) {
                pass(f.from, s, f.slot);
                f.from = s;
                break;
            }
            pass(f.from, f.to, f.slot);
            m_pending.pop_front();
        }
        pass(m_settled, s, Slot::Regular);
    }

    // Joins equal neighbours before handing a span on.
    void pass(qsizetype from, qsizetype to, Slot slot)
    {
        if (to <= from)
            return;
        m_settled = to;
        if (m_held.to == from && m_held.slot == slot) {
            m_held.to = to;
            return;
        }
        if (m_held.to > m_held.from)
            m_visit(m_held.from, m_held.to, m_held.slot);
        m_held = { from, to, slot };
    }

    qsizetype m_n;
    Visit& m_visit;
    std::deque<Span> m_pending; // in order, apart, none before m_settled
    qsizetype m_settled = 0;
    Span m_held { 0, 0, Slot::Regular };
};

// A surrogate pair stays in one span even if its halves were painted
// apart: the low half goes with the span before.
template <typename Visit> class PairKeeper {
public:
    PairKeeper(QStringView text, qsizetype n, Visit& visit)
        : m_text(text)
        , m_n(n)
        , m_visit(visit)
    {
    }

    void operator()(qsizetype from, qsizetype to, Slot slot)
    {
        from = std::max(from, m_taken);
        if (from >= to)
            return;
        if (to < m_n && m_text[to].isLowSurrogate())
            ++to;
        m_taken = to;
        m_visit(from, to, slot);
    }

private:
    QStringView m_text;
    qsizetype m_n;
    Visit& m_visit;
    qsizetype m_taken = 0;
};

auto slotSource(QStringView text, const std::vector<Slot>& painted)
{
    return [text, &painted](auto&& visit) {
        const qsizetype n = std::min(text.size(), qsizetype(painted.size()));
        PairKeeper kept(text, n, visit);
        slotSpans(painted, n, kept);
    };
}

// Colorize All's token runs, flattened as the scan hands them on: their
// starts never go back.
auto scanSource(QStringView text, QStringView commandCharacter)
{
    return [text, commandCharacter](auto&& visit) {
        PairKeeper kept(text, text.size(), visit);
        TokenFlattener flat(text.size(), kept);
        colorizer::scan(text, 1, int(text.size()), commandCharacter,
            [&flat](const colorizer::ColorRun& r, int, int) { flat.add(r); });
        flat.finish();
    };
}

template <typename Spans>
void writeHtmlSpans(
    Utf8Sink& out, QStringView text, const Spans& spans, const ToolSettings& settings, const QString& title)
{
    out.literal(htmlHead(settings, title).toUtf8().toStdString());
    spans([&](qsizetype from, qsizetype to, Slot slot) {
        if (!out.failed())
            out.run(slot, text, from, to);
    });
    out.literal("</pre>\n</body>\n</html>\n");
}

RichFormat richDefaults(const ToolSettings& settings)
{
    RichFormat defaults;
    defaults.fontName = settings.fontFace;
    defaults.pointSize = settings.fontSize;
    defaults.color = settings.colors[std::size_t(Slot::Regular)];
    return defaults;
}

// The spans in their colours, the CR of each CR LF left out, as
// colorizedDocument has them.
template <typename Spans>
bool writeRichTextSpans(
    QStringView text, const Spans& spans, const ToolSettings& settings, const ByteSink& sink)
{
    const auto runs = [&](const rtf::RunVisitor& visit) {
        RichFormat f;
        spans([&](qsizetype from, qsizetype to, Slot slot) {
            f.color = settings.colors[std::size_t(slot)];
            for (qsizetype i = from; i < to; ++i) {
                if (isBreakCr(text, i)) {
                    visit(from, i, f);
                    from = i + 1;
                }
            }
            visit(from, to, f);
        });
    };
    return rtf::writeRuns(text, runs, richDefaults(settings), sink);
}

} // namespace

std::vector<Slot> colorizeAll(QStringView editorText, QStringView commandCharacter)
{
    const int length = int(editorText.size());
    return colorizer::paint(editorText, 1, length, commandCharacter, {});
}

QByteArray writeHtml(
    QStringView text, const std::vector<Slot>& painted, const ToolSettings& settings, const QString& title)
{
    // One growth at most for typical scripts: a span's markup is 24 bytes.
    const qsizetype n = std::min(text.size(), qsizetype(painted.size()));
    qsizetype spans = 0;
    for (qsizetype i = 0; i < n; ++i)
        spans += painted[std::size_t(i)] != Slot::Regular
            && (i == 0 || painted[std::size_t(i - 1)] != painted[std::size_t(i)]);
    Utf8Sink out(nullptr, text.size() + text.size() / 8 + 24 * spans + 1024);
    writeHtmlSpans(out, text, slotSource(text, painted), settings, title);
    return out.take();
}

bool writeHtml(QStringView text, const ToolSettings& settings, const QString& title, const ByteSink& sink)
{
    Utf8Sink out(&sink, 0);
    writeHtmlSpans(out, text, scanSource(text, settings.commandCharacter), settings, title);
    return out.finish();
}

RichDocument colorizedDocument(
    QStringView text, const std::vector<Slot>& painted, const ToolSettings& settings)
{
    RichDocument doc;
    doc.text.reserve(text.size());
    const qsizetype n = std::min(text.size(), qsizetype(painted.size()));
    for (qsizetype from = 0; from < n;) {
        const qsizetype to = runEnd(painted, text, from);
        const int start = int(doc.text.size());
        for (qsizetype i = from; i < to; ++i) {
            if (!isBreakCr(text, i))
                doc.text += text[i];
        }
        const int length = int(doc.text.size()) - start;
        if (length > 0) {
            RichRun run { start, length, {} };
            run.format.color = settings.colors[std::size_t(painted[std::size_t(from)])];
            // Dropping a CR that ran alone can leave two runs of one colour side by side.
            if (!doc.runs.empty() && doc.runs.back().format == run.format)
                doc.runs.back().length += length;
            else
                doc.runs.push_back(std::move(run));
        }
        from = to;
    }
    return doc;
}

QByteArray writeRichText(QStringView text, const std::vector<Slot>& painted, const ToolSettings& settings)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 4 + 1024);
    writeRichTextSpans(text, slotSource(text, painted), settings, [&out](QByteArrayView piece) {
        out.append(piece);
        return true;
    });
    return out;
}

// The writer reads the runs twice (its tables, then the text): scanning
// twice costs less than holding every run.
bool writeRichText(QStringView text, const ToolSettings& settings, const ByteSink& sink)
{
    return writeRichTextSpans(text, scanSource(text, settings.commandCharacter), settings, sink);
}

} // namespace zarn::cli
