#pragma once

#include <QTextBlock>

class QTextDocument;

namespace zarn {

// Converts between offsets that count every paragraph break as two
// characters (CR LF) and the document's positions, which count one.
// Offset o of block b is position o - b: finding b is a few block look-ups
// on the document's own tree, never a walk over the text.
class OffsetMap {
public:
    // Where an offset that falls on the LF of a CR LF pair goes.
    enum class Inside { Before, After };

    explicit OffsetMap(const QTextDocument* doc = nullptr)
        : m_doc(doc)
    {
    }
    void setDocument(const QTextDocument* doc) { m_doc = doc; }

    int toPosition(int offset, Inside inside = Inside::Before) const;
    int toOffset(int position) const;
    // The offset after the last character (the length of Text).
    int length() const;

private:
    QTextBlock blockForOffset(int offset) const;
    const QTextDocument* m_doc = nullptr;
};

// For runs of increasing offsets: follows the blocks forward instead of
// looking each one up; falls back to OffsetMap when it has to go back.
class OffsetWalker {
public:
    explicit OffsetWalker(const QTextDocument* doc);
    int toPosition(int offset, OffsetMap::Inside inside);

private:
    const QTextDocument* m_doc;
    OffsetMap m_map;
    QTextBlock m_block;
    int m_blockOffset = 0; // offset of m_block's first character
};

} // namespace zarn
