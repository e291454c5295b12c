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
    // Position o - b lies in block b: bracket b from both sides on the
    // document's block tree, then settle the last step exactly.
    int hi = m_doc->findBlock(std::min(offset, maxPos)).blockNumber();
    int lo = m_doc->findBlock(std::clamp(offset - hi, 0, maxPos)).blockNumber();
    for (int round = 0; round < 8 && hi - lo > 1; ++round) {
        const int nhi = m_doc->findBlock(std::clamp(offset - lo, 0, maxPos)).blockNumber();
        const int nlo = m_doc->findBlock(std::clamp(offset - hi, 0, maxPos)).blockNumber();
        if (nhi >= hi && nlo <= lo)
            break;
        hi = std::min(hi, nhi);
        lo = std::max(lo, nlo);
    }
    lo = std::max(0, lo - 1);
    hi = std::min(m_doc->blockCount() - 1, hi + 1);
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
