/*
 * Keeps a text's fonts as a sorted list of run starts, each pointing by number into a table of
 * distinct formats. An incoming format gets its number from intern(); both replace() forms, and
 * setFormat() through them, then pass entries to splice(), which rewrites the touched runs and
 * shifts those after them. A run's end is not stored but taken from the next start or m_size.
 * Since splice() may end in compact(), which renumbers the table, a number from intern() must not
 * be kept across an edit.
 */
#include "formatruns.h"

#include <QHash>
#include <algorithm>
#include <unordered_map>
#include <utility>

namespace zarn {

namespace {

// Tables up to this size are searched in order: most documents have one
// or two fonts, and a hash would cost more than it saves.
constexpr size_t kScannedFormats = 8;

// Colour is left out, so formats that differ only in colour share one table entry. FontHash must
// cover the same fields, or equal fonts could hash apart and be stored twice.
bool sameFont(const RichFormat& a, const RichFormat& b)
{
    return a.pointSize == b.pointSize && a.bold == b.bold && a.italic == b.italic
        && a.underline == b.underline && a.fontName == b.fontName;
}

struct FontHash {
    size_t operator()(const RichFormat& f) const
    {
        return qHashMulti(0, f.fontName, f.pointSize, f.bold, f.italic, f.underline);
    }
};

struct FontEqual {
    bool operator()(const RichFormat& a, const RichFormat& b) const { return sameFont(a, b); }
};

} // namespace

class FormatRuns::Index {
public:
    std::unordered_map<RichFormat, quint32, FontHash, FontEqual> map;
};

FormatRuns::FormatRuns() = default;
// Defined here because destroying the unique_ptr needs the complete Index, which the header only
// declares.
FormatRuns::~FormatRuns() = default;

FormatRuns::FormatRuns(const FormatRuns& other)
    : m_runs(other.m_runs)
    , m_formats(other.m_formats)
    , m_index(other.m_index ? std::make_unique<Index>(*other.m_index) : nullptr)
    , m_size(other.m_size)
{
}

FormatRuns& FormatRuns::operator=(const FormatRuns& other)
{
    if (this != &other)
        *this = FormatRuns(other);
    return *this;
}

FormatRuns::FormatRuns(FormatRuns&& other) noexcept
    : m_runs(std::move(other.m_runs))
    , m_formats(std::move(other.m_formats))
    , m_index(std::move(other.m_index))
    , m_size(std::exchange(other.m_size, 0))
{
    // Size 0 has to go with no runs, so the source is left as a valid empty text.
    other.m_runs.clear();
    other.m_formats.clear();
}

FormatRuns& FormatRuns::operator=(FormatRuns&& other) noexcept
{
    m_runs = std::move(other.m_runs);
    m_formats = std::move(other.m_formats);
    m_index = std::move(other.m_index);
    m_size = std::exchange(other.m_size, 0);
    other.m_runs.clear();
    other.m_formats.clear();
    return *this;
}

// Returns the format's number in the table, adding it if it is new. Up to 8 formats are compared
// in turn; the ninth is stored without a hash, and the next call builds one from all nine.
quint32 FormatRuns::intern(const RichFormat& format)
{
    if (m_formats.size() <= kScannedFormats) {
        for (size_t i = 0; i < m_formats.size(); ++i)
            if (sameFont(m_formats[i], format))
                return quint32(i);
    } else {
        if (!m_index) {
            m_index = std::make_unique<Index>();
            for (size_t i = 0; i < m_formats.size(); ++i)
                m_index->map.emplace(m_formats[i], quint32(i));
        }
        const auto it = m_index->map.find(format);
        if (it != m_index->map.end())
            return it->second;
    }
    // Without this, runFormat() and formatAt() would hand back the colour of whichever caller
    // stored the font first.
    RichFormat f = format;
    f.color.reset();
    const quint32 index = quint32(m_formats.size());
    m_formats.push_back(f);
    if (m_index)
        m_index->map.emplace(std::move(f), index);
    return index;
}

void FormatRuns::reset(int size, const RichFormat& format)
{
    m_runs.clear();
    m_formats.clear();
    m_index.reset();
    m_size = std::max(size, 0);
    if (m_size > 0)
        m_runs.push_back({ 0, intern(format) });
}

void FormatRuns::append(int length, const RichFormat& format)
{
    if (length <= 0)
        return;
    // Fragments of one font come in a row while a document is read.
    if (m_runs.empty() || !sameFont(m_formats[m_runs.back().format], format)) {
        const quint32 index = intern(format);
        if (m_runs.empty() || m_runs.back().format != index)
            m_runs.push_back({ m_size, index });
    }
    // The last run ends where the text does, so growing it needs no change to its entry.
    m_size += length;
}

void FormatRuns::replace(int position, int removed, int added, const RichFormat& format)
{
    std::vector<Entry> inserted;
    if (added > 0)
        inserted.push_back({ 0, intern(format) });
    splice(position, removed, std::max(added, 0), inserted);
}

void FormatRuns::replace(int position, int removed, const FormatRuns& inserted)
{
    std::vector<Entry> entries;
    entries.reserve(inserted.m_runs.size());
    // Translates the other table's numbers into ours, with -1 for not looked up yet, so intern()
    // runs once per format used and not once per run.
    std::vector<qint64> mapped(inserted.m_formats.size(), -1);
    for (const Entry& e : inserted.m_runs) {
        qint64& to = mapped[e.format];
        if (to < 0)
            to = intern(inserted.m_formats[e.format]);
        entries.push_back({ e.start, quint32(to) });
    }
    splice(position, removed, inserted.m_size, entries);
}

void FormatRuns::setFormat(int position, int length, const RichFormat& format)
{
    const int from = std::clamp(position, 0, m_size);
    // Summed in 64 bits because position + length could overflow an int. A negative position
    // shortens the range: -5 with length 10 gives [0, 5) in a longer text.
    const int to = int(std::clamp(qint64(position) + std::max(length, 0), qint64(from), qint64(m_size)));
    if (to == from)
        return;
    // Within one run of that format already: the common case of a view
    // reapplying what is there.
    const auto at = std::upper_bound(
        m_runs.begin(), m_runs.end(), from, [](int p, const Entry& e) { return p < e.start; });
    const size_t i = size_t(at - m_runs.begin()) - 1;
    if (sameFont(m_formats[m_runs[i].format], format) && to <= runEnd(int(i)))
        return;
    replace(from, to - from, to - from, format);
}

// Example: runs A at 0, B at 5 and C at 10 in a text of 15, where the 5 characters at 5 give way
// to 3 of A. Then a is 1 and b is 3; the new A merges into the run before it and the rest is
// pushed as C at 8. One old entry is overwritten, one erased, leaving A at 0, C at 8 and size 13.
void FormatRuns::splice(int position, int removed, int added, const std::vector<Entry>& inserted)
{
    position = std::clamp(position, 0, m_size);
    removed = std::clamp(removed, 0, m_size - position);
    const int end = position + removed;
    const auto byStart = [](const Entry& e, int p) { return e.start < p; };
    // [a, b): the runs that start inside [position, end]; the run before b
    // goes on after the range unless the range reaches the end.
    const size_t a
        = size_t(std::lower_bound(m_runs.begin(), m_runs.end(), position, byStart) - m_runs.begin());
    const size_t b = size_t(std::upper_bound(m_runs.begin(), m_runs.end(), end, [](int p, const Entry& e) {
        return p < e.start;
    }) - m_runs.begin());
    std::vector<Entry> middle;
    middle.reserve(inserted.size() + 1);
    auto push = [&](int start, quint32 format) {
        const Entry* previous = !middle.empty() ? &middle.back() : a > 0 ? &m_runs[a - 1] : nullptr;
        if (!previous || previous->format != format)
            middle.push_back({ start, format });
    };
    for (const Entry& e : inserted)
        push(position + e.start, e.format);
    // What remains of the last touched run needs a start of its own. b is at least 1 here, because
    // a text that is not empty has a run at 0.
    if (end < m_size)
        push(position + added, m_runs[b - 1].format);
    // The run after the range differs from the one before b, so no seam
    // after the middle needs merging.
    const size_t old = b - a;
    const size_t common = std::min(old, middle.size());
    std::copy_n(middle.begin(), common, m_runs.begin() + ptrdiff_t(a));
    if (middle.size() < old)
        m_runs.erase(m_runs.begin() + ptrdiff_t(a + common), m_runs.begin() + ptrdiff_t(b));
    else
        m_runs.insert(m_runs.begin() + ptrdiff_t(b), middle.begin() + ptrdiff_t(common), middle.end());
    const int delta = added - removed;
    if (delta != 0)
        for (size_t i = a + middle.size(); i < m_runs.size(); ++i)
            m_runs[i].start += delta;
    m_size += delta;
    // With one run left, the 19th format triggers this; until then unused formats stay in the
    // table.
    if (m_formats.size() > 2 * m_runs.size() + 16)
        compact();
}

void FormatRuns::compact()
{
    std::vector<qint64> mapped(m_formats.size(), -1);
    std::vector<RichFormat> used;
    for (Entry& e : m_runs) {
        qint64& to = mapped[e.format];
        if (to < 0) {
            to = qint64(used.size());
            used.push_back(std::move(m_formats[e.format]));
        }
        e.format = quint32(to);
    }
    m_formats = std::move(used);
    // The index still maps to the old numbers; intern() builds a new one if the table is large
    // enough.
    m_index.reset();
}

int FormatRuns::runEnd(int index) const
{
    return size_t(index) + 1 < m_runs.size() ? m_runs[size_t(index) + 1].start : m_size;
}

RichFormat FormatRuns::formatAt(int position) const
{
    if (position < 0 || position >= m_size)
        return {};
    // The check above also rules out an empty list, and the first run starts at 0, so an entry
    // always precedes the one found.
    const auto at = std::upper_bound(
        m_runs.begin(), m_runs.end(), position, [](int p, const Entry& e) { return p < e.start; });
    return m_formats[(at - 1)->format];
}

std::vector<FormatRun> FormatRuns::runs() const
{
    std::vector<FormatRun> out;
    out.reserve(m_runs.size());
    for (int i = 0; i < runCount(); ++i)
        out.push_back({ runStart(i), runEnd(i) - runStart(i), runFormat(i) });
    return out;
}

size_t FormatRuns::memoryBytes() const
{
    size_t bytes = m_runs.capacity() * sizeof(Entry) + m_formats.capacity() * sizeof(RichFormat);
    // The index's keys are copies that share their name buffers with the table, so names are
    // counted only here.
    for (const RichFormat& f : m_formats)
        bytes += size_t(f.fontName.capacity()) * sizeof(QChar);
    if (m_index)
        bytes += m_index->map.size() * (sizeof(RichFormat) + sizeof(quint32) + 2 * sizeof(void*))
            + m_index->map.bucket_count() * sizeof(void*);
    return bytes;
}

void DocumentSnapshot::reserve(int characters)
{
    const int room = characters + characters / 8 + 4096;
    *this = DocumentSnapshot {};
    text.reserve(room);
    // The layer has no reserve: a layer that long leaves its capacity to
    // the copies assigned to it.
    colors.reset(room);
}

// Fonts are compared by value, since one font can have different numbers in two tables.
// Neighbouring runs differ, so equally formatted texts split at the same starts; the size check
// covers the end of the last run.
bool FormatRuns::operator==(const FormatRuns& other) const
{
    if (m_size != other.m_size || m_runs.size() != other.m_runs.size())
        return false;
    for (size_t i = 0; i < m_runs.size(); ++i)
        if (m_runs[i].start != other.m_runs[i].start
            || !sameFont(m_formats[m_runs[i].format], other.m_formats[other.m_runs[i].format]))
            return false;
    return true;
}

} // namespace zarn
