#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace zarn {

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
