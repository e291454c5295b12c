#include "colorlayer.h"

#include "document/gapbuffer.h"

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

namespace zarn {

namespace {

constexpr int kBlind = 16; // characters of a blind write
// A few colours rarely share a slot: a look-up is one probe.
constexpr size_t kMinSlots = 64;

// Eight bytes of copies of v.
template <typename T> constexpr quint64 broadcast(T v)
{
    return quint64(v) * (sizeof(T) == 1 ? 0x0101010101010101ull : 0x0001000100010001ull);
}

// n copies of v, exactly: a short run takes two overlapping stores rather
// than a loop whose length the branch predictor cannot guess.
template <typename T> void fillExact(T* p, size_t n, T v)
{
    constexpr size_t k16 = 16 / sizeof(T); // elements in 16 bytes
    const quint64 w = broadcast(v);
    const quint64 x[2] = { w, w };
    if (n > 2 * k16) {
        std::fill_n(p, n, v);
    } else if (n >= k16) {
        std::memcpy(p, x, 16);
        std::memcpy(p + n - k16, x, 16);
    } else if (n >= k16 / 2) {
        std::memcpy(p, x, 8);
        std::memcpy(p + n - k16 / 2, x, 8);
    } else if (n >= k16 / 4) {
        std::memcpy(p, x, 4);
        std::memcpy(p + n - k16 / 4, x, 4);
    } else if (n >= k16 / 8) {
        std::memcpy(p, x, 2);
        std::memcpy(p + n - k16 / 8, x, 2);
    } else if (n == 1) {
        *p = v;
    }
}

// kBlind copies of v whatever the run's length: one store, no branch. The
// caller puts back what lay past the run.
template <typename T> void fillBlind(T* p, T v)
{
    const quint64 w = broadcast(v);
    const quint64 x[4] = { w, w, w, w };
    static_assert(sizeof x >= kBlind * sizeof(T));
    std::memcpy(p, x, kBlind * sizeof(T));
}

// The indices of a copy: the content without the gap.
template <typename T>
void copyContent(const std::vector<T>& from, int gapStart, int gapEnd, std::vector<T>& to)
{
    to.resize(from.size() - size_t(gapEnd - gapStart));
    std::copy(from.data(), from.data() + gapStart, to.data());
    std::copy(from.data() + gapEnd, from.data() + from.size(), to.data() + gapStart);
}

template <typename T> void release(std::vector<T>& v)
{
    std::vector<T>().swap(v);
}

} // namespace

// `length` characters of `index` at `at` in the buffer, on one side of the gap.
struct ColorLayer::Write {
    quint32 at;
    quint32 length;
    quint16 index;
};

ColorLayer::ColorLayer(const ColorLayer& other)
{
    *this = other;
}

ColorLayer& ColorLayer::operator=(const ColorLayer& other)
{
    if (this == &other)
        return *this;
    // Reuses the buffer of the same width: a restore is followed by edits
    // that want its room, and a snapshot's spare is filled again.
    m_size = other.m_size;
    m_width = other.m_width;
    m_uniform = other.m_uniform;
    m_gapStart = m_gapEnd = other.m_width == Width::Uniform ? 0 : other.m_size;
    switch (other.m_width) {
    case Width::Uniform:
        release(m_bytes);
        release(m_words);
        break;
    case Width::Byte:
        release(m_words);
        copyContent(other.m_bytes, other.m_gapStart, other.m_gapEnd, m_bytes);
        break;
    case Width::Word:
        release(m_bytes);
        copyContent(other.m_words, other.m_gapStart, other.m_gapEnd, m_words);
        break;
    }
    m_colors = other.m_colors;
    m_slots = other.m_slots;
    return *this;
}

ColorLayer::ColorLayer(ColorLayer&& other) noexcept
{
    *this = std::move(other);
}

ColorLayer& ColorLayer::operator=(ColorLayer&& other) noexcept
{
    if (this == &other)
        return *this;
    m_size = std::exchange(other.m_size, 0);
    m_width = std::exchange(other.m_width, Width::Uniform);
    m_uniform = std::exchange(other.m_uniform, 0);
    m_bytes = std::move(other.m_bytes);
    m_words = std::move(other.m_words);
    m_gapStart = std::exchange(other.m_gapStart, 0);
    m_gapEnd = std::exchange(other.m_gapEnd, 0);
    m_colors = std::move(other.m_colors);
    m_slots = std::move(other.m_slots);
    other.m_bytes.clear();
    other.m_words.clear();
    other.m_colors.clear();
    other.m_slots.clear();
    return *this;
}

size_t ColorLayer::memoryBytes() const
{
    return m_bytes.capacity() + m_words.capacity() * sizeof(quint16)
        + m_colors.capacity() * sizeof(ColorValue) + m_slots.capacity() * sizeof(quint16);
}

void ColorLayer::reset(int size, std::optional<ColorValue> color)
{
    // No buffer kept: a smaller text does not keep the old one's memory.
    release(m_bytes);
    release(m_words);
    m_colors.clear();
    m_slots.clear();
    m_width = Width::Uniform;
    m_size = std::max(size, 0);
    m_gapStart = m_gapEnd = 0;
    m_uniform = m_size > 0 ? quint16(intern(color, 0, 0)) : 0;
}

void ColorLayer::materialize(int gapAt, int gapLength)
{
    const size_t total = size_t(m_size) + size_t(gapLength);
    const auto make = [&](auto& cells) {
        using T = typename std::decay_t<decltype(cells)>::value_type;
        std::vector<T> made(total);
        std::fill_n(made.data(), gapAt, T(m_uniform));
        std::fill(made.data() + gapAt + gapLength, made.data() + total, T(m_uniform));
        cells.swap(made);
    };
    if (tableSize() <= kByteColors) {
        make(m_bytes);
        m_width = Width::Byte;
    } else {
        make(m_words);
        m_width = Width::Word;
    }
    m_gapStart = gapAt;
    m_gapEnd = gapAt + gapLength;
}

bool ColorLayer::replace(int position, int removed, int added, std::optional<ColorValue> color)
{
    position = std::clamp(position, 0, size());
    removed = std::clamp(removed, 0, size() - position);
    added = std::max(added, 0);
    if (removed == 0 && added == 0)
        return true;
    if (m_width != Width::Uniform) {
        moveGap(position);
        m_gapEnd += removed;
    }
    m_size -= removed;
    if (added == 0)
        return true;
    // After the removal, so that colours only the removed text used are free.
    int index = intern(color, position, position);
    const bool ok = index >= 0;
    if (!ok)
        index = 0;
    if (m_width == Width::Uniform) {
        if (index == m_uniform || m_size == 0) {
            m_uniform = quint16(index);
            m_size += added;
            return ok;
        }
        // The room ensureGap() would make, in the same allocation.
        materialize(position, std::max(added, std::max(4096, m_size / 8)));
    }
    ensureGap(added);
    if (m_width == Width::Byte)
        std::fill_n(m_bytes.data() + m_gapStart, added, quint8(index));
    else
        std::fill_n(m_words.data() + m_gapStart, added, quint16(index));
    m_gapStart += added;
    m_size += added;
    return ok;
}

template <typename T> void ColorLayer::fillCells(std::vector<T>& cells, int from, int to, quint16 index)
{
    T* d = cells.data();
    const T v = T(index);
    if (to <= m_gapStart) {
        fillExact(d + from, size_t(to - from), v);
    } else if (from >= m_gapStart) {
        fillExact(d + from + gapLength(), size_t(to - from), v);
    } else {
        fillExact(d + from, size_t(m_gapStart - from), v);
        fillExact(d + m_gapEnd, size_t(to - m_gapStart), v);
    }
}

bool ColorLayer::fill(int position, int length, std::optional<ColorValue> color)
{
    const auto [from, to] = clampRange(position, length);
    if (from >= to)
        return true;
    const int index = intern(color, from, to);
    if (index < 0)
        return false;
    if (m_width == Width::Uniform) {
        if (index == m_uniform)
            return true;
        if (from == 0 && to == m_size) {
            m_uniform = quint16(index);
            return true;
        }
        materialize(m_size, 0);
    }
    if (m_width == Width::Byte)
        fillCells(m_bytes, from, to, quint16(index));
    else
        fillCells(m_words, from, to, quint16(index));
    return true;
}

bool ColorLayer::fillRuns(std::span<const LayerRun> runs)
{
    size_t i = 0;
    bool ok = true;
    while (i < runs.size() && ok) {
        switch (m_width) {
        case Width::Uniform:
            // Until a run makes it two colours.
            ok = fill(runs[i].start, runs[i].length, runs[i].color);
            ++i;
            break;
        case Width::Byte:
            i = fillBatches<quint8>(runs, i, &ok);
            break;
        case Width::Word:
            i = fillBatches<quint16>(runs, i, &ok);
            break;
        }
    }
    return ok;
}

template <typename T> size_t ColorLayer::fillBatches(std::span<const LayerRun> runs, size_t i, bool* ok)
{
    // Runs whose colours are in the table are gathered as writes to the
    // buffer; a new colour goes through fill(), which may compact the
    // table or widen the layer, between two batches.
    std::vector<T>& cells = [this]() -> std::vector<T>& {
        if constexpr (sizeof(T) == 1)
            return m_bytes;
        else
            return m_words;
    }();
    constexpr size_t kBatch = 256;
    std::array<Write, kBatch> writes;
    const qint64 total = size();
    const int gapStart = m_gapStart;
    const int gap = gapLength();
    *ok = true;
    while (i < runs.size()) {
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
        writeBatch(cells.data(), cells.size(), writes.data(), n);
        if (newColor) {
            *ok = fill(runs[i].start, runs[i].length, runs[i].color);
            return i + 1;
        }
    }
    return i;
}

template <typename T> void ColorLayer::writeBatch(T* d, size_t total, const Write* writes, size_t count)
{
    // Each chain of writes that follow one another in the buffer is made
    // with blind stores: a store's overrun lands where the next write goes,
    // and what lay past the chain is put back at its end.
    for (size_t k = 0; k < count;) {
        size_t last = k;
        while (last + 1 < count && writes[last + 1].at == writes[last].at + writes[last].length)
            ++last;
        const size_t end = writes[last].at + writes[last].length;
        const size_t kept = std::min<size_t>(kBlind, total - end);
        T past[kBlind];
        std::memcpy(past, d + end, kept * sizeof(T));
        for (; k <= last; ++k) {
            const Write& w = writes[k];
            if (w.length <= size_t(kBlind) && w.at + kBlind <= total)
                fillBlind(d + w.at, T(w.index));
            else
                fillExact(d + w.at, w.length, T(w.index));
        }
        std::memcpy(d + end, past, kept * sizeof(T));
    }
}

template <typename T> bool ColorLayer::anyOtherThan(const T* d, int from, int to, quint16 index) const
{
    const int split = std::clamp(m_gapStart, from, to);
    auto differs = [index](T i) { return i != index; };
    return std::any_of(d + from, d + split, differs)
        || std::any_of(d + split + gapLength(), d + to + gapLength(), differs);
}

UniformColor ColorLayer::uniformColor(int position, int length) const
{
    const auto [from, to] = clampRange(position, length);
    if (from >= to)
        return {};
    const quint16 first = indexAt(from);
    const bool mixed = m_width == Width::Byte ? anyOtherThan(m_bytes.data(), from, to, first)
        : m_width == Width::Word              ? anyOtherThan(m_words.data(), from, to, first)
                                              : false;
    if (mixed)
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
    if (m_width == Width::Byte)
        gap::move(m_bytes, m_gapStart, m_gapEnd, position);
    else if (m_width == Width::Word)
        gap::move(m_words, m_gapStart, m_gapEnd, position);
}

void ColorLayer::ensureGap(int needed)
{
    if (m_width == Width::Byte)
        gap::ensure(m_bytes, m_gapStart, m_gapEnd, needed);
    else if (m_width == Width::Word)
        gap::ensure(m_words, m_gapStart, m_gapEnd, needed);
}

int ColorLayer::intern(std::optional<ColorValue> color, int spareFrom, int spareTo)
{
    if (!color)
        return 0;
    if (const int found = findIndex(*color))
        return found;
    const int reach = m_width == Width::Byte ? kByteColors : kMaxColors;
    if (tableSize() >= reach && !makeRoom(spareFrom, spareTo))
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

std::vector<quint16> ColorLayer::usedIndices(int spareFrom, int spareTo) const
{
    std::vector<quint16> used(m_colors.size() + 1, 0);
    const auto mark = [&](const auto* d, int from, int to) {
        const int split = std::clamp(m_gapStart, from, to);
        for (int p = from; p < split; ++p)
            used[d[p]] = 1;
        for (int p = split + gapLength(); p < to + gapLength(); ++p)
            used[d[p]] = 1;
    };
    for (const auto& [from, to] : { std::pair { 0, spareFrom }, std::pair { spareTo, size() } }) {
        if (from >= to)
            continue;
        if (m_width == Width::Uniform)
            used[m_uniform] = 1;
        else if (m_width == Width::Byte)
            mark(m_bytes.data(), from, to);
        else
            mark(m_words.data(), from, to);
    }
    return used;
}

template <typename From, typename To>
void ColorLayer::convertCells(std::vector<From>& from, std::vector<To>& to, const std::vector<quint16>* remap)
{
    // The gap may hold indices of an older, longer table: it is skipped.
    const auto convert = [&](const From* in, To* out, size_t n) {
        if (remap)
            for (size_t i = 0; i < n; ++i)
                out[i] = To((*remap)[in[i]]);
        else
            std::copy_n(in, n, out);
    };
    const size_t tail = from.size() - size_t(m_gapEnd);
    if constexpr (std::is_same_v<From, To>) {
        convert(from.data(), from.data(), size_t(m_gapStart));
        convert(from.data() + m_gapEnd, from.data() + m_gapEnd, tail);
    } else {
        std::vector<To> made(from.size());
        convert(from.data(), made.data(), size_t(m_gapStart));
        convert(from.data() + m_gapEnd, made.data() + m_gapEnd, tail);
        to.swap(made);
        release(from);
    }
}

bool ColorLayer::makeRoom(int spareFrom, int spareTo)
{
    // remap[i]: first whether index i is used, then its new index.
    std::vector<quint16> remap = usedIndices(spareFrom, spareTo);
    remap[0] = 0;
    std::vector<ColorValue> colors;
    for (size_t i = 1; i < remap.size(); ++i) {
        if (remap[i]) {
            colors.push_back(m_colors[i - 1]);
            remap[i] = quint16(colors.size());
        }
    }
    const int used = int(colors.size());
    // A byte layer whose colours are mostly in use widens, keeping its
    // table: dropping a few entries would only bring the next scan soon.
    if (m_width == Width::Byte && used > kByteColors / 2) {
        convertCells(m_bytes, m_words, nullptr);
        m_width = Width::Word;
        return true;
    }
    // Room for one more is what the caller needs; otherwise change nothing.
    if (used >= kMaxColors)
        return false;
    // The spare range may hold dropped indices: they map to auto until it is
    // overwritten. A wide layer with few colours left narrows.
    switch (m_width) {
    case Width::Uniform:
        m_uniform = remap[m_uniform];
        break;
    case Width::Byte:
        convertCells(m_bytes, m_bytes, &remap);
        break;
    case Width::Word:
        if (used <= kByteColors / 2) {
            convertCells(m_words, m_bytes, &remap);
            m_width = Width::Byte;
        } else {
            convertCells(m_words, m_words, &remap);
        }
        break;
    }
    m_colors.swap(colors);
    rehash(std::max<size_t>(kMinSlots, std::bit_ceil(m_colors.size() * 2 + 2)));
    return true;
}

} // namespace zarn
