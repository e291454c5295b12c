#include "colorexport.h"

#include "document/rtfcodec.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace zarn::cli {

namespace {

using colorizer::Slot;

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
// size of the script, and per-call appends dominated the run.
class Utf8Sink {
public:
    Utf8Sink(QByteArray head, qsizetype expected)
        : m_buf(std::move(head))
        , m_size(m_buf.size())
    {
        m_buf.resize(m_size + expected);
    }

    void literal(std::string_view s)
    {
        std::memcpy(room(qsizetype(s.size())), s.data(), s.size());
        m_size += qsizetype(s.size());
    }

    // text[from, to) escaped, without the CR of each CR LF, in a span of
    // the slot's class unless the slot is the regular one.
    void run(Slot slot, QStringView text, qsizetype from, qsizetype to)
    {
        // "&amp;" is the most one UTF-16 unit becomes; the tags take 24.
        char* p = room(5 * (to - from) + 24);
        char* const start = p;
        if (slot != Slot::Regular) {
            p = put(p, "<span class=\"s0\">");
            p[-3] = char('0' + int(slot));
        }
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = text[i].unicode();
            if (c < 0x80) {
                if (c == u'&')
                    p = put(p, "&amp;");
                else if (c == u'<')
                    p = put(p, "&lt;");
                else if (c == u'>')
                    p = put(p, "&gt;");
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
        if (slot != Slot::Regular)
            p = put(p, "</span>");
        m_size += p - start;
    }

    QByteArray take()
    {
        m_buf.truncate(m_size);
        return std::move(m_buf);
    }

private:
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

    QByteArray m_buf;
    qsizetype m_size;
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

} // namespace

std::vector<Slot> colorizeAll(QStringView editorText, QStringView commandCharacter)
{
    const int length = int(editorText.size());
    return colorizer::paint(editorText, 1, length, commandCharacter, {});
}

QByteArray writeHtml(
    QStringView text, const std::vector<Slot>& painted, const ToolSettings& settings, const QString& title)
{
    const qsizetype n = std::min(text.size(), qsizetype(painted.size()));
    // One growth at most for typical scripts: a span's markup is 24 bytes.
    qsizetype spans = 0;
    for (qsizetype i = 0; i < n; ++i)
        spans += painted[std::size_t(i)] != Slot::Regular
            && (i == 0 || painted[std::size_t(i - 1)] != painted[std::size_t(i)]);
    Utf8Sink out(htmlHead(settings, title).toUtf8(), text.size() + text.size() / 8 + 24 * spans + 64);
    for (qsizetype from = 0; from < n;) {
        const qsizetype to = runEnd(painted, text, from);
        out.run(painted[std::size_t(from)], text, from, to);
        from = to;
    }
    out.literal("</pre>\n</body>\n</html>\n");
    return out.take();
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
    RichFormat defaults;
    defaults.fontName = settings.fontFace;
    defaults.pointSize = settings.fontSize;
    defaults.color = settings.colors[std::size_t(Slot::Regular)];
    return rtf::write(colorizedDocument(text, painted, settings), defaults);
}

} // namespace zarn::cli
