/*
 * Keeps UTF-16 text in one vector with an unused gap, so an edit that fits the gap moves just the
 * characters between the old gap and the new position. replace() brings the gap to the edit, and
 * the const readers join the pieces on either side without moving it. revertEdits() works apart
 * from the buffer, on a QString.
 */
#include "gapbuffer.h"

#include "textedit.h"

#include <algorithm>
#include <cstring>

namespace zarn {

namespace {

// memcpy wants valid pointers even for no bytes, and an empty buffer or view
// may have none.
void copyChars(char16_t* to, const char16_t* from, int count)
{
    if (count > 0)
        std::memcpy(to, from, size_t(count) * sizeof(char16_t));
}

} // namespace

void revertEdits(QString& text, const EditList& edits)
{
    // Last edit first, so each position is applied to the text as that edit left it.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it)
        text.replace(it->position, it->added, it->removed);
}

void GapBuffer::assign(QStringView text)
{
    m_data.assign(reinterpret_cast<const char16_t*>(text.data()),
        reinterpret_cast<const char16_t*>(text.data()) + text.size());
    m_gapStart = m_gapEnd = int(m_data.size());
}

void GapBuffer::moveGap(int position)
{
    gap::move(m_data, m_gapStart, m_gapEnd, position);
}

void GapBuffer::ensureGap(int needed)
{
    gap::ensure(m_data, m_gapStart, m_gapEnd, needed);
}

void GapBuffer::replace(int position, int removed, QStringView added)
{
    position = std::clamp(position, 0, size());
    removed = std::clamp(removed, 0, size() - position);
    moveGap(position);
    // Removed characters are swallowed by the gap, not erased; doing this before ensureGap() lets
    // the new text reuse their room.
    m_gapEnd += removed;
    ensureGap(int(added.size()));
    copyChars(m_data.data() + m_gapStart, added.utf16(), int(added.size()));
    m_gapStart += int(added.size());
}

QString GapBuffer::mid(int position, int length) const
{
    position = std::clamp(position, 0, size());
    length = std::clamp(length, 0, size() - position);
    QString out(length, Qt::Uninitialized);
    auto* o = reinterpret_cast<char16_t*>(out.data());
    const char16_t* d = m_data.data();
    const int before = std::clamp(m_gapStart - position, 0, length);
    copyChars(o, d + position, before);
    // With the gap at [5, 9), mid(3, 6) takes 2 characters from index 3, then 4 from max(3, 5) + 4
    // = 9.
    const int from = std::max(position, m_gapStart) + gapLength();
    copyChars(o + before, d + from, length - before);
    return out;
}

void GapBuffer::appendTo(QString& out, int position, int length) const
{
    position = std::clamp(position, 0, size());
    length = std::clamp(length, 0, size() - position);
    const int before = std::clamp(m_gapStart - position, 0, length);
    out.append(QStringView(m_data.data() + position, before));
    const int from = std::max(position, m_gapStart) + gapLength();
    out.append(QStringView(m_data.data() + from, length - before));
}

} // namespace zarn
