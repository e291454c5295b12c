/*
 * Positions are worked out by a finder that only walks forward, while blanking overwrites bracers
 * in place, line by line. Because blanking keeps the length, offsets found in the blanked copy can
 * be looked up in the original text.
 */
#include "bracers/bracerplaces.h"

namespace zarn::bracers {

namespace {

constexpr bool isBracer(char16_t c)
{
    return c == u'{' || c == u'}' || c == u'(' || c == u')';
}

constexpr bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool isNoteLine(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i].unicode()))
        ++i;
    return line.sliced(i).startsWith(u"/~");
}

} // namespace

BracerPlace PlaceFinder::at(int offset)
{
    for (; m_at < offset && m_at < m_text.size(); ++m_at) {
        if (m_text[m_at] == u'\n') {
            ++m_line;
            m_column = 1;
        } else if (!m_text[m_at].isLowSurrogate()) {
            ++m_column;
        }
    }
    // Past the end, the place is that of the text's end, with a null character.
    return { m_line, m_column, offset < m_text.size() ? m_text[offset] : QChar() };
}

std::vector<BracerPlace> placesOf(QStringView text, const std::vector<int>& offsets)
{
    std::vector<BracerPlace> places;
    places.reserve(offsets.size());
    PlaceFinder finder(text);
    for (int offset : offsets)
        places.push_back(finder.at(offset));
    return places;
}

QString withoutNoteBracers(QStringView text)
{
    QString out = text.toString();
    blankNoteBracers(out);
    return out;
}

// Blanking only ever turns a bracer into a space, which changes neither a
// note line's start nor whether a backslash comes before a bracer.
void blankNoteBracers(QString& text)
{
    // data() detaches a shared string, so it must come before the view, which would otherwise keep
    // reading the old buffer.
    QChar* const data = text.data();
    const QStringView view(text);
    qsizetype start = 0;
    while (start <= view.size()) {
        qsizetype end = view.indexOf(u'\n', start);
        if (end < 0)
            end = view.size();
        const bool note = isNoteLine(view.sliced(start, end - start));
        for (qsizetype i = start; i < end; ++i) {
            const bool escaped = i > 0 && data[i - 1] == u'\\';
            if (isBracer(data[i].unicode()) && (note || escaped))
                data[i] = u' ';
        }
        start = end + 1;
    }
}

} // namespace zarn::bracers
