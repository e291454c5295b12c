#pragma once

#include "document/colorlayer.h"
#include "document/plaintextcodec.h"
#include "document/richdocument.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <span>
#include <vector>

namespace zarn {

// [start, start + length) in one font format.
struct FormatRun {
    int start = 0;
    int length = 0;
    RichFormat format;
    bool operator==(const FormatRun&) const = default;
};

// One edit of a batch: at `position`, `removed` characters give way to
// `added` ones (at least 0) of `format`.
struct RunEdit {
    int position = 0;
    int removed = 0;
    int added = 0;
    RichFormat format;
};

// The fonts of a raw text (one character per paragraph break, positions as
// Qt's): name, point size, bold, italic and underline, as maximal runs over
// a table of the distinct formats. Colours are the colour layer's: the
// colour of a format given here is ignored, and never read back. An empty
// name or a zero size is the document's default.
//
// A range (position, length) is cut to [0, size()). An edit costs a search
// plus the runs between it and the edit before, so typing costs the same
// however many runs the text has; runStart() and the like cost O(1). A copy
// is two flat copies of arrays.
class FormatRuns {
public:
    FormatRuns();
    ~FormatRuns();
    FormatRuns(const FormatRuns& other);
    FormatRuns& operator=(const FormatRuns& other);
    FormatRuns(FormatRuns&& other) noexcept;
    FormatRuns& operator=(FormatRuns&& other) noexcept;

    int size() const { return m_size; }
    int runCount() const { return int(m_runs.size()) - m_gapLength; }

    // `size` characters (at least 0) of one format.
    void reset(int size, const RichFormat& format = {});
    // `length` characters more at the end.
    void append(int length, const RichFormat& format);
    // Follows a text edit: at `position`, `removed` characters give way to
    // `added` ones (at least 0) of `format`.
    void replace(int position, int removed, int added, const RichFormat& format);
    // The same with the new characters' formats given as runs: all of
    // `inserted` goes in.
    void replace(int position, int removed, const FormatRuns& inserted);
    // Many edits in one pass over the runs from the first to the last, as
    // one edit costs: sorted by position, not overlapping (one may begin
    // where another ends), positions as before any of them. Each range is
    // cut to the text, and to begin after the one before it.
    void replaceAll(std::span<const RunEdit> edits);
    // Reformats a range; not an edit.
    void setFormat(int position, int length, const RichFormat& format);

    // The default format outside [0, size()).
    RichFormat formatAt(int position) const;
    // Run `index` (0 <= index < runCount()), in order.
    int runStart(int index) const
    {
        return index < m_gap ? m_runs[size_t(index)].start
                             : m_runs[size_t(index + m_gapLength)].start + m_size;
    }
    int runEnd(int index) const { return index + 1 < runCount() ? runStart(index + 1) : m_size; }
    const RichFormat& runFormat(int index) const { return m_formats[entry(index).format]; }
    std::vector<FormatRun> runs() const;
    // The runs over [position, position + length), cut to it, starts
    // relative to `position`.
    std::vector<FormatRun> runs(int position, int length) const;

    // The bytes it holds besides the object itself, for the memory figure.
    size_t memoryBytes() const;

    // The same runs in the same formats, whatever the tables hold.
    bool operator==(const FormatRuns& other) const;

private:
    struct Entry {
        int start;
        quint32 format; // index into m_formats
    };
    // [position, position + removed) gives way to `added` characters in
    // `format`, or in the runs pieces[0, count) if given (starts relative to
    // `position`).
    struct Cut {
        int position;
        int removed;
        int added;
        quint32 format;
        const Entry* pieces = nullptr;
        int count = 0;
    };
    class Index;

    const Entry& entry(int index) const
    {
        return m_runs[size_t(index < m_gap ? index : index + m_gapLength)];
    }
    // The first run starting at or after `position`, or after it.
    int firstFrom(int position) const;
    int firstAfter(int position) const;
    void moveGap(int index);
    // Moves the gap before run `index`, with room for `length` runs at least.
    void openGap(int index, size_t length);
    // The same, in a new array with a gap of `length`.
    void regap(int index, size_t length);
    // Runs [from, to) to `out`, their starts plus `offset`.
    void copyRuns(int from, int to, Entry* out, int offset) const;
    void copyFrom(const FormatRuns& other);

    quint32 intern(const RichFormat& format);
    // Applies `cuts` cuts sorted by position, as before any of them, with
    // `pieces` runs given in all: nextCut() gives them in order.
    template <typename NextCut> void apply(size_t cuts, size_t pieces, NextCut nextCut);
    void compact();

    // The runs in start order, with a gap of m_gapLength unused entries
    // before run m_gap. Those before the gap hold their start, those after
    // it their start less m_size: an edit at the gap moves none of them.
    std::vector<Entry> m_runs; // first at 0, neighbours differ
    int m_gap = 0;
    int m_gapLength = 0;
    std::vector<RichFormat> m_formats; // distinct, without colour
    std::unique_ptr<Index> m_index; // a hash of m_formats, once it is not tiny; not copied
    int m_size = 0;
};

// What a worker needs to write the document out, copied in milliseconds so
// it holds no reference into the document or any object of the window.
struct DocumentSnapshot {
    QString text; // raw: one U+2029 per paragraph break
    ColorLayer colors; // as long as text
    FormatRuns formats; // as long as text
    PlainTextFormat plainFormat; // how a plain-text file was stored
    RichFormat defaults; // the default font: name and point size
    int caret = 0; // a position of the raw text

    // Empties it, with buffers for a text of up to `characters` and some
    // growth, so that later snapshots can fill them.
    void reserve(int characters);
    qsizetype capacity() const { return text.capacity(); }
};

} // namespace zarn
