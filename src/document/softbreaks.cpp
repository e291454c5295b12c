/*
 * Keeps a sorted list of soft break positions as the view counts them and converts between view
 * and raw positions by counting the breaks before a point. All lookups are binary searches, so
 * each change must leave the list sorted and shift the entries behind it. The cutting functions
 * work apart from that list: they return raw positions, and cut i becomes view position cut + i
 * once the i breaks before it are counted.
 */
#include "softbreaks.h"

#include <algorithm>
#include <iterator>

namespace zarn {

namespace {

// A cut looks this far back from its limit for a space to follow.
constexpr int kLookBack = 256;

} // namespace

int SoftBreaks::before(int view) const
{
    return int(std::lower_bound(m_at.begin(), m_at.end(), view) - m_at.begin());
}

bool SoftBreaks::isSoft(int view) const
{
    return std::binary_search(m_at.begin(), m_at.end(), view);
}

// With breaks at view 10 and 21, the raw keys are 10 and 20. Raw 10 gives view 10 when `after` is
// false and 11 when it is true.
int SoftBreaks::toView(int raw, bool after) const
{
    // Break i sits before raw position m_at[i] - i, which never decreases:
    // count those before `raw` (or at it, for the block below).
    int lo = 0;
    int hi = count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const int at = m_at[size_t(mid)] - mid;
        if (at < raw || (after && at == raw))
            lo = mid + 1;
        else
            hi = mid;
    }
    return raw + lo;
}

// With breaks at 10 and 21, edited(5, 10, 3) drops the 10, moves 21 to 14 and returns 1.
int SoftBreaks::edited(int position, int removed, int added)
{
    const auto first = std::lower_bound(m_at.begin(), m_at.end(), position);
    const auto last = std::lower_bound(first, m_at.end(), position + removed);
    const int gone = int(last - first);
    const auto rest = m_at.erase(first, last);
    if (added != removed)
        for (auto it = rest; it != m_at.end(); ++it)
            *it += added - removed;
    return gone;
}

std::vector<int> SoftBreaks::within(int position, int length) const
{
    const auto first = std::lower_bound(m_at.begin(), m_at.end(), position);
    const auto last = std::lower_bound(first, m_at.end(), position + length);
    return { first, last };
}

void SoftBreaks::inserted(int view)
{
    auto it = std::lower_bound(m_at.begin(), m_at.end(), view);
    // Shifting comes before the insert, so the new entry itself stays at `view` and one already
    // there moves behind it.
    for (auto later = it; later != m_at.end(); ++later)
        ++*later;
    m_at.insert(it, view);
}

void SoftBreaks::removed(int view)
{
    auto it = std::lower_bound(m_at.begin(), m_at.end(), view);
    if (it != m_at.end() && *it == view)
        it = m_at.erase(it);
    // Later breaks move back even when `view` held no soft break.
    for (; it != m_at.end(); ++it)
        --*it;
}

void SoftBreaks::reinstate(const std::vector<int>& viewPositions)
{
    if (viewPositions.empty())
        return;
    std::vector<int> merged;
    merged.reserve(m_at.size() + viewPositions.size());
    std::merge(
        m_at.begin(), m_at.end(), viewPositions.begin(), viewPositions.end(), std::back_inserter(merged));
    m_at = std::move(merged);
}

void SoftBreaks::cutLine(QStringView raw, int from, int to, std::vector<int>& cuts)
{
    // The loop condition puts `limit` below `to`, so raw[cut] is inside the line.
    while (to - from > kPiece) {
        const int limit = from + kPiece;
        int cut = limit;
        for (int p = limit; p > limit - kLookBack; --p)
            if (raw[p - 1] == u' ') {
                cut = p;
                break;
            }
        if (cut == limit && raw[cut - 1].isHighSurrogate() && raw[cut].isLowSurrogate())
            --cut;
        cuts.push_back(cut);
        from = cut;
    }
}

std::vector<int> SoftBreaks::cutsFor(QStringView raw)
{
    std::vector<int> cuts;
    const int size = int(raw.size());
    // An empty text or last line still gets one pass, which cuts nothing.
    for (int start = 0; start <= size;) {
        qsizetype end = raw.indexOf(QChar::ParagraphSeparator, start);
        if (end < 0)
            end = size;
        if (end - start > kLongest)
            cutLine(raw, start, int(end), cuts);
        start = int(end) + 1;
    }
    return cuts;
}

} // namespace zarn
