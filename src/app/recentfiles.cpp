/*
 * Keeps the recent paths in order by shifting them within a fixed array.
 */
#include "recentfiles.h"

namespace zarn {

void RecentFiles::push(const QString& path)
{
    if (m_entries[0] == path)
        return;
    // With A B C D E, pushing C closes its gap to A B D E E, and the shift below then makes room
    // for C A B D E.
    for (int i = 1; i < kCount; ++i) {
        if (m_entries[size_t(i)] == path) {
            for (int k = i; k < kCount - 1; ++k)
                m_entries[size_t(k)] = m_entries[size_t(k + 1)];
            break;
        }
    }
    for (int k = kCount - 1; k >= 1; --k)
        m_entries[size_t(k)] = m_entries[size_t(k - 1)];
    m_entries[0] = path;
}

} // namespace zarn
