#include "formatruns.h"

#include <QHash>
#include <algorithm>
#include <climits>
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

// The copy closes the gap where it is: two flat copies, and the snapshot's
// buffers are reused when it is assigned again.
FormatRuns::FormatRuns(const FormatRuns& other)
    : m_formats(other.m_formats)
    , m_size(other.m_size)
{
    copyFrom(other);
}

FormatRuns& FormatRuns::operator=(const FormatRuns& other)
{
    if (this != &other) {
        m_formats = other.m_formats;
        m_index.reset();
        m_size = other.m_size;
        copyFrom(other);
    }
    return *this;
}

FormatRuns::FormatRuns(FormatRuns&& other) noexcept
    : m_runs(std::move(other.m_runs))
    , m_gap(std::exchange(other.m_gap, 0))
    , m_gapLength(std::exchange(other.m_gapLength, 0))
    , m_formats(std::move(other.m_formats))
    , m_index(std::move(other.m_index))
    , m_size(std::exchange(other.m_size, 0))
{
    other.m_runs.clear();
    other.m_formats.clear();
}

FormatRuns& FormatRuns::operator=(FormatRuns&& other) noexcept
{
    if (this == &other)
        return *this;
    m_runs = std::move(other.m_runs);
    m_gap = std::exchange(other.m_gap, 0);
    m_gapLength = std::exchange(other.m_gapLength, 0);
    m_formats = std::move(other.m_formats);
    m_index = std::move(other.m_index);
    m_size = std::exchange(other.m_size, 0);
    other.m_runs.clear();
    other.m_formats.clear();
    return *this;
}

void FormatRuns::copyFrom(const FormatRuns& other)
{
    m_runs.resize(size_t(other.runCount()));
    other.copyRuns(0, other.m_gap, m_runs.data(), 0);
    other.copyRuns(other.m_gap, other.runCount(), m_runs.data() + other.m_gap, -other.m_size);
    m_gap = other.m_gap;
    m_gapLength = 0;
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
    m_gap = 0;
    m_gapLength = 0;
    m_formats.clear();
    m_index.reset();
    m_size = std::max(size, 0);
    if (m_size > 0) {
        m_runs.push_back({ 0, intern(format) });
        m_gap = 1;
    }
}

void FormatRuns::append(int length, const RichFormat& format)
{
    if (length <= 0)
        return;
    // Starts after the gap follow the size.
    const int count = runCount();
    openGap(count, 0);
    // Fragments of one font come in a row while a document is read.
    if (count == 0 || !sameFont(runFormat(count - 1), format)) {
        const quint32 index = intern(format);
        if (count == 0 || entry(count - 1).format != index) {
            openGap(count, 1);
            m_runs[size_t(m_gap++)] = { m_size, index };
            --m_gapLength;
        }
    }
    m_size += length;
}

void FormatRuns::replace(int position, int removed, int added, const RichFormat& format)
{
    const Cut cut { position, removed, added, added > 0 ? intern(format) : 0 };
    apply(1, 0, [&] { return cut; });
}

void FormatRuns::replace(int position, int removed, const FormatRuns& inserted)
{
    std::vector<Entry> pieces;
    pieces.reserve(size_t(inserted.runCount()));
    std::vector<qint64> mapped(inserted.m_formats.size(), -1);
    for (int i = 0; i < inserted.runCount(); ++i) {
        const Entry& e = inserted.entry(i);
        qint64& to = mapped[e.format];
        if (to < 0)
            to = intern(inserted.m_formats[e.format]);
        pieces.push_back({ inserted.runStart(i), quint32(to) });
    }
    const Cut cut { position, removed, inserted.m_size, 0, pieces.data(), int(pieces.size()) };
    apply(1, pieces.size(), [&] { return cut; });
}

void FormatRuns::replaceAll(std::span<const RunEdit> edits)
{
    // Replace All gives every edit the same font, or a few in turn.
    const RichFormat* last = nullptr;
    quint32 lastIndex = 0;
    size_t i = 0;
    apply(edits.size(), 0, [&] {
        const RunEdit& e = edits[i++];
        if (e.added > 0 && (!last || !sameFont(e.format, *last))) {
            lastIndex = intern(e.format);
            last = &e.format;
        }
        return Cut { e.position, e.removed, e.added, lastIndex };
    });
}

