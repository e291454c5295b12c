#include "bracers/problems.h"

#include "bracers/bracerplaces.h"
#include "bracers/modbracermatcher.h"

#include <algorithm>

namespace zarn::bracers {

std::vector<int> Problems::unmatchedOffsets(QStringView text)
{
    // The note lines' bracers are blanked in a copy, as the command line
    // does, so both count and report the same.
    QString blanked = text.toString();
    blankNoteBracers(blanked);
    std::vector<int> found;
    CheckResult counts;
    checkBracersEach(
        blanked,
        [&found](int i0) {
            found.push_back(i0);
            return true;
        },
        &counts);
    return found;
}

void Problems::followEdit(int position, int removed, int added)
{
    const int end = position + removed;
    std::erase_if(m_list, [&](const Problem& p) { return p.position >= position && p.position < end; });
    for (Problem& p : m_list)
        if (p.position >= end)
            p.position += added - removed;
}

int Problems::next(int caret, bool forward) const
{
    if (m_list.empty())
        return -1;
    if (forward) {
        const auto it = std::upper_bound(
            m_list.begin(), m_list.end(), caret, [](int c, const Problem& p) { return c < p.position; });
        return it == m_list.end() ? 0 : int(it - m_list.begin());
    }
    const auto it = std::lower_bound(
        m_list.begin(), m_list.end(), caret, [](const Problem& p, int c) { return p.position < c; });
    return it == m_list.begin() ? int(m_list.size()) - 1 : int(it - m_list.begin()) - 1;
}

QString Problems::countText() const
{
    if (m_list.empty())
        return QString();
    return m_list.size() == 1 ? QStringLiteral("1 problem")
                              : QStringLiteral("%1 problems").arg(m_list.size());
}

QString problemText(int line, int column, QChar bracer)
{
    return QStringLiteral("%1:%2: unmatched '%3'").arg(line).arg(column).arg(bracer);
}

} // namespace zarn::bracers
