#include "modbracermatcher.h"

#include <algorithm>
#include <bit>

namespace zarn::bracers {

namespace {

enum class Side { None, Opener, Closer };
enum class PairKind { Curly, Round };
enum class SearchEnd { Partner, Edge, Aborted };

struct Bracer {
    Side side = Side::None;
    PairKind pair = PairKind::Curly;
    char16_t opener = 0;
    char16_t closer = 0;
};

constexpr Bracer classify(char16_t c)
{
    switch (c) {
    case u'{':
        return { Side::Opener, PairKind::Curly, u'{', u'}' };
    case u'}':
        return { Side::Closer, PairKind::Curly, u'{', u'}' };
    case u'(':
        return { Side::Opener, PairKind::Round, u'(', u')' };
    case u')':
        return { Side::Closer, PairKind::Round, u'(', u')' };
    default:
        return {};
    }
}

constexpr bool isBracer(char16_t c)
{
    return classify(c).side != Side::None;
}

struct Search {
    SearchEnd end;
    qsizetype partner = -1;
};

// One partner search as the user sees it: forward from an opener counting its
// own opener up and closer down, backward from a closer the mirror image, each
// character in turn, until the depth returns to 0 or the text ends. The depth
// is as wide as the text, so no nesting can overflow it.
template <typename Examine>
Search searchPartner(const char16_t* s, qsizetype n, qsizetype at, const Bracer& b, Examine&& examine)
{
    const qsizetype step = b.side == Side::Opener ? 1 : -1;
    const char16_t own = s[at];
    const char16_t other = b.side == Side::Opener ? b.closer : b.opener;
    qsizetype depth = 1;
    qsizetype p = at + step;
    for (; p >= 0 && p < n && depth != 0; p += step) {
        if (!examine(p))
            return { SearchEnd::Aborted };
        if (s[p] == own)
            ++depth;
        else if (s[p] == other)
            --depth;
    }
    if (depth != 0)
        return { SearchEnd::Edge };
    return { SearchEnd::Partner, p - step };
}

constexpr bool examineNothing(qsizetype)
{
    return true;
}

void countBracer(const Bracer& b, CheckResult& result)
{
    if (b.pair == PairKind::Curly)
        ++result.curly;
    else
        ++result.round;
}

// One bit a character, set for each unmatched bracer: far smaller than a
// list when a script is bracers alone.
struct Marks {
    std::vector<quint64> words;
    qsizetype count = 0;

