/*
 * Finds the brace group a caret stands in by walking backwards from it. placeAt counts closed
 * groups as it goes, and each "{" left open on the way is handed to ownerOf, which steps back over
 * earlier sibling groups to the command word in front. A group whose word is missing or unknown is
 * passed over and the walk goes on to the group around it. Both walks stop at the same floor,
 * kReach characters before the caret. groupSpan works the other way, forwards through a syntax
 * line, to locate the group with a given number.
 */
#include "tools/hint.h"

#include <algorithm>

namespace zarn::hint {

namespace {

// Reads the two pieces as one run of characters without joining them. It holds views only, so the
// text behind them must outlive it.
class Text {
public:
    Text(QStringView front, QStringView back)
        : m_front(front)
        , m_back(back)
    {
    }
    int size() const { return int(m_front.size() + m_back.size()); }
    char16_t at(int i) const
    {
        // No bounds check here: callers keep `i` from 0 to size() - 1.
        return i < m_front.size() ? m_front[i].unicode() : m_back[i - m_front.size()].unicode();
    }
    bool escaped(int i) const { return i > 0 && at(i - 1) == u'\\'; }

private:
    QStringView m_front;
    QStringView m_back;
};

bool isSpace(char16_t c)
{
    // 0x2029 is the Unicode paragraph separator, which Qt text documents use between blocks.
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x2029;
}

bool isWordChar(char16_t c)
{
    return QChar(c).isLetterOrNumber() || c == u'_';
}

// The "{" that opens the group whose "}" is at `close`, or -1.
int openOf(const Text& t, int close, int floor)
{
    int depth = 0;
    for (int p = close - 1; p >= floor; --p) {
        const char16_t c = t.at(p);
        if (c == u'}' && !t.escaped(p)) {
            ++depth;
        } else if (c == u'{' && !t.escaped(p)) {
            if (depth == 0)
                return p;
            --depth;
        }
    }
    return -1;
}

// The command whose group opens at `open`, stepping back over the groups
// before it.
std::optional<Place> ownerOf(const Text& t, int open, QChar command, int floor)
{
    Place place;
    place.groupStart = open;
    int q = open;
    for (;;) {
        int j = q - 1;
        while (j >= floor && isSpace(t.at(j)))
            --j;
        if (j < floor)
            return std::nullopt;
        if (t.at(j) == u'}' && !t.escaped(j)) {
            q = openOf(t, j, floor);
            if (q < 0)
                return std::nullopt;
            // With "/foo{a}{b" and the caret at the end, `open` is 7; stepping over "{a}" makes
            // the group 1, and the command starts at 0.
            ++place.group;
            continue;
        }
        int s = j + 1;
        while (s > floor && isWordChar(t.at(s - 1)))
            --s;
        // Fails on an empty word, on one reaching the floor, where s - 1 would lie outside the
        // search, and on one without the command character before it.
        if (s == j + 1 || s == floor || t.at(s - 1) != command.unicode())
            return std::nullopt;
        place.commandStart = s - 1;
        place.command.reserve(j + 2 - place.commandStart);
        for (int k = place.commandStart; k <= j; ++k)
            place.command.append(QChar(t.at(k)));
        return place;
    }
}

} // namespace

std::optional<Place> placeAt(QStringView front, QStringView back, int position, std::optional<QChar> command,
    const std::function<bool(const QString&)>& named)
{
    if (!command)
        return std::nullopt;
    const Text t(front, back);
    position = std::clamp(position, 0, t.size());
    const int floor = std::max(0, position - kReach);
    int depth = 0;
    for (int p = position - 1; p >= floor; --p) {
        const char16_t c = t.at(p);
        if (c == u'}' && !t.escaped(p)) {
            ++depth;
        } else if (c == u'{' && !t.escaped(p)) {
            if (depth > 0) {
                --depth;
                continue;
            }
            // On a refusal `depth` is still 0, so the next unmatched "{" is the enclosing group's.
            if (std::optional<Place> place = ownerOf(t, p, *command, floor); place && named(place->command))
                return place;
        }
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> groupSpan(QStringView syntax, int group)
{
    int depth = 0;
    int start = 0;
    int seen = 0;
    for (int i = 0; i < syntax.size(); ++i) {
        const QChar c = syntax.at(i);
        if (c == u'{') {
            if (depth++ == 0)
                start = i;
        } else if (c == u'}' && depth > 0) {
            // For "/if {a}{b}" and group 1 the result is start 7, length 3. `seen` goes up only
            // when a top-level group closes, so nested groups are not numbered.
            if (--depth == 0 && seen++ == group)
                return std::pair { start, i + 1 - start };
        }
    }
    return std::nullopt;
}

} // namespace zarn::hint
