#include "offsetmap.h"

#include <QTextDocument>
#include <algorithm>

namespace zarn {

namespace {

int startOffset(const QTextBlock& b)
{
    return b.position() + b.blockNumber();
}

int clampInBlock(const QTextBlock& b, int blockOffset, int offset, OffsetMap::Inside inside)
{
    const int len = b.length() - 1; // without the separator
    const int within = offset - blockOffset;
    if (within <= len)
        return b.position() + std::max(within, 0);
    // On the LF of the pair (or beyond the last block's end).
    if (inside == OffsetMap::Inside::After && b.next().isValid())
        return b.next().position();
    return b.position() + len;
}

} // namespace

int OffsetMap::length() const
{
    const QTextBlock last = m_doc->lastBlock();
    return startOffset(last) + last.length() - 1;
}

QTextBlock OffsetMap::blockForOffset(int offset) const
{
    const int maxPos = m_doc->characterCount() - 1;
    if (offset <= 0)
        return m_doc->firstBlock();
    // Offset o lies in block b at position o - b: iterate q = o - b(q) from a
    // guess spread by the document's share of breaks. Each step cuts the
    // error to the share of breaks it spans; a two-step cycle (a text of
    // nearly nothing but breaks) is halved instead.
    const int total = length();
    const int blocks = m_doc->blockCount();
    int q = std::clamp(offset - int(qint64(offset) * (blocks - 1) / std::max(total, 1)), 0, maxPos);
    int previous = -1;
    bool damped = false;
    QTextBlock b = m_doc->findBlock(q);
    int number = b.blockNumber();
    int start = b.position() + number;
    for (int round = 0; round < 64; ++round) {
        const int span = b.length() + 1; // its text and the two break characters
        if (offset >= start && offset < start + span)
            return b;
        // Near enough: step to the neighbour (keeping count of where it
        // starts) instead of a new look-up.
        constexpr int kWalk = 256;
        if (offset >= start + span && offset - start < kWalk) {
            const QTextBlock next = b.next();
            if (!next.isValid())
                return b;
            b = next;
            ++number;
            start += span;
            continue;
        }
        if (offset < start && start - offset < kWalk && number > 0) {
            b = b.previous();
            --number;
            start -= b.length() + 1;
            continue;
        }
        int next = std::clamp(offset - number, 0, maxPos);
        if (next == previous)
            damped = true;
        if (damped)
            next = q + (next - q) / 2;
        if (next == q)
            next += offset > start ? 1 : -1;
        previous = q;
        q = std::clamp(next, 0, maxPos);
        b = m_doc->findBlock(q);
        number = b.blockNumber();
        start = b.position() + number;
    }
    // Not reached on any text seen so far; a plain search over block numbers.
    int lo = 0;
    int hi = blocks - 1;
    while (lo < hi) { // largest b with startOffset(b) <= offset
        const int mid = lo + (hi - lo + 1) / 2;
        if (startOffset(m_doc->findBlockByNumber(mid)) <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    return m_doc->findBlockByNumber(lo);
}

int OffsetMap::toPosition(int offset, Inside inside) const
{
    const QTextBlock b = blockForOffset(offset);
    return clampInBlock(b, startOffset(b), offset, inside);
}

int OffsetMap::toOffset(int position) const
{
    const int maxPos = m_doc->characterCount() - 1;
    position = std::clamp(position, 0, maxPos);
    return position + m_doc->findBlock(position).blockNumber();
}

OffsetWalker::OffsetWalker(const QTextDocument* doc)
    : m_doc(doc)
    , m_map(doc)
    , m_block(doc->firstBlock())
{
}

int OffsetWalker::toPosition(int offset, OffsetMap::Inside inside)
{
    if (offset < m_blockOffset) {
        const int pos = m_map.toPosition(offset, OffsetMap::Inside::Before);
        m_block = m_doc->findBlock(pos);
        m_blockOffset = startOffset(m_block);
    }
    // Each block spans its text plus two break characters.
    while (m_block.next().isValid() && offset >= m_blockOffset + m_block.length() + 1) {
        m_blockOffset += m_block.length() + 1;
        m_block = m_block.next();
    }
    return clampInBlock(m_block, m_blockOffset, offset, inside);
}

} // namespace zarn
