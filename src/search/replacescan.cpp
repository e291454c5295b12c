/*
 * Finds the places where a search string matches and works out Replace All on plain text, before
 * anything is edited. The number of entries from replaceAllPlan goes into replaceAllResult, whose
 * size replaceAllRefusal judges; replaceAllCaret then turns the same plan into a caret offset. An
 * empty search string matches nowhere.
 */
#include "search/replacescan.h"

#include "document/filestore.h"
#include "document/textmatch.h"

#include <algorithm>

namespace zarn::search {

std::vector<Replacement> replaceAllPlan(
    QStringView text, QStringView what, QStringView with, bool caseInsensitive)
{
    std::vector<Replacement> plan;
    if (what.isEmpty())
        return plan;
    const QString replacement = with.toString();
    for (qsizetype at = nextWindow(text, what, 0, caseInsensitive); at >= 0;
         at = nextWindow(text, what, at + what.size(), caseInsensitive))
        plan.push_back({ int(at), int(what.size()), replacement });
    return plan;
}

// Replacing "a" by "xyz" at 0 and 4 gives a shift of 2 + 2, so the caret lands at 4 + 1 + 4 = 9.
int replaceAllCaret(const std::vector<Replacement>& plan)
{
    if (plan.empty())
        return -1;
    qsizetype shift = 0;
    for (const Replacement& r : plan)
        shift += r.text.size() - r.length;
    const Replacement& last = plan.back();
    // Every earlier replacement shifted it; its own growth is in `shift` too.
    return int(last.start + last.length + shift);
}

namespace {

// A break is CR LF, or a lone CR or LF typed into the boxes.
qint64 breaksIn(QStringView s)
{
    // The larger count, not the sum, so that a CR LF pair counts as one break.
    return std::max(s.count(u'\n'), s.count(u'\r'));
}

} // namespace

memorybudget::TextSize replaceAllResult(
    QStringView text, qsizetype matches, QStringView what, QStringView with)
{
    const qint64 n = matches;
    return { text.size() + n * (with.size() - what.size()),
        breaksIn(text) + 1 + n * (breaksIn(with) - breaksIn(what)) };
}

QString replaceAllRefusal(const memorybudget::TextSize& result, const memorybudget::Limits& limits)
{
    if (result.chars > filestore::kMaxFileSize)
        return QStringLiteral("not enough memory");
    return memorybudget::refusal(result, limits);
}

qsizetype nextWindow(QStringView text, QStringView what, qsizetype from, bool caseInsensitive)
{
    if (what.isEmpty())
        return -1;
    return textmatch::indexOf(text, what, std::max<qsizetype>(from, 0), !caseInsensitive);
}

qsizetype previousWindow(QStringView text, QStringView what, qsizetype from, bool caseInsensitive)
{
    if (what.isEmpty())
        return -1;
    // Capped at the last offset where `what` still fits; if the text is shorter than `what`, this
    // is negative and the loop never runs.
    for (qsizetype at = std::min(from, text.size() - what.size()); at >= 0; --at)
        if (textmatch::matchesAt(text, at, what, !caseInsensitive))
            return at;
    return -1;
}

} // namespace zarn::search
