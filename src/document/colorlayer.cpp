#include "colorlayer.h"

#include "document/gapbuffer.h"

#include <array>
#include <bit>
#include <cstring>

namespace zarn {

namespace {

constexpr int kBlind = 16; // characters of a blind write
// A few colours rarely share a slot: a look-up is one probe.
constexpr size_t kMinSlots = 64;

// n copies of v, exactly: a short run takes two overlapping stores rather
// than a loop whose length the branch predictor cannot guess.
void fillExact(quint16* p, size_t n, quint16 v)
{
    const quint64 w = v * 0x0001000100010001ull;
    if (n > 16) {
        std::fill_n(p, n, v);
    } else if (n >= 8) {
        const quint64 x[2] = { w, w };
        std::memcpy(p, x, sizeof x);
        std::memcpy(p + n - 8, x, sizeof x);
    } else if (n >= 4) {
        std::memcpy(p, &w, sizeof w);
        std::memcpy(p + n - 4, &w, sizeof w);
    } else if (n >= 2) {
        const quint32 x = quint32(w);
        std::memcpy(p, &x, sizeof x);
        std::memcpy(p + n - 2, &x, sizeof x);
    } else if (n == 1) {
        *p = v;
    }
}

// kBlind copies of v whatever the run's length: one store, no branch. The
// caller puts back what lay past the run.
void fillBlind(quint16* p, quint16 v)
{
    const quint64 w = v * 0x0001000100010001ull;
    const quint64 x[kBlind / 4] = { w, w, w, w };
    std::memcpy(p, x, sizeof x);
}

} // namespace

// `length` characters of `index` at `at` in the buffer, on one side of the gap.
struct ColorLayer::Write {
    quint32 at;
    quint32 length;
    quint16 index;
};

ColorLayer::ColorLayer(const ColorLayer& other)
    : m_data(size_t(other.size()))
    , m_gapStart(other.size())
    , m_gapEnd(other.size())
    , m_colors(other.m_colors)
    , m_slots(other.m_slots)
{
    const quint16* from = other.m_data.data();
    std::copy(from, from + other.m_gapStart, m_data.data());
    std::copy(from + other.m_gapEnd, from + other.m_data.size(), m_data.data() + other.m_gapStart);
}

ColorLayer& ColorLayer::operator=(const ColorLayer& other)
{
    if (this == &other)
        return *this;
    // Reuses the buffer: a restore is followed by edits that want its room.
    m_data.resize(size_t(other.size()));
    m_gapStart = m_gapEnd = other.size();
    const quint16* from = other.m_data.data();
    std::copy(from, from + other.m_gapStart, m_data.data());
    std::copy(from + other.m_gapEnd, from + other.m_data.size(), m_data.data() + other.m_gapStart);
    m_colors = other.m_colors;
    m_slots = other.m_slots;
    return *this;
}

ColorLayer::ColorLayer(ColorLayer&& other) noexcept
    : m_data(std::move(other.m_data))
    , m_gapStart(std::exchange(other.m_gapStart, 0))
    , m_gapEnd(std::exchange(other.m_gapEnd, 0))
    , m_colors(std::move(other.m_colors))
    , m_slots(std::move(other.m_slots))
{
    other.m_data.clear();
    other.m_colors.clear();
    other.m_slots.clear();
}

ColorLayer& ColorLayer::operator=(ColorLayer&& other) noexcept
{
    if (this == &other)
        return *this;
    m_data = std::move(other.m_data);
    m_gapStart = std::exchange(other.m_gapStart, 0);
    m_gapEnd = std::exchange(other.m_gapEnd, 0);
    m_colors = std::move(other.m_colors);
    m_slots = std::move(other.m_slots);
    other.m_data.clear();
    other.m_colors.clear();
    other.m_slots.clear();
    return *this;
}

void ColorLayer::reset(int size, std::optional<ColorValue> color)
{
    size = std::max(size, 0);
    m_colors.clear();
    m_slots.clear();
    const int index = size > 0 ? intern(color, 0, 0) : 0;
    // A fresh buffer: a smaller text does not keep the old one's memory.
    std::vector<quint16>(size_t(size), quint16(index)).swap(m_data);
    m_gapStart = m_gapEnd = size;
}

bool ColorLayer::replace(int position, int removed, int added, std::optional<ColorValue> color)
{
    position = std::clamp(position, 0, size());
    removed = std::clamp(removed, 0, size() - position);
    added = std::max(added, 0);
    if (removed == 0 && added == 0)
        return true;
    moveGap(position);
    m_gapEnd += removed;
    if (added == 0)
        return true;
    // After the removal, so that colours only the removed text used are free.
    int index = intern(color, position, position);
    const bool ok = index >= 0;
    if (!ok)
        index = 0;
    ensureGap(added);
    std::fill_n(m_data.data() + m_gapStart, added, quint16(index));
    m_gapStart += added;
    return ok;
}

bool ColorLayer::fill(int position, int length, std::optional<ColorValue> color)
{
    const auto [from, to] = clampRange(position, length);
    if (from >= to)
        return true;
    const int index = intern(color, from, to);
    if (index < 0)
        return false;
    quint16* d = m_data.data();
    if (to <= m_gapStart) {
        fillExact(d + from, size_t(to - from), quint16(index));
    } else if (from >= m_gapStart) {
        fillExact(d + from + gapLength(), size_t(to - from), quint16(index));
    } else {
        fillExact(d + from, size_t(m_gapStart - from), quint16(index));
        fillExact(d + m_gapEnd, size_t(to - m_gapStart), quint16(index));
    }
    return true;
}

bool ColorLayer::fillRuns(std::span<const LayerRun> runs)
{
    // Runs whose colours are in the table are gathered as writes to the
    // buffer; a new colour goes through fill(), which may compact the
    // table, between two batches.
    constexpr size_t kBatch = 256;
    std::array<Write, kBatch> writes;
    size_t i = 0;
    while (i < runs.size()) {
        const qint64 total = size();
        const int gapStart = m_gapStart;
        const int gap = gapLength();
        size_t n = 0;
        bool newColor = false;
        for (; i < runs.size() && n + 2 <= kBatch; ++i) {
            const LayerRun& run = runs[i];
            const int to = int(std::clamp(qint64(run.start) + std::max(run.length, 0), qint64(0), total));
            const int from = std::clamp(run.start, 0, to);
            if (from >= to)
                continue;
            const int index = run.color ? findIndex(*run.color) : 0;
            if (run.color && !index) {
                newColor = true;
                break;
            }
            if (to <= gapStart) {
                writes[n++] = { quint32(from), quint32(to - from), quint16(index) };
            } else if (from >= gapStart) {
                writes[n++] = { quint32(from + gap), quint32(to - from), quint16(index) };
            } else {
                writes[n++] = { quint32(from), quint32(gapStart - from), quint16(index) };
                writes[n++] = { quint32(gapStart + gap), quint32(to - gapStart), quint16(index) };
            }
        }
        writeBatch(writes.data(), n);
        if (newColor) {
            if (!fill(runs[i].start, runs[i].length, runs[i].color))
                return false;
            ++i;
        }
    }
    return true;
}

void ColorLayer::writeBatch(const Write* writes, size_t count)
{
    quint16* d = m_data.data();
    const size_t total = m_data.size();
    // Each chain of writes that follow one another in the buffer is made
    // with blind stores: a store's overrun lands where the next write goes,
    // and what lay past the chain is put back at its end.
    for (size_t k = 0; k < count;) {
        size_t last = k;
        while (last + 1 < count && writes[last + 1].at == writes[last].at + writes[last].length)
            ++last;
        const size_t end = writes[last].at + writes[last].length;
        const size_t kept = std::min<size_t>(kBlind, total - end);
        quint16 past[kBlind];
        std::memcpy(past, d + end, kept * sizeof(quint16));
        for (; k <= last; ++k) {
            const Write& w = writes[k];
            if (w.length <= size_t(kBlind) && w.at + kBlind <= total)
                fillBlind(d + w.at, w.index);
            else
                fillExact(d + w.at, w.length, w.index);
        }
        std::memcpy(d + end, past, kept * sizeof(quint16));
    }
}

UniformColor ColorLayer::uniformColor(int position, int length) const
{
    const auto [from, to] = clampRange(position, length);
    if (from >= to)
        return {};
    const quint16 first = indexAt(from);
    const quint16* d = m_data.data();
    const int split = std::clamp(m_gapStart, from, to);
    auto differs = [first](quint16 index) { return index != first; };
    if (std::any_of(d + from, d + split, differs)
        || std::any_of(d + split + gapLength(), d + to + gapLength(), differs))
        return { true, std::nullopt };
    return { false, colorOf(first) };
}

std::vector<LayerRun> ColorLayer::runs(int position, int length) const
{
    std::vector<LayerRun> out;
    // A block of a few hundred characters rarely has more runs: one allocation.
    out.reserve(size_t(std::clamp(length / 4, 0, 64)));
    forEachRun(position, length, [&out](const LayerRun& run) { out.push_back(run); });
    return out;
}

void ColorLayer::moveGap(int position)
{
    gap::move(m_data, m_gapStart, m_gapEnd, position);
}

void ColorLayer::ensureGap(int needed)
{
    gap::ensure(m_data, m_gapStart, m_gapEnd, needed);
}

int ColorLayer::intern(std::optional<ColorValue> color, int spareFrom, int spareTo)
{
    if (!color)
        return 0;
    if (const int found = findIndex(*color))
        return found;
    if (tableSize() >= kMaxColors && !compact(spareFrom, spareTo))
        return -1;
    return addColor(*color);
}

int ColorLayer::addColor(ColorValue color)
{
    m_colors.push_back(color);
    // At most half full, so that probes stay short and always end.
    if (m_colors.size() * 2 > m_slots.size()) {
        rehash(std::max<size_t>(kMinSlots, m_slots.size() * 2));
        return int(m_colors.size());
    }
    const size_t mask = m_slots.size() - 1;
    size_t s = slotOf(color, mask);
    while (m_slots[s])
        s = (s + 1) & mask;
    m_slots[s] = quint16(m_colors.size());
    return int(m_colors.size());
}

void ColorLayer::rehash(size_t slotCount)
{
    m_slots.assign(slotCount, 0);
    const size_t mask = slotCount - 1;
    for (size_t i = 0; i < m_colors.size(); ++i) {
        size_t s = slotOf(m_colors[i], mask);
        while (m_slots[s])
            s = (s + 1) & mask;
        m_slots[s] = quint16(i + 1);
    }
}

bool ColorLayer::compact(int spareFrom, int spareTo)
{
    // remap[i]: first whether index i is used, then its new index.
    std::vector<quint16> remap(m_colors.size() + 1, 0);
    const quint16* d = m_data.data();
    auto mark = [&](int from, int to) {
        const int split = std::clamp(m_gapStart, from, to);
        for (int p = from; p < split; ++p)
            remap[d[p]] = 1;
        for (int p = split + gapLength(); p < to + gapLength(); ++p)
            remap[d[p]] = 1;
    };
    mark(0, spareFrom);
    mark(spareTo, size());
    remap[0] = 0;
    std::vector<ColorValue> colors;
    for (size_t i = 1; i < remap.size(); ++i) {
        if (remap[i]) {
            colors.push_back(m_colors[i - 1]);
            remap[i] = quint16(colors.size());
        }
    }
    // Room for one more is what the caller needs; otherwise change nothing.
    if (int(colors.size()) >= kMaxColors)
        return false;
    // The spare range may hold dropped indices: they map to auto until it is
    // overwritten.
    quint16* w = m_data.data();
    for (int p = 0; p < m_gapStart; ++p)
        w[p] = remap[w[p]];
    for (size_t p = size_t(m_gapEnd); p < m_data.size(); ++p)
        w[p] = remap[w[p]];
    m_colors.swap(colors);
    rehash(std::max<size_t>(kMinSlots, std::bit_ceil(m_colors.size() * 2 + 2)));
    return true;
}

} // namespace zarn
