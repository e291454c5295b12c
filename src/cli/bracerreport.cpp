/*
 * Turns offsets into lines and columns, and makes a copy of a script in which bracers on note
 * lines or after a backslash are spaces. The copy keeps the text's length and breaks, so an offset
 * found in it holds for the original too.
 */
#include "bracerreport.h"

namespace zarn::cli {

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

std::vector<BracerPlace> placesOf(QStringView text, const std::vector<int>& offsets)
{
    std::vector<BracerPlace> places;
    places.reserve(offsets.size());
    int line = 1;
    int column = 1;
    qsizetype at = 0;
    for (int offset : offsets) {
        // Resumes where the previous offset stopped, so offsets must ascend. One at or past the
        // end gets the end's place and a null character.
        for (; at < offset && at < text.size(); ++at) {
            if (text[at] == u'\n') {
                ++line;
                column = 1;
            } else if (!text[at].isLowSurrogate()) {
                ++column;
            }
        }
        places.push_back({ line, column, offset < text.size() ? text[offset] : QChar() });
    }
    return places;
}

QString withoutNoteBracers(QStringView text)
{
    QString out = text.toString();
    QChar* const data = out.data();
    qsizetype start = 0;
    // The `<=` admits the empty last line; its end is the text's size, so the next start ends the
    // loop.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const bool note = isNoteLine(text.sliced(start, end - start));
        for (qsizetype i = start; i < end; ++i) {
            const bool escaped = i > 0 && text[i - 1] == u'\\';
            if (isBracer(text[i].unicode()) && (note || escaped))
                data[i] = u' ';
        }
        start = end + 1;
    }
    return out;
}

} // namespace zarn::cli
