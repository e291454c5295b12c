/*
 * Keeps the undo history as a chain of edits leading back from the current document. m_sinceEntry1
 * leads from the document to entry 1, and each slot's toNewer leads from the next newer entry to
 * that slot's own. Reading an entry reverts these lists in turn and starts afresh at a slot with
 * its own text. Each document change must therefore reach either record() or track(), once and in
 * order, or the lists no longer fit the text passed in.
 */
#include "undoring.h"

#include <algorithm>
#include <utility>

namespace zarn {

void UndoRing::record(const EditList& change)
{
    Slot newer;
    newer.absolute = false;
    Slot second = std::move(m_slots[0]);
    if (!second.absolute) {
        // Old entry 1 = now, with this change and then the edits made since
        // it was recorded reverted.
        second.toNewer = std::move(m_sinceEntry1);
        // The new change goes last because reverting walks a list from its end.
        second.toNewer.insert(second.toNewer.end(), change.begin(), change.end());
    }
    // Runs from the oldest slot down, so each is moved on before it is overwritten.
    for (int k = kEntries - 1; k >= 2; --k)
        m_slots[size_t(k)] = std::move(m_slots[size_t(k - 1)]);
    m_slots[1] = std::move(second);
    m_slots[0] = std::move(newer);
    m_sinceEntry1.clear();
}

void UndoRing::track(const EditList& change)
{
    // An entry 1 with its own text needs no way back from the document, so nothing is stored.
    if (!m_slots[0].absolute)
        m_sinceEntry1.insert(m_sinceEntry1.end(), change.begin(), change.end());
}

QString UndoRing::entry(int k, const QString& currentRaw) const
{
    if (k < 1 || k > kEntries)
        return {};
    QString t;
    if (m_slots[0].absolute) {
        t = m_slots[0].text;
    } else {
        t = currentRaw;
        revertEdits(t, m_sinceEntry1);
    }
    // Slot i holds entry i + 1. For k = 3 the text goes from entry 1 to entry 2 through slot 1,
    // then to entry 3 through slot 2.
    for (int i = 1; i < k; ++i) {
        const Slot& s = m_slots[size_t(i)];
        if (s.absolute)
            t = s.text;
        else
            revertEdits(t, s.toNewer);
    }
    return t;
}

namespace {

// What revertEdits() does to the text, done to its colours and fonts.
void revertFormats(const EditList& edits, ColorLayer& colors, FormatRuns& fonts)
{
    // Last edit first, since each position counts in the text as that edit left it.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        const int removed = int(it->removed.size());
        colors.replace(it->position, it->added, removed);
        for (const LayerRun& r : it->removedColors)
            colors.fill(it->position + r.start, r.length, r.color);
        FormatRuns back;
        for (const FormatRun& r : it->removedFonts)
            back.append(r.length, r.format);
        // Recorded runs that do not cover the removed text exactly, or none at all, give way to
        // default ones of the right length, so the fonts stay as long as the text.
        if (back.size() != removed)
            back.reset(removed);
        fonts.replace(it->position, it->added, back);
    }
}

} // namespace

void UndoRing::entryFormats(int k, ColorLayer& colors, FormatRuns& fonts) const
{
    if (k < 1 || k > kEntries)
        return;
    auto fromText = [&](const QString& text) {
        colors.reset(int(text.size()));
        fonts.reset(int(text.size()));
    };
    if (m_slots[0].absolute)
        fromText(m_slots[0].text);
    else
        revertFormats(m_sinceEntry1, colors, fonts);
    for (int i = 1; i < k; ++i) {
        const Slot& s = m_slots[size_t(i)];
        if (s.absolute)
            fromText(s.text);
        else
            revertFormats(s.toNewer, colors, fonts);
    }
}

void UndoRing::shiftUp()
{
    Slot& second = m_slots[1];
    if (second.absolute) {
        // The new entry 1 brings its own text, so edits leading to the old one are of no use.
        m_sinceEntry1.clear();
    } else {
        // The new entry 1 is the old entry 2: reach the document from it
        // through the old entry 1.
        EditList since = std::move(second.toNewer);
        since.insert(since.end(), m_sinceEntry1.begin(), m_sinceEntry1.end());
        m_sinceEntry1 = std::move(since);
    }
    // Each older slot is stored relative to its newer neighbour, and those
    // move up together, so their chains stay valid.
    for (int k = 0; k < kEntries - 1; ++k)
        m_slots[size_t(k)] = std::move(m_slots[size_t(k + 1)]);
    // Entry 5 keeps its value, which is now entry 4's.
    const Slot& fourth = m_slots[kEntries - 2];
    Slot& last = m_slots[kEntries - 1];
    // When entry 4 is relative, the empty toNewer left here makes entry 5 read the same as entry
    // 4.
    last = {};
    last.absolute = fourth.absolute;
    if (fourth.absolute)
        last.text = fourth.text;
}

size_t UndoRing::memoryBytes() const
{
    auto edits = [](const EditList& list) {
        size_t n = list.capacity() * sizeof(TextEdit);
        for (const TextEdit& e : list)
            n += size_t(e.removed.capacity()) * sizeof(QChar);
        return n;
    };
    size_t total = edits(m_sinceEntry1);
    for (const Slot& s : m_slots)
        total += size_t(s.text.capacity()) * sizeof(QChar) + edits(s.toNewer);
    return total;
}

void UndoRing::clear()
{
    // Fresh slots are absolute and empty, so track() stores nothing until the next record().
    m_slots = {};
    m_sinceEntry1.clear();
}

TextEdit minimalEdit(QStringView from, QStringView to)
{
    const qsizetype shorter = std::min(from.size(), to.size());
    qsizetype prefix = 0;
    while (prefix < shorter && from[prefix] == to[prefix])
        ++prefix;
    if (prefix == from.size() && prefix == to.size())
        return {};
    // The suffix may use only what the prefix left, or the two would overlap: "aa" to "aaa" has
    // prefix 2 and suffix 0, giving one character added at position 2.
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && from[from.size() - 1 - suffix] == to[to.size() - 1 - suffix])
        ++suffix;
    const qsizetype removed = from.size() - prefix - suffix;
    // For "abcd" to "axd", prefix and suffix are both 1: at position 1, "bc" is removed and one
    // character added.
    return { int(prefix), from.mid(prefix, removed).toString(), int(to.size() - prefix - suffix), {}, {} };
}

} // namespace zarn