    void mark(qsizetype i)
    {
        words[size_t(i >> 6)] |= quint64(1) << (i & 63);
        ++count;
    }
};

// Marks the closers met while none of their openers is open. Also counts
// every bracer and leaves in `open` the openers still open at the end.
void scanForward(const char16_t* s, qsizetype n, CheckResult& result, qsizetype open[2], Marks& marks)
{
    for (qsizetype i = 0; i < n; ++i) {
        const Bracer b = classify(s[i]);
        if (b.side == Side::None)
            continue;
        countBracer(b, result);
        qsizetype& depth = open[int(b.pair)];
        if (b.side == Side::Opener)
            ++depth;
        else if (depth > 0)
            --depth;
        else
            marks.mark(i);
    }
}

// Marks the unmatched openers: the mirror of scanForward from the end, which
// may stop once `open` (the number of each pair left open) have been found.
void scanBackward(const char16_t* s, qsizetype n, qsizetype open[2], Marks& marks)
{
    qsizetype closed[2] = { 0, 0 };
    for (qsizetype i = n - 1; i >= 0 && (open[0] > 0 || open[1] > 0); --i) {
        const Bracer b = classify(s[i]);
        if (b.side == Side::None)
            continue;
        qsizetype& depth = closed[int(b.pair)];
        if (b.side == Side::Closer)
            ++depth;
        else if (depth > 0)
            --depth;
        else {
            marks.mark(i);
            --open[int(b.pair)];
        }
    }
}

Marks markUnmatched(QStringView selected, CheckResult& result)
{
    const char16_t* s = selected.utf16();
    const qsizetype n = selected.size();
    Marks marks;
    marks.words.resize(size_t((n + 63) / 64));
    qsizetype open[2] = { 0, 0 };
    scanForward(s, n, result, open, marks);
    scanBackward(s, n, open, marks);
    return marks;
}

// Whole empty words at a time: a script has few unmatched bracers.
template <typename Visit> bool visitMarks(const Marks& marks, Visit&& visit)
{
    qsizetype left = marks.count;
    for (size_t w = 0; left > 0 && w < marks.words.size(); ++w) {
        for (quint64 bits = marks.words[w]; bits != 0; bits &= bits - 1) {
            --left;
            if (!visit(int(w * 64 + size_t(std::countr_zero(bits)))))
                return false;
        }
    }
    return true;
}

} // namespace

MatchOutcome MatchBracer(QStringView text, int caret)
{
    using Kind = MatchOutcome::Kind;
    if (caret < 0 || caret >= text.size())
        return { Kind::Help, caret };
    const char16_t* s = text.utf16();
    const Bracer b = classify(s[caret]);
    if (b.side == Side::None)
        return { Kind::Help, caret };
    const Search found = searchPartner(s, text.size(), caret, b, examineNothing);
    if (found.end == SearchEnd::Partner)
        return { Kind::Found, int(found.partner) };
    return { Kind::NotFound, caret };
}

std::optional<int> FindNextBracer(QStringView text, int caret, int direction)
{
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    if (direction == 1) {
        for (qsizetype p = std::max<qsizetype>(caret + 1, 0); p < n; ++p) {
            if (isBracer(s[p]))
                return int(p);
        }
    } else if (direction == 0) {
        for (qsizetype p = std::min<qsizetype>(caret, n) - 1; p >= 0; --p) {
            if (isBracer(s[p]))
                return int(p);
        }
    }
    return std::nullopt;
}

// For one pair, ignoring the other, a bracer's own search finds a partner
// exactly when a stack match of that pair pairs it: an opener's forward search
// ends where the balance first falls back below it, a closer's the mirror. So
// one pass each way finds every unmatched bracer.
CheckResult checkBracers(QStringView selected)
{
    CheckResult result;
    const Marks marks = markUnmatched(selected, result);
    result.unmatched.reserve(size_t(marks.count));
    visitMarks(marks, [&result](int i0) {
        result.unmatched.push_back(i0);
        return true;
    });
    return result;
}

bool checkBracersEach(QStringView selected, const std::function<bool(int i0)>& unmatched, CheckResult* counts)
{
    *counts = {};
    const Marks marks = markUnmatched(selected, *counts);
    return visitMarks(marks, unmatched);
}

bool walkReports(const CheckResult& result, const std::function<bool(int i0)>& report)
{
    for (int i0 : result.unmatched) {
        if (report && !report(i0))
            return false;
    }
    return true;
}

bool checkBracersLiteral(QStringView selected, const std::function<bool(int l0)>& examine,
    const std::function<bool(int i0)>& report, CheckResult* counts)
{
    CheckResult local;
    CheckResult& result = counts ? *counts : local;
    result = {};
    const char16_t* s = selected.utf16();
    const qsizetype n = selected.size();
    const auto look = [&examine](qsizetype l) { return !examine || examine(int(l)); };
    for (qsizetype i = 0; i < n; ++i) {
        const Bracer b = classify(s[i]);
        if (b.side == Side::None)
            continue;
        countBracer(b, result);
        const SearchEnd end = searchPartner(s, n, i, b, look).end;
        if (end == SearchEnd::Aborted)
            return false;
        if (end == SearchEnd::Edge) {
            result.unmatched.push_back(int(i));
            if (report && !report(int(i)))
                return false;
        }
    }
    return true;
}

} // namespace zarn::bracers