void FormatRuns::setFormat(int position, int length, const RichFormat& format)
{
    const int from = std::clamp(position, 0, m_size);
    const int to = int(std::clamp(qint64(position) + std::max(length, 0), qint64(from), qint64(m_size)));
    if (to == from)
        return;
    // Within one run of that format already: the common case of a view
    // reapplying what is there.
    const int i = firstAfter(from) - 1;
    if (sameFont(runFormat(i), format) && to <= runEnd(i))
        return;
    replace(from, to - from, to - from, format);
}

int FormatRuns::firstFrom(int position) const
{
    const auto byStart = [](const Entry& e, int p) { return e.start < p; };
    const auto gap = m_runs.begin() + m_gap;
    if (m_gap > 0 && m_runs[size_t(m_gap - 1)].start >= position)
        return int(std::lower_bound(m_runs.begin(), gap, position, byStart) - m_runs.begin());
    return m_gap
        + int(std::lower_bound(gap + m_gapLength, m_runs.end(), position - m_size, byStart) - gap
            - m_gapLength);
}

int FormatRuns::firstAfter(int position) const
{
    return position == INT_MAX ? runCount() : firstFrom(position + 1);
}

void FormatRuns::moveGap(int index)
{
    // Runs crossing the gap change between absolute and end-relative starts.
    const int length = m_gapLength;
    if (index < m_gap) {
        for (int i = m_gap - 1; i >= index; --i)
            m_runs[size_t(i + length)] = { m_runs[size_t(i)].start - m_size, m_runs[size_t(i)].format };
    } else {
        for (int i = m_gap; i < index; ++i)
            m_runs[size_t(i)]
                = { m_runs[size_t(i + length)].start + m_size, m_runs[size_t(i + length)].format };
    }
    m_gap = index;
}

void FormatRuns::openGap(int index, size_t length)
{
    // A quarter more than the runs: growing by a factor keeps typing O(1)
    // amortised.
    if (size_t(m_gapLength) >= length)
        moveGap(index);
    else
        regap(index, length + size_t(runCount()) / 4 + 16);
}

void FormatRuns::regap(int index, size_t length)
{
    // The runs go straight to their side of the new gap.
    const int count = runCount();
    std::vector<Entry> runs(size_t(count) + length);
    copyRuns(0, index, runs.data(), 0);
    copyRuns(index, count, runs.data() + ptrdiff_t(size_t(index) + length), -m_size);
    m_runs = std::move(runs);
    m_gap = index;
    m_gapLength = int(length);
}

void FormatRuns::copyRuns(int from, int to, Entry* out, int offset) const
{
    const auto copy = [&](int a, int b, int physical, int add) {
        const Entry* in = m_runs.data() + (a + physical);
        if (add == 0)
            out = std::copy(in, in + (b - a), out);
        else
            out = std::transform(in, in + (b - a), out, [add](const Entry& e) {
                return Entry { e.start + add, e.format };
            });
    };
    if (from < m_gap)
        copy(from, std::min(to, m_gap), 0, offset);
    if (to > m_gap)
        copy(std::max(from, m_gap), to, m_gapLength, offset + m_size);
}

