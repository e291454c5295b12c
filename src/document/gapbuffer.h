#pragma once

#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstring>
#include <vector>

namespace zarn {

// The gap moves shared by the gap buffers of text and of colours: `data`
// holds the elements with the gap [gapStart, gapEnd) among them.
namespace gap {

// Moves the gap to `position` (in elements outside the gap), copying only
// what lies between.
template <typename T> void move(std::vector<T>& data, int& gapStart, int& gapEnd, int position)
{
    T* d = data.data();
    if (position < gapStart) {
        const int n = gapStart - position;
        std::memmove(d + gapEnd - n, d + position, size_t(n) * sizeof(T));
        gapStart -= n;
        gapEnd -= n;
    } else if (position > gapStart) {
        const int n = position - gapStart;
        std::memmove(d + gapStart, d + gapEnd, size_t(n) * sizeof(T));
        gapStart += n;
        gapEnd += n;
    }
}

// Widens the gap to at least `needed`, by an eighth of the content at
// least. Allocated to the exact size: resize() could double the capacity.
template <typename T> void ensure(std::vector<T>& data, int& gapStart, int& gapEnd, int needed)
{
    const int gapLength = gapEnd - gapStart;
    if (gapLength >= needed)
        return;
    const int content = int(data.size()) - gapLength;
    const int grow = std::max(needed - gapLength, std::max(4096, content / 8));
    std::vector<T> wider(data.size() + size_t(grow));
    const size_t tail = data.size() - size_t(gapEnd);
    std::copy_n(data.data(), gapStart, wider.data());
    std::copy_n(data.data() + gapEnd, tail, wider.data() + gapEnd + grow);
    data.swap(wider);
    gapEnd += grow;
}

} // namespace gap

// A copy of a text kept up to date edit by edit; edits near the previous one
// cost only the distance between them, not the length of the text.
class GapBuffer {
public:
    void assign(QStringView text);
    int size() const { return int(m_data.size() - gapLength()); }
    void replace(int position, int removed, QStringView added);
    QString mid(int position, int length) const;
    // Appends [position, position + length), clamped, to `out`.
    void appendTo(QString& out, int position, int length) const;
    QChar at(int position) const
    {
        return QChar(
            position < m_gapStart ? m_data[size_t(position)] : m_data[size_t(position + gapLength())]);
    }
    // The whole text in one piece: moves the gap to the end (no allocation).
    QStringView contiguous()
    {
        moveGap(size());
        return front();
    }
    QString toString() const { return mid(0, size()); }
    // The text in two pieces, before and after the gap.
    QStringView front() const { return QStringView(m_data.data(), m_gapStart); }
    QStringView back() const
    {
        return QStringView(m_data.data() + m_gapEnd, qsizetype(m_data.size()) - m_gapEnd);
    }

private:
    int gapLength() const { return m_gapEnd - m_gapStart; }
    void moveGap(int position);
    void ensureGap(int needed);

    std::vector<char16_t> m_data;
    int m_gapStart = 0;
    int m_gapEnd = 0;
};

} // namespace zarn
