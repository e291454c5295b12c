#include "partnerscan.h"

#include <algorithm>

namespace zarn::bracers {

namespace {

constexpr bool isOpener(char16_t c)
{
    return c == u'{' || c == u'(';
}

constexpr char16_t partnerOf(char16_t c)
{
    switch (c) {
    case u'{':
        return u'}';
    case u'}':
        return u'{';
    case u'(':
        return u')';
    case u')':
        return u'(';
    default:
        return 0;
    }
}

// The text as two pieces back to back: global index i lies in the front
// piece when i < front.size(), else at i - front.size() in the back one.
struct Pieces {
    QStringView front;
    QStringView back;
    qsizetype size() const { return front.size() + back.size(); }
    char16_t at(qsizetype i) const
    {
        return i < front.size() ? front[i].unicode() : back[i - front.size()].unicode();
    }
};

// The matcher's count over the global indices [from, to) of one piece whose
// first character is global index `base`, forward or backward; the index of
// the partner, or -1 with `depth` carried on to the next piece.
qsizetype countForward(QStringView piece, qsizetype base, qsizetype from, qsizetype to, char16_t own,
    char16_t other, qsizetype& depth)
{
    const char16_t* s = piece.utf16();
    for (qsizetype p = from - base; p < to - base; ++p) {
        if (s[p] == own)
            ++depth;
        else if (s[p] == other && --depth == 0)
            return base + p;
    }
    return -1;
}

qsizetype countBackward(QStringView piece, qsizetype base, qsizetype from, qsizetype to, char16_t own,
    char16_t other, qsizetype& depth)
{
    const char16_t* s = piece.utf16();
    for (qsizetype p = to - 1 - base; p >= from - base; --p) {
        if (s[p] == own)
            ++depth;
        else if (s[p] == other && --depth == 0)
            return base + p;
    }
    return -1;
}

// No partner: the bracer is unmatched only when the scan saw the whole text
// on its side; a scan cut short by the limit shows nothing.
PartnerScan endOfScan(bool reachedEdge, qsizetype at)
{
    if (reachedEdge)
        return { PartnerScan::Kind::Unmatched, int(at) };
    return {};
}

// Only the bracer's own pair is counted, and the depth is as wide as the
// text, so no nesting can overflow it.
PartnerScan scanFrom(const Pieces& text, qsizetype at, qsizetype limit)
{
    const qsizetype n = text.size();
    const qsizetype split = text.front.size();
    const char16_t own = text.at(at);
    const char16_t other = partnerOf(own);
    qsizetype depth = 1;
    qsizetype found = -1;
    if (isOpener(own)) {
        const qsizetype end = std::min(n, at + 1 + limit);
        found = countForward(text.front, 0, at + 1, std::min(end, split), own, other, depth);
        if (found < 0)
            found = countForward(text.back, split, std::max(at + 1, split), end, own, other, depth);
        if (found < 0)
            return endOfScan(end == n, at);
    } else {
        const qsizetype begin = std::max<qsizetype>(0, at - limit);
        found = countBackward(text.back, split, std::max(begin, split), at, own, other, depth);
        if (found < 0)
            found = countBackward(text.front, 0, begin, std::min(at, split), own, other, depth);
        if (found < 0)
            return endOfScan(begin == 0, at);
    }
    return { PartnerScan::Kind::Pair, int(at), int(found) };
}

} // namespace

PartnerScan scanPartner(QStringView front, QStringView back, int caret, int limit)
{
    const Pieces text { front, back };
    const qsizetype n = text.size();
    if (caret < 0 || caret > n)
        return {};
    qsizetype at = -1;
    if (caret < n && isBracer(text.at(caret)))
        at = caret;
    else if (caret > 0 && isBracer(text.at(caret - 1)))
        at = caret - 1;
    if (at < 0)
        return {};
    return scanFrom(text, at, std::max(limit, 0));
}

PartnerScan scanPartner(QStringView text, int caret, int limit)
{
    return scanPartner(text, QStringView(), caret, limit);
}

} // namespace zarn::bracers
