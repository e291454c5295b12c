/*
 * Hands undone edits back newest first and counts the memory they hold.
 */
#include "redostack.h"

namespace zarn {

std::optional<RedoStack::Step> RedoStack::pop()
{
    if (m_steps.empty())
        return std::nullopt;
    Step s = std::move(m_steps.back());
    m_steps.pop_back();
    return s;
}

size_t RedoStack::memoryBytes() const
{
    // Capacity rather than size, as slots emptied by pop() or clear() stay allocated.
    size_t bytes = m_steps.capacity() * sizeof(Step);
    for (const Step& s : m_steps)
        bytes += size_t(s.text.capacity()) * sizeof(QChar);
    return bytes;
}

} // namespace zarn
