#pragma once

#include "document/colorvalue.h"

#include <QtGlobal>
#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace zarn {

// [start, start + length) in one colour; no value is auto: no colour of its
// own (the view's text colour, \cf0 in rich text).
struct LayerRun {
    int start = 0;
    int length = 0;
    std::optional<ColorValue> color;
    bool operator==(const LayerRun&) const = default;
};

// What uniformColor() finds over a range: `mixed` when it holds more than one
// colour (then `color` is empty), else the one colour of every character.
struct UniformColor {
    bool mixed = false;
    std::optional<ColorValue> color;
    bool operator==(const UniformColor&) const = default;
};

// The colour of every character of a raw text (one character per paragraph
// break, positions as Qt's), kept beside the text rather than in it: an
// index per character into a table of colour values, in a gap buffer, so
// that an edit costs its length plus the distance from the previous one.
// A layer of one colour throughout (a plain script: all auto) holds no
// index at all, only its size, until a fill or an edit gives it a second
// colour. The indices are a byte each while the table holds at most
// kByteColors colours, 16 bits once it holds more. The table holds values,
// not scheme slots, and only grows until it would pass what the indices
// can reach; then entries no character uses are dropped, and a byte layer
// whose colours are mostly in use widens instead.
//
// A range (position, length) is cut to [0, size()). Only fill(), fillRuns()
// and replace() can fail: when a colour is new and more than kMaxColors
// distinct colours would be in use.
class ColorLayer {
public:
    static constexpr int kMaxColors = 65535; // table entries; index 0 is auto
    static constexpr int kByteColors = 255; // entries a byte layer holds

    ColorLayer() = default;
    // Copies only the characters (the gap is dropped) and the table.
    ColorLayer(const ColorLayer& other);
    ColorLayer& operator=(const ColorLayer& other);
    // Leave `other` empty.
    ColorLayer(ColorLayer&& other) noexcept;
    ColorLayer& operator=(ColorLayer&& other) noexcept;

    int size() const { return m_size; }
    // Colour values in the table, in use or not (auto not counted).
    int tableSize() const { return int(m_colors.size()); }
    // Bytes an index takes: 0 while the layer is of one colour, else 1 or 2.
    int indexBytes() const { return m_width == Width::Uniform ? 0 : m_width == Width::Byte ? 1 : 2; }
    // The bytes it holds besides the object itself, for the memory figure.
    size_t memoryBytes() const;

    // Replaces the whole content: `size` characters (at least 0) of `color`,
    // and a table of only that colour.
    void reset(int size, std::optional<ColorValue> color = std::nullopt);
    // Follows a text edit: at `position` (clamped), `removed` characters
    // (clamped) give way to `added` ones (at least 0) of `color`. The edit is
    // always made; false when the colour did not fit, and the added
    // characters are auto.
    bool replace(int position, int removed, int added, std::optional<ColorValue> color = std::nullopt);
    // Recolours a range; not an edit. False when the colour did not fit, and
    // then nothing changed.
    bool fill(int position, int length, std::optional<ColorValue> color);
    // fill() of each run in order, a later one winning where two overlap;
    // several times faster over the many short runs of a colouring pass.
    // False when a colour did not fit: the runs before it are made, not the
    // rest.
    bool fillRuns(std::span<const LayerRun> runs);

    // Auto outside [0, size()).
    std::optional<ColorValue> colorAt(int position) const
    {
        return position >= 0 && position < size() ? colorOf(indexAt(position)) : std::nullopt;
    }
    // Not mixed and auto for an empty range.
    UniformColor uniformColor(int position, int length) const;
    // The maximal runs of one colour over the range, in order; none when it
    // is empty. Reads only the range.
    std::vector<LayerRun> runs(int position, int length) const;
    // Calls visit(const LayerRun&) for each of runs(position, length), with
    // no allocation.
    template <typename F> void forEachRun(int position, int length, F&& visit) const;
    // The whole layer, for a writer.
    template <typename F> void forEachRun(F&& visit) const { forEachRun(0, size(), visit); }

    // A copy to hand back to restore(): colours only, independent of later
    // edits.
    ColorLayer snapshot() const { return *this; }
    void restore(const ColorLayer& snapshot) { *this = snapshot; }

private:
    enum class Width : quint8 { Uniform, Byte, Word };

