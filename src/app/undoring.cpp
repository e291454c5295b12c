#include "undoring.h"

#include <utility>

namespace zarn {

void UndoRing::record(const EditList& change)
{
    Slot newer;
    newer.absolute = false;
    Slot second = std::move(m_slots[0]);
    if (!second.absolute) {
        // Old entry 1 = now, with this change and then the edits made since
        // it was recorded reverted.
        second.toNewer = std::move(m_sinceEntry1);
        second.toNewer.insert(second.toNewer.end(), change.begin(), change.end());
    }
    for (int k = kEntries - 1; k >= 2; --k)
        m_slots[size_t(k)] = std::move(m_slots[size_t(k - 1)]);
    m_slots[1] = std::move(second);
    m_slots[0] = std::move(newer);
    m_sinceEntry1.clear();
}

void UndoRing::track(const EditList& change)
{
    if (!m_slots[0].absolute)
        m_sinceEntry1.insert(m_sinceEntry1.end(), change.begin(), change.end());
}

QString UndoRing::entry(int k, const QString& currentRaw) const
{
    if (k < 1 || k > kEntries)
        return {};
    QString t;
    if (m_slots[0].absolute) {
        t = m_slots[0].text;
    } else {
        t = currentRaw;
        revertEdits(t, m_sinceEntry1);
    }
    for (int i = 1; i < k; ++i) {
        const Slot& s = m_slots[size_t(i)];
        if (s.absolute)
            t = s.text;
        else
            revertEdits(t, s.toNewer);
    }
    return t;
}

void UndoRing::clear()
{
    m_slots = {};
    m_sinceEntry1.clear();
}

} // namespace zarn
