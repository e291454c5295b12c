#pragma once

#include "document/colorlayer.h"
#include "document/plaintextcodec.h"
#include "document/richdocument.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

namespace zarn {

// [start, start + length) in one font format.
struct FormatRun {
    int start = 0;
    int length = 0;
    RichFormat format;
    bool operator==(const FormatRun&) const = default;
};

// The fonts of a raw text (one character per paragraph break, positions as
// Qt's): name, point size, bold, italic and underline, as maximal runs over
// a table of the distinct formats. Colours are the colour layer's: the
// colour of a format given here is ignored, and never read back. An empty
// name or a zero size is the document's default.
//
// A range (position, length) is cut to [0, size()). An edit costs a search
// plus the runs after it, so a text of one font costs nothing to follow.
class FormatRuns {
public:
    FormatRuns();
    ~FormatRuns();
    FormatRuns(const FormatRuns& other);
    FormatRuns& operator=(const FormatRuns& other);
    FormatRuns(FormatRuns&& other) noexcept;
    FormatRuns& operator=(FormatRuns&& other) noexcept;

    int size() const { return m_size; }
    int runCount() const { return int(m_runs.size()); }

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
    // Reformats a range; not an edit.
    void setFormat(int position, int length, const RichFormat& format);

    // The default format outside [0, size()).
    RichFormat formatAt(int position) const;
    // Run `index` (0 <= index < runCount()), in order.
    int runStart(int index) const { return m_runs[size_t(index)].start; }
    int runEnd(int index) const;
    const RichFormat& runFormat(int index) const { return m_formats[m_runs[size_t(index)].format]; }
    std::vector<FormatRun> runs() const;

    // The bytes it holds besides the object itself, for the memory figure.
    size_t memoryBytes() const;

    // The same runs in the same formats, whatever the tables hold.
    bool operator==(const FormatRuns& other) const;

private:
    struct Entry {
        int start;
        quint32 format; // index into m_formats
    };
    class Index;

    quint32 intern(const RichFormat& format);
    // Replaces [position, position + removed) with `added` characters whose
    // runs are `inserted` (starts relative to `position`, formats ours).
    void splice(int position, int removed, int added, const std::vector<Entry>& inserted);
    void compact();

    std::vector<Entry> m_runs; // sorted by start, first at 0, neighbours differ
    std::vector<RichFormat> m_formats; // distinct, without colour
    std::unique_ptr<Index> m_index; // a hash of m_formats, once it is not tiny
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
