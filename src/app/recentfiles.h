#pragma once

#include <QString>
#include <array>

namespace zarn {

// The five recent-file captions, entry 0 the newest; an empty caption is a
// hidden entry. Paths compare whole and exactly, letter case included.
class RecentFiles {
public:
    static constexpr int kCount = 5;

    // Puts `path` on top; a listed path moves up, a new one pushes the
    // oldest out.
    void push(const QString& path);
    const QString& at(int index) const { return m_entries[size_t(index)]; }
    const std::array<QString, kCount>& entries() const { return m_entries; }

private:
    std::array<QString, kCount> m_entries;
};

} // namespace zarn
