#pragma once

#include <QChar>
#include <QStringView>
#include <algorithm>

// The one case rule of Find, Replace and the finder: two texts match
// ignoring case when each code point's QChar::toLower is equal. Full lower
// casing or case folding can change a text's length, or match final sigma
// with sigma.
namespace zarn::textmatch {

// The code point at `i` and how many UTF-16 units it takes.
inline char32_t codePointAt(QStringView s, qsizetype i, int* units)
{
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, s[i + 1]);
    }
    *units = 1;
    return c.unicode();
}

// Whether `what` stands at `at` in `text`.
inline bool matchesAt(QStringView text, qsizetype at, QStringView what, bool matchCase)
{
    if (at < 0 || at + what.size() > text.size())
        return false;
    if (matchCase)
        return text.mid(at, what.size()) == what;
    for (qsizetype i = 0; i < what.size();) {
        int a = 1;
        int b = 1;
        const char32_t x = codePointAt(text, at + i, &a);
        const char32_t y = codePointAt(what, i, &b);
        if (a != b || (x != y && QChar::toLower(x) != QChar::toLower(y)))
            return false;
        i += a;
    }
    return true;
}

// Scripts are mostly ASCII: an ASCII character that does not lower to
// `first`, the lowered first code point of the search, starts no match.
inline bool ruledOut(char16_t c, char32_t first)
{
    return c < 0x80 && char32_t(c >= u'A' && c <= u'Z' ? c + 32 : c) != first;
}

// The first match of `what` at or after `from`, or -1.
inline qsizetype indexOf(QStringView text, QStringView what, qsizetype from, bool matchCase)
{
    if (what.isEmpty())
        return -1;
    if (matchCase)
        return text.indexOf(what, from);
    int units = 1;
    const char32_t first = QChar::toLower(codePointAt(what, 0, &units));
    const char16_t* d = text.utf16();
    for (qsizetype at = std::max<qsizetype>(from, 0); at + what.size() <= text.size(); ++at) {
        if (!ruledOut(d[at], first) && matchesAt(text, at, what, false))
            return at;
    }
    return -1;
}

// The last match of `what` starting at or before `from`, or -1.
inline qsizetype lastIndexOf(QStringView text, QStringView what, qsizetype from, bool matchCase)
{
    if (what.isEmpty() || from < 0)
        return -1;
    if (matchCase)
        return text.lastIndexOf(what, std::min(from, text.size() - what.size()));
    int units = 1;
    const char32_t first = QChar::toLower(codePointAt(what, 0, &units));
    const char16_t* d = text.utf16();
    for (qsizetype at = std::min(from, text.size() - what.size()); at >= 0; --at) {
        if (!ruledOut(d[at], first) && matchesAt(text, at, what, false))
            return at;
    }
    return -1;
}

// Word characters for Whole Word: a match must not touch one on either side.
inline bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

inline bool standsAlone(QStringView text, qsizetype at, qsizetype length)
{
    return !(at > 0 && isWordChar(text[at - 1]))
        && !(at + length < text.size() && isWordChar(text[at + length]));
}

} // namespace zarn::textmatch
