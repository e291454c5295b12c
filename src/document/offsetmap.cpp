#include "offsetmap.h"

#include <QTextDocument>
#include <algorithm>
#include <bit>

namespace zarn {

namespace {

using Spot = OffsetMap::Spot;

// Offsets this close to a known block are reached by stepping from it, a
// few blocks at most.
constexpr int kNear = 256;
constexpr int kSteps = 8;
// Interpolation probes in a row that may fail to halve the bracket before
// a bisection; the first one often lands a few blocks short.
constexpr int kMisses = 3;

// Stand-ins for the blocks before the first and after the last, as search
// bounds: they hold no offset and are never stepped from.
Spot beforeFirst()
{
    return { QTextBlock(), -1, 0, 0 };
}

Spot afterLast(int blocks, int characters, int soft)
{
    return { QTextBlock(), blocks, characters, 0, soft };
}

int bitWidth(int n)
{
    return int(std::bit_width(unsigned(n)));
}

// Where the offset's position would be if the blocks strictly between lo
// and hi shared their offsets evenly: offset o of block b is position o - b.
int interpolated(int offset, const Spot& lo, const Spot& hi)
{
    const int first = lo.number + 1;
    const int count = hi.number - first;
    const qint64 span = hi.start() - lo.end();
    const int guess = first + int(qint64(offset - lo.end()) * count / span);
    const int number = std::clamp(guess, first, hi.number - 1);
    return std::clamp(offset - number, lo.position + lo.length, hi.position - 1);
}

int positionInSpot(const Spot& s, int offset, OffsetMap::Inside inside, int blocks)
{
    const int len = s.length - 1; // without the separator
    const int within = offset - s.start();
    if (within <= len)
        return s.position + std::max(within, 0);
    // On the LF of the pair (or beyond the last block's end).
    if (inside == OffsetMap::Inside::After && s.number + 1 < blocks)
        return s.position + s.length;
    return s.position + len;
}

} // namespace

Spot OffsetMap::spotOf(const QTextBlock& b, int number) const
{
    const int position = b.position();
    const int length = b.length();
    return { b, number, position, length, m_soft->before(position), m_soft->isSoft(position + length - 1) };
}

Spot OffsetMap::next(const Spot& s) const
{
    const QTextBlock b = s.block.next();
    const int position = s.position + s.length;
    const int length = b.length();
    return { b, s.number + 1, position, length, s.soft + (s.softEnd ? 1 : 0),
        m_soft->isSoft(position + length - 1) };
}

Spot OffsetMap::previous(const Spot& s) const
{
    const QTextBlock b = s.block.previous();
    const int length = b.length();
    const bool softEnd = m_soft->isSoft(s.position - 1);
    return { b, s.number - 1, s.position - length, length, s.soft - (softEnd ? 1 : 0), softEnd };
}

// Steps s toward an offset (not negative) while it is near; true once s
// holds it. The last block holds everything past the end.
bool OffsetMap::stepToOffset(Spot& s, int offset, int blocks) const
{
    if (s.number < 0 || s.number >= blocks)
        return false;
    for (int k = 0;; ++k) {
        if (offset < s.start()) {
            if (k == kSteps || s.start() - offset > kNear)
                return false;
            s = previous(s);
        } else if (offset >= s.end() && s.number + 1 < blocks) {
            if (k == kSteps || offset - s.end() >= kNear)
                return false;
            s = next(s);
        } else {
            return true;
        }
    }
}

// The same for a view position (not negative).
bool OffsetMap::stepToPosition(Spot& s, int position, int blocks) const
{
    for (int k = 0;; ++k) {
        if (position < s.position) {
            if (k == kSteps || s.position - position > kNear)
                return false;
            s = previous(s);
        } else if (position >= s.position + s.length && s.number + 1 < blocks) {
            if (k == kSteps || position - s.position - s.length >= kNear)
                return false;
            s = next(s);
        } else {
            return true;
        }
    }
}

void OffsetMap::setDocument(const QTextDocument* doc)
{
    m_doc = doc;
    invalidate();
}

int OffsetMap::startOffset(const QTextBlock& block) const
{
    return block.position() + block.blockNumber() - 2 * m_soft->before(block.position());
}

// Both are plain fields of the document; what was kept under another
// stamp is dropped.
OffsetMap::Stamp OffsetMap::refresh() const
{
    const Stamp now { m_doc->revision(), m_doc->blockCount() };
    if (now != m_stamp) {
        m_stamp = now;
        forget();
    }
    return now;
}

// characterCount() walks down the fragment tree: kept with the stamp.
int OffsetMap::characters() const
{
    if (m_characters < 0)
        m_characters = m_doc->characterCount();
    return m_characters;
}

int OffsetMap::length() const
{
    // Each break but the last block's separator counts twice.
    const int blocks = refresh().blocks;
    return characters() + blocks - 2 - 2 * m_soft->count();
}

Spot OffsetMap::probeAt(int position) const
{
    ++m_probes;
    const QTextBlock b = m_doc->findBlock(position);
    return spotOf(b, b.blockNumber());
}

Spot OffsetMap::probeNumber(int number) const
{
    ++m_probes;
    return spotOf(m_doc->findBlockByNumber(number), number);
}

// Narrows the blocks between lo and hi (lo.start() <= offset < hi.end())
// by interpolation, bisecting when interpolation fails to halve them.
// Bisection from n blocks needs at most bit_width(n) probes; interpolation
// is tried only while that many could still follow within the budget, so
// a search never takes more than 2 * bit_width(blocks) probes.
Spot OffsetMap::search(int offset, Spot lo, Spot hi, int blocks) const
{
    const int budget = 2 * bitWidth(hi.number - lo.number - 1);
    int probes = 0;
    int misses = 0;
    for (;;) {
        if (stepToOffset(lo, offset, blocks))
            return lo;
        if (stepToOffset(hi, offset, blocks))
            return hi;
        const int between = hi.number - lo.number - 1;
        const bool interpolate = misses < kMisses && probes + 1 + bitWidth(between - 1) <= budget;
        const Spot s = interpolate ? probeAt(interpolated(offset, lo, hi))
                                   : probeNumber(lo.number + (hi.number - lo.number) / 2);
        ++probes;
        if (offset < s.start())
            hi = s;
        else if (offset >= s.end())
            lo = s;
        else
            return s;
        const bool halved = 2 * (hi.number - lo.number - 1) <= between;
        misses = interpolate ? (halved ? 0 : misses + 1) : kMisses - 1;
    }
}

void OffsetMap::remember(const Spot& s) const
{
    if (m_hasLast) {
        m_previous = m_last;
        m_hasPrevious = true;
    }
    m_last = s;
    m_hasLast = true;
}

Spot OffsetMap::spotForOffset(int offset) const
{
    m_probes = 0;
    const int blocks = refresh().blocks;
    offset = std::max(offset, 0);
    Spot found = m_last;
    if (m_hasLast && stepToOffset(found, offset, blocks)) {
        m_last = found;
        return found;
    }
    // Reads in one place and edits in another each keep their block.
    Spot other = m_previous;
    if (m_hasPrevious && stepToOffset(other, offset, blocks)) {
        m_previous = m_last;
        m_last = other;
        return other;
    }
    const int characters = this->characters();
    const int soft = m_soft->count();
    offset = std::min(offset, characters + blocks - 1 - 2 * soft); // within the last block's span
    const bool before = m_hasLast && offset < found.start();
    const Spot lo = m_hasLast && !before ? found : beforeFirst();
    const Spot hi = before ? found : afterLast(blocks, characters, soft);
    found = search(offset, lo, hi, blocks);
    remember(found);
    return found;
}

void OffsetMap::noteEdit(int position, int removed, int added, int removedBreaks, int addedBreaks)
{
    if (!m_doc)
        return;
    // A kept block's soft breaks would have to be counted again.
    if (!m_soft->empty()) {
        forget();
        return;
    }
    const Stamp was = m_stamp;
    const Stamp now { m_doc->revision(), m_doc->blockCount() };
    // What was kept is trusted only if this edit alone lies between.
    const bool one = (now.revision == was.revision || now.revision == was.revision + 1)
        && now.blocks == was.blocks + addedBreaks - removedBreaks;
    const Spot kept[] = { m_last, m_previous };
    const bool had[] = { m_hasLast && one, m_hasPrevious && one };
    const int characters = one ? m_characters : -1;
    forget();
    if (characters >= 0) {
        m_stamp = now;
        m_characters = characters + added - removed;
    }
    // Only the block's own text and separator move it or change it: an edit
    // that ends before it shifts it, one that starts after it leaves it.
    auto follow = [&](Spot s, bool has, Spot& into, bool& keeps) {
        if (!has)
            return;
        if (position + removed < s.position) {
            s.position += added - removed;
            s.number += addedBreaks - removedBreaks;
        } else if (position < s.position + s.length) {
            return;
        }
        m_stamp = now;
        into = s;
        keeps = true;
    };
    follow(kept[0], had[0], m_last, m_hasLast);
    follow(kept[1], had[1], m_previous, m_hasPrevious);
    if (!m_hasLast && m_hasPrevious) {
        m_last = m_previous;
        m_hasLast = true;
        m_hasPrevious = false;
    }
}

QTextBlock OffsetMap::blockForOffset(int offset) const
{
    return spotForOffset(offset).block;
}

int OffsetMap::toViewPosition(int offset, Inside inside) const
{
    const Spot s = spotForOffset(offset);
    return positionInSpot(s, offset, inside, m_stamp.blocks);
}

int OffsetMap::toPosition(int offset, Inside inside) const
{
    const Spot s = spotForOffset(offset);
    return positionInSpot(s, offset, inside, m_stamp.blocks) - s.soft;
}

Spot OffsetMap::spotForView(int position) const
{
    m_probes = 0;
    const int blocks = refresh().blocks;
    position = std::max(position, 0);
    Spot s = m_last;
    if (m_hasLast && stepToPosition(s, position, blocks)) {
        m_last = s;
    } else if (s = m_previous; m_hasPrevious && stepToPosition(s, position, blocks)) {
        m_previous = m_last;
        m_last = s;
    } else {
        s = probeAt(std::min(position, characters() - 1));
        remember(s);
    }
    return s;
}

int OffsetMap::viewToOffset(int position) const
{
    const Spot s = spotForView(position);
    // Past the end is the last block's separator.
    return std::min(std::max(position, 0), s.position + s.length - 1) - s.position + s.start();
}

int OffsetMap::toOffset(int position) const
{
    return viewToOffset(m_soft->toView(std::max(position, 0), false));
}

OffsetWalker::OffsetWalker(QStringView raw)
    : m_raw(raw)
    , m_size(int(raw.size()))
{
    toFirstLine();
}

int OffsetWalker::endOf(int lineStart) const
{
    const qsizetype at = m_raw.indexOf(QChar::ParagraphSeparator, lineStart);
    return at < 0 ? m_size : int(at);
}

void OffsetWalker::toFirstLine()
{
    m_lineStart = 0;
    m_lineOffset = 0;
    m_lineEnd = endOf(0);
}

int OffsetWalker::toPosition(int offset, OffsetMap::Inside inside)
{
    if (offset <= 0)
        return 0;
    // Far back: the start is nearer than walking back line by line.
    if (offset < m_lineOffset && offset < m_lineOffset - offset)
        toFirstLine();
    while (offset < m_lineOffset) {
        m_lineEnd = m_lineStart - 1;
        m_lineStart
            = m_lineEnd > 0 ? int(m_raw.lastIndexOf(QChar::ParagraphSeparator, m_lineEnd - 1)) + 1 : 0;
        m_lineOffset -= m_lineEnd - m_lineStart + 2;
    }
    for (;;) {
        const int breakOffset = m_lineOffset + (m_lineEnd - m_lineStart); // its CR
        if (offset <= breakOffset || m_lineEnd >= m_size)
            return std::min(m_lineStart + (offset - m_lineOffset), m_size);
        if (offset == breakOffset + 1) // its LF
            return inside == OffsetMap::Inside::Before ? m_lineEnd : m_lineEnd + 1;
        m_lineStart = m_lineEnd + 1;
        m_lineOffset = breakOffset + 2;
        m_lineEnd = endOf(m_lineStart);
    }
}

} // namespace zarn
