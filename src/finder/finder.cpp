#include "finder/finder.h"

#include "document/textmatch.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace zarn::finder {

namespace {

// Next index at or after i of "}", ";" or CR, L when none; one backward pass
// keeps the extended search linear however many matches there are. The
// nearest of the three alone decides the end, so one table serves.
class NextStop {
public:
    explicit NextStop(QStringView text)
        : m_next(std::make_unique_for_overwrite<int[]>(size_t(text.size()) + 1))
    {
        const int L = int(text.size());
        const char16_t* d = text.utf16();
        int next = L;
        m_next[size_t(L)] = L;
        for (int i = L - 1; i >= 0; --i) {
            const char16_t c = d[i];
            if (c == u'}' || c == u';' || c == u'\r')
                next = i;
            m_next[size_t(i)] = next;
        }
    }
    int operator[](int i) const { return m_next[size_t(i)]; }

private:
    std::unique_ptr<int[]> m_next;
};

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// The next match at or after `from`, or -1. Scripts are mostly ASCII: with an
// ASCII `what`, ASCII units compare by their lower case directly and only a
// position meeting other units takes the full per code point rule (a
// non-ASCII code point, such as the Kelvin sign, can lower to ASCII).
int findFrom(QStringView text, QStringView what, int from, bool caseSensitive)
{
    const bool asciiWhat = std::all_of(what.begin(), what.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (caseSensitive || !asciiWhat)
        return int(textmatch::indexOf(text, what, from, caseSensitive));
    const char16_t* d = text.utf16();
    const char16_t* w = what.utf16();
    const int n = int(what.size());
    const int last = int(text.size()) - n;
    const char16_t first = asciiLower(w[0]);
    for (int at = from; at <= last; ++at) {
        const char16_t c = d[at];
        if (c < 0x80 && asciiLower(c) != first)
            continue;
        int i = 0;
        bool slow = false;
        for (; i < n; ++i) {
            const char16_t t = d[at + i];
            if (t >= 0x80) {
                slow = true;
                break;
            }
            if (asciiLower(t) != asciiLower(w[i]))
                break;
        }
        if (i == n || (slow && textmatch::matchesAt(text, at, what, false)))
            return at;
    }
    return -1;
}

bool isBreak(QStringView text, int i)
{
    return text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
}

QStringView trimSpaces(QStringView s)
{
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && s[a] == u' ')
        ++a;
    while (b > a && s[b - 1] == u' ')
        --b;
    return s.mid(a, b - a);
}

} // namespace

ParseResult parse(QStringView text, const QString& typed, bool caseSensitive, bool extend)
{
    ParseResult result;
    const int L = int(text.size());
    if (L < typed.size()) {
        result.error = ParseError::TooLong;
        return result;
    }
    if (typed.isEmpty()) {
        result.error = ParseError::Empty;
        return result;
    }
    const bool anchored = typed.startsWith(u'^');
    const QStringView what = QStringView(typed).mid(anchored ? 1 : 0);
    const int n = int(what.size());

    std::optional<NextStop> next;
    if (extend)
        next.emplace(text);

    // 0-based from here: at is p − 1.
    for (int from = 0;;) {
        int at;
        if (n == 0)
            at = from < L ? from : -1;
        else
            at = findFrom(text, what, from, caseSensitive);
        if (at < 0)
            break;
        from = at + 1;
        if (anchored && at > 0 && text[at - 1] != u'\n')
            continue;
        int end = at + n;
        if (next) {
            const int stop = (*next)[at + n];
            // A CR ends the found text before it; "}" and ";" are kept.
            end = stop == L ? L : text[stop] == u'\r' ? stop : stop + 1;
        }
        result.rows.push_back({ at, end, at });
    }
    return result;
}

QString formatPosition(int offset)
{
    if (offset == 0)
        return QStringLiteral("000000000");
    return QStringLiteral("%1").arg(offset, 10, 10, QLatin1Char('0'));
}

GroupFix groupFix(QStringView text)
{
    GroupFix fix;
    const int L = int(text.size());
    if (L == 0)
        return fix;
    fix.addFinalBreak = text[L - 1] != u'\n';
    for (int i = 0; i < L; ++i) {
        if (!isBreak(text, i))
            continue;
        int s = i;
        while (s > 0 && text[s - 1] == u' ')
            --s;
        if (s < i)
            fix.spaceRuns.emplace_back(s, i - s);
        ++i;
    }
    // The break added at the end has its spaces before it too.
    if (fix.addFinalBreak) {
        int s = L;
        while (s > 0 && text[s - 1] == u' ')
            --s;
        if (s < L)
            fix.spaceRuns.emplace_back(s, L - s);
    }
    return fix;
}

std::vector<GroupRow> listGroups(QStringView text)
{
    std::vector<GroupRow> rows;
    const int L = int(text.size());
    int lineStart = 0;
    int open = 0; // the last "{" before the scan point, 0 when none yet
    int openLineStart = 0;
    // Group lines sharing a key line are common: its end is found once.
    int keyLine = -1;
    int keyEnd = 0;
    for (int c = 0; c < L; ++c) {
        const QChar ch = text[c];
        if (ch == u'{') {
            open = c;
            openLineStart = lineStart;
            continue;
        }
        if (!isBreak(text, c))
            continue;
        if (c > 0 && text[c - 1] == u'}') {
            if (keyLine != openLineStart) {
                keyLine = openLineStart;
                keyEnd = keyLine;
                while (keyEnd < L && !isBreak(text, keyEnd) && text[keyEnd] != u'}')
                    ++keyEnd;
                if (keyEnd < L && text[keyEnd] == u'}')
                    ++keyEnd;
            }
            const QStringView key = text.mid(keyLine, keyEnd - keyLine);
            const QStringView group = trimSpaces(text.mid(open, c - open));
            QString shown;
            if (group.startsWith(u"{@") || group.startsWith(u"{/") || group.startsWith(u"{$"))
                shown = QStringLiteral("*Undefined*");
            else
                shown = group.toString();
            if (!key.contains(u"/itema")) {
                if (shown.size() <= key.size() && key.contains(shown))
                    shown.prepend(QStringLiteral("! "));
                rows.push_back({ std::move(shown), keyLine, keyEnd, c });
            }
        }
        ++c;
        lineStart = c + 1;
    }
    return rows;
}

} // namespace zarn::finder