    int gapLength() const { return m_gapEnd - m_gapStart; }
    int cellAt(int position) const { return position < m_gapStart ? position : position + gapLength(); }
    quint16 indexAt(int position) const
    {
        switch (m_width) {
        case Width::Uniform:
            break;
        case Width::Byte:
            return m_bytes[size_t(cellAt(position))];
        case Width::Word:
            return m_words[size_t(cellAt(position))];
        }
        return m_uniform;
    }
    std::optional<ColorValue> colorOf(quint16 index) const
    {
        return index ? std::optional<ColorValue>(m_colors[index - 1u]) : std::nullopt;
    }
    // [position, position + length) cut to [0, size()).
    std::pair<int, int> clampRange(int position, int length) const
    {
        const int end = int(std::clamp(qint64(position) + std::max(length, 0), qint64(0), qint64(size())));
        return { std::clamp(position, 0, end), end };
    }
    template <typename T, typename F> void scanRuns(const T* data, int from, int to, F& visit) const;
    template <typename T> bool anyOtherThan(const T* data, int from, int to, quint16 index) const;

    struct Write;
    template <typename T> static void writeBatch(T* data, size_t total, const Write* writes, size_t count);
    // Gathers runs from `next` on into batches until one brings a colour
    // the table lacks, which goes through fill(); returns the run after it,
    // or runs.size(). False in *ok when that colour did not fit.
    template <typename T> size_t fillBatches(std::span<const LayerRun> runs, size_t next, bool* ok);
    template <typename T> void fillCells(std::vector<T>& cells, int from, int to, quint16 index);
    // Gives a uniform layer its indices, with a gap of `gapLength` at
    // `gapAt`: bytes when the table allows.
    void materialize(int gapAt, int gapLength);
    void moveGap(int position);
    void ensureGap(int needed);
    // The index of `color`, added if new; -1 when the table is full of
    // colours in use outside [spareFrom, spareTo), which is about to be
    // overwritten.
    int intern(std::optional<ColorValue> color, int spareFrom, int spareTo);
    // Fibonacci hashing: the high bits of the product spread close values.
    static size_t slotOf(ColorValue color, size_t mask) { return size_t((color * 0x9E3779B1u) >> 15) & mask; }
    // The index of `color` in the table, 0 when it is not there.
    int findIndex(ColorValue color) const
    {
        if (m_slots.empty())
            return 0;
        const size_t mask = m_slots.size() - 1;
        for (size_t s = slotOf(color, mask);; s = (s + 1) & mask) {
            const quint16 index = m_slots[s];
            if (index == 0 || m_colors[index - 1u] == color)
                return index;
        }
    }
    int addColor(ColorValue color);
    void rehash(size_t slotCount);
    // Room for one more colour in the table: unused entries dropped, or a
    // byte layer widened. False when every entry is in use outside the
    // spare range and the indices can reach no more.
    bool makeRoom(int spareFrom, int spareTo);
    // remap[i] is 1 where index i is in use outside [spareFrom, spareTo).
    std::vector<quint16> usedIndices(int spareFrom, int spareTo) const;
    // Every index i becomes remap[i], in cells of `To`; the gap is kept.
    template <typename From, typename To>
    void convertCells(std::vector<From>& from, std::vector<To>& to, const std::vector<quint16>* remap);

    int m_size = 0;
    Width m_width = Width::Uniform;
    quint16 m_uniform = 0; // the index of every character while Uniform
    // The indices of a Byte or Word layer, with the gap [m_gapStart,
    // m_gapEnd); the other vector is empty, both are while Uniform.
    std::vector<quint8> m_bytes;
    std::vector<quint16> m_words;
    int m_gapStart = 0;
    int m_gapEnd = 0;
    std::vector<ColorValue> m_colors; // index i is m_colors[i - 1]; values are distinct
    std::vector<quint16> m_slots; // an open-addressing hash of m_colors: index, 0 empty
};

template <typename T, typename F> void ColorLayer::scanRuns(const T* data, int from, int to, F& visit) const
{
    T current = data[cellAt(from)];
    int start = from;
    // base[p] is the index of character p on either side of the gap.
    auto scan = [&](const T* base, int begin, int end) {
        for (int p = begin; p < end; ++p) {
            if (base[p] != current) {
                visit(LayerRun { start, p - start, colorOf(current) });
                start = p;
                current = base[p];
            }
        }
    };
    const int split = std::clamp(m_gapStart, from, to);
    scan(data, from, split);
    scan(data + gapLength(), split, to);
    visit(LayerRun { start, to - start, colorOf(current) });
}

template <typename F> void ColorLayer::forEachRun(int position, int length, F&& visit) const
{
    const auto [from, to] = clampRange(position, length);
    if (from >= to)
        return;
    switch (m_width) {
    case Width::Uniform:
        visit(LayerRun { from, to - from, colorOf(m_uniform) });
        break;
    case Width::Byte:
        scanRuns(m_bytes.data(), from, to, visit);
        break;
    case Width::Word:
        scanRuns(m_words.data(), from, to, visit);
        break;
    }
}

} // namespace zarn