template <typename NextCut> void FormatRuns::apply(size_t cuts, size_t pieces, NextCut nextCut)
{
    if (cuts == 0)
        return;
    const int size = m_size;
    const int count = runCount();
    int from = 0;
    // Cut to the text, and to the end of the cut before.
    const auto take = [&] {
        Cut c = nextCut();
        const qint64 end = qint64(c.position) + std::max(c.removed, 0);
        c.position = std::clamp(c.position, from, size);
        c.removed = int(std::clamp(end, qint64(c.position), qint64(size)) - c.position);
        c.added = std::max(c.added, 0);
        from = c.position + c.removed;
        return c;
    };
    // The runs that start inside the range the cuts span are read from
    // after the gap while the new ones are written before it. Each cut
    // writes at most its pieces and one run more than it reads, so a gap of
    // that many never lets a write overtake a read.
    Cut c = take();
    const int a = firstFrom(c.position);
    openGap(a, pieces + 2 * cuts + 1);
    const size_t length = size_t(m_gapLength);
    const auto startOf = [&](int r) { return m_runs[size_t(r) + length].start + size; };
    const auto formatOf = [&](int r) { return m_runs[size_t(r) + length].format; };
    int write = a;
    const auto push = [&](int start, quint32 format) {
        if (write == 0 || m_runs[size_t(write - 1)].format != format)
            m_runs[size_t(write++)] = { start, format };
    };
    int read = a;
    quint32 current = a > 0 ? m_runs[size_t(a - 1)].format : 0; // the format at the read point
    int shift = 0;
    for (size_t k = 0; k < cuts; ++k) {
        if (c.pieces) {
            for (int i = 0; i < c.count; ++i)
                push(c.position + shift + c.pieces[i].start, c.pieces[i].format);
        } else if (c.added > 0) {
            push(c.position + shift, c.format);
        }
        shift += c.added - c.removed;
        const int kept = c.position + c.removed;
        while (read < count && startOf(read) <= kept)
            current = formatOf(read++);
        // What the cut leaves up to the next one; after the last, only its
        // first run: the gap keeps the rest in place.
        const bool more = k + 1 < cuts;
        const Cut after = more ? take() : Cut {};
        const int next = more ? after.position : std::min(size, kept + 1);
        if (kept < next) {
            push(kept + shift, current);
            while (read < count && startOf(read) < next) {
                current = formatOf(read++);
                push(startOf(read - 1) + shift, current);
            }
        }
        c = after;
    }
    // The next run unread differs from the one before it, which is the
    // format the last cut left: no seam after the new runs needs merging.
    m_gap = write;
    m_gapLength = int(length) + read - write;
    m_size = size + shift;
    // Removing most of a long text leaves its room to spare.
    if (size_t(m_gapLength) > 2 * size_t(runCount()) + 4096)
        regap(m_gap, size_t(runCount()) / 4 + 16);
    if (m_formats.size() > 2 * size_t(runCount()) + 16)
        compact();
}

void FormatRuns::compact()
{
    std::vector<qint64> mapped(m_formats.size(), -1);
    std::vector<RichFormat> used;
    const auto remap = [&](Entry& e) {
        qint64& to = mapped[e.format];
        if (to < 0) {
            to = qint64(used.size());
            used.push_back(std::move(m_formats[e.format]));
        }
        e.format = quint32(to);
    };
    std::for_each(m_runs.begin(), m_runs.begin() + m_gap, remap);
    std::for_each(m_runs.begin() + (m_gap + m_gapLength), m_runs.end(), remap);
    m_formats = std::move(used);
    m_index.reset();
}

RichFormat FormatRuns::formatAt(int position) const
{
    if (position < 0 || position >= m_size)
        return {};
    return runFormat(firstAfter(position) - 1);
}

std::vector<FormatRun> FormatRuns::runs() const
{
    std::vector<FormatRun> out;
    out.reserve(size_t(runCount()));
    for (int i = 0; i < runCount(); ++i)
        out.push_back({ runStart(i), runEnd(i) - runStart(i), runFormat(i) });
    return out;
}

std::vector<FormatRun> FormatRuns::runs(int position, int length) const
{
    std::vector<FormatRun> out;
    const int from = std::clamp(position, 0, m_size);
    const int to = int(std::clamp(qint64(from) + std::max(length, 0), qint64(from), qint64(m_size)));
    if (to <= from)
        return out;
    for (int i = firstAfter(from) - 1; i < runCount() && runStart(i) < to; ++i) {
        const int start = std::max(runStart(i), from);
        out.push_back({ start - from, std::min(runEnd(i), to) - start, runFormat(i) });
    }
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
    // The layer gets no buffer: a plain script's is only a size, and a
    // coloured one's indices (a byte a character, mostly) are few to copy
    // into new pages; a later snapshot reuses them.
    colors.reset(room);
}

bool FormatRuns::operator==(const FormatRuns& other) const
{
    if (m_size != other.m_size || runCount() != other.runCount())
        return false;
    for (int i = 0; i < runCount(); ++i)
        if (runStart(i) != other.runStart(i) || !sameFont(runFormat(i), other.runFormat(i)))
            return false;
    return true;
}

} // namespace zarn
