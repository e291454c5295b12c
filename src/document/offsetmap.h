#pragma once

#include "document/softbreaks.h"

#include <QStringView>
#include <QTextBlock>

class QTextDocument;

namespace zarn {

// Converts between offsets that count every paragraph break as two
// characters (CR LF) and the document's positions, which count one.
// Offset o of block b is position o - b: finding b is a few block look-ups
// on the document's own tree, never a walk over the text. A soft break (a
// separator of the document's that the text does not hold) counts none:
// with s of them before block b, offset o is view position o - b + 2s.
//
// The last two blocks found are kept, so reads near either step to a
// neighbour instead of searching. The owner calls invalidate() on every
// contents change. The document's revision (which grows with every edit
// block, undo or not) and block count are checked as well: only an edit
// inside an open edit block that keeps the block count goes unnoticed.
class OffsetMap {
public:
    // Where an offset that falls on the LF of a CR LF pair goes.
    enum class Inside { Before, After };

    explicit OffsetMap(const QTextDocument* doc = nullptr, const SoftBreaks* soft = nullptr)
        : m_doc(doc)
        , m_soft(soft ? soft : &m_none)
    {
    }
    void setDocument(const QTextDocument* doc);
    // Forgets the kept block and character count; call on every contents
    // change.
    void invalidate() { forget(); }

    // Positions of the text, which hold no soft break.
    int toPosition(int offset, Inside inside = Inside::Before) const;
    int toOffset(int position) const;
    // The same in the document's own positions.
    int toViewPosition(int offset, Inside inside = Inside::Before) const;
    int viewToOffset(int viewPosition) const;
    // The offset after the last character (the length of Text).
    int length() const;

    // The block whose text or break holds the offset; offsets before the
    // start or past the end give the first or the last block.
    QTextBlock blockForOffset(int offset) const;
    // The offset of the block's first character.
    int startOffset(const QTextBlock& block) const;

    // An edit the owner saw at `position` (removed and added counts, and the
    // paragraph breaks among them), already applied: the kept block stays
    // known, moved by the edit, unless the edit touched it. With soft breaks
    // it is forgotten.
    void noteEdit(int position, int removed, int added, int removedBreaks, int addedBreaks);

    // Block look-ups (findBlock, findBlockByNumber) the last conversion made.
    int lastProbes() const { return m_probes; }

    // A block with its number and position, so stepping to a neighbour
    // needs no look-up.
    struct Spot {
        QTextBlock block;
        int number = 0;
        int position = 0;
        int length = 0; // with the separator
        int soft = 0; // soft breaks before the block
        bool softEnd = false; // its separator is one
        int start() const { return position + number - 2 * soft; }
        // Past the break, which is two offsets, or none when soft.
        int end() const { return start() + length + (softEnd ? -1 : 1); }
    };

    // The block holding the offset, as blockForOffset, with where it starts.
    Spot spotForOffset(int offset) const;

private:
    // The document's state that the kept block and count belong to.
    struct Stamp {
        int revision = 0;
        int blocks = 0;
        bool operator==(const Stamp&) const = default;
    };
    void forget() const
    {
        m_hasLast = false;
        m_hasPrevious = false;
        m_characters = -1;
    }
    // Keeps a block found by a search; the one kept before stays second.
    void remember(const Spot& s) const;
    Stamp refresh() const;
    int characters() const;
    Spot probeAt(int position) const;
    Spot probeNumber(int number) const;
    Spot search(int offset, Spot lo, Spot hi, int blocks) const;

    Spot spotOf(const QTextBlock& b, int number) const;
    Spot next(const Spot& s) const;
    Spot previous(const Spot& s) const;
    bool stepToOffset(Spot& s, int offset, int blocks) const;
    bool stepToPosition(Spot& s, int position, int blocks) const;
    Spot spotForView(int position) const;

    const QTextDocument* m_doc = nullptr;
    SoftBreaks m_none;
    const SoftBreaks* m_soft;
    mutable Stamp m_stamp;
    mutable Spot m_last;
    mutable bool m_hasLast = false;
    mutable Spot m_previous; // the one before, for reads apart from edits
    mutable bool m_hasPrevious = false;
    mutable int m_characters = -1; // characterCount(), -1 until read
    mutable int m_probes = 0;
};

// Offsets to positions of a raw text (one U+2029 per break) for a stream of
// offsets that mostly grow: walks from line to line, jumping from break to
// break, so a pass in order costs one scan of the text. The text must
// outlive the walker.
class OffsetWalker {
public:
    explicit OffsetWalker(QStringView raw);
    int toPosition(int offset, OffsetMap::Inside inside);

private:
    int endOf(int lineStart) const;
    void toFirstLine();

    QStringView m_raw;
    int m_size;
    int m_lineStart = 0; // the current line: its first position, its offset
    int m_lineOffset = 0;
    int m_lineEnd = 0; // the position of its break, or the size
};

} // namespace zarn
