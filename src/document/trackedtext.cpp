/*
 * Keeps text, colours and fonts in step through every edit and records what each edit took away.
 * An edit is first captured by removal(), then written to the three stores, reported to the offset
 * map and passed to note(), which appends it to the pending list and widens one span covering them
 * all. takeEdits() hands that list over and so starts a new reporting period. Recolouring and font
 * changes skip the list, the map and the revision.
 */
#include "trackedtext.h"

#include "document/offsetmap.h"

#include <algorithm>

namespace zarn {

namespace {

constexpr QChar kParagraph = QChar::ParagraphSeparator;

int breaksIn(QStringView s)
{
    return int(s.count(kParagraph));
}

} // namespace

// Must run before the stores change, since it reads the text, colours and fonts about to go. A
// pure insertion leaves both run lists empty.
TextEdit TrackedText::removal(int position, int removed, int added) const
{
    TextEdit e { position, m_text.mid(position, removed), added, {}, {} };
    if (removed > 0) {
        e.removedColors = m_colors.runs(position, removed);
        for (LayerRun& r : e.removedColors)
            r.start -= position;
        e.removedFonts = m_formats.runs(position, removed);
    }
    return e;
}

void TrackedText::note(TextEdit edit, int addedBreaks)
{
    const int position = edit.position;
    const int added = edit.added;
    const int r = int(edit.removed.size());
    const int removedBreaks = breaksIn(edit.removed);
    if (m_edits.empty()) {
        // The first edit after a take overwrites whatever span was left from the last period.
        m_span = { position, r, added, removedBreaks, addedBreaks };
    } else {
        // The union, in the text before this edit; what lies outside the
        // span there was never changed, so it counts on both sides.
        const int from = std::min(m_span.position, position);
        // Example: 5 characters inserted at 10, then 2 removed at 20. The union is [10, 22), 7 of
        // it outside the old span, so the result is 7 removed and 10 added at 10.
        const int to = std::max(m_span.position + m_span.added, position + r);
        const int outside = (to - from) - m_span.added;
        m_span.removed += outside;
        m_span.added = (to - from) - r + added;
        m_span.position = from;
        // Break counts are plain sums: a break added and later removed counts on both sides, and
        // their difference stays right.
        m_span.removedBreaks += removedBreaks;
        m_span.addedBreaks += addedBreaks;
    }
    m_edits.push_back(std::move(edit));
}

void TrackedText::apply(const TrackedEdit& e)
{
    // A position or length out of range is cut to what the text holds, and the clamped values are
    // used for every store.
    const int position = std::clamp(e.position, 0, m_text.size());
    const int removed = std::clamp(e.removed, 0, m_text.size() - position);
    const int added = int(e.text.size());
    TextEdit done = removal(position, removed, added);
    const int removedBreaks = breaksIn(done.removed);
    const int addedBreaks = breaksIn(e.text);
    // Read before the colours are replaced, because the first character's colour is gone
    // afterwards.
    if (position == 0 && removed > 0)
        m_startColor = m_colors.colorAt(0);
    m_colors.replace(position, removed, added, e.color);
    m_text.replace(position, removed, e.text);
    if (e.fonts.size() == added)
        m_formats.replace(position, removed, e.fonts);
    else
        m_formats.replace(position, removed, added, e.font);
    m_map.noteEdit(position, removed, added, removedBreaks, addedBreaks);
    note(std::move(done), addedBreaks);
    ++m_revision;
}

void TrackedText::applyBatch(std::span<const TrackedEdit> edits)
{
    if (edits.empty())
        return;
    if (edits.front().position == 0 && edits.front().removed > 0)
        m_startColor = m_colors.colorAt(0);
    // Last first, so each edit's position still holds: the gaps of the text
    // and the colours walk backwards once over the text.
    std::vector<TextEdit> done;
    done.reserve(edits.size());
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        const int position = std::clamp(it->position, 0, m_text.size());
        const int removed = std::clamp(it->removed, 0, m_text.size() - position);
        done.push_back(removal(position, removed, int(it->text.size())));
        m_colors.replace(position, removed, int(it->text.size()), it->color);
        m_text.replace(position, removed, it->text);
    }
    std::vector<RunEdit> fonts;
    fonts.reserve(edits.size());
    for (const TrackedEdit& e : edits)
        fonts.push_back({ e.position, e.removed, int(e.text.size()), e.font });
    // Takes the positions from before the batch, in ascending order, unlike the backward loop
    // above.
    m_formats.replaceAll(fonts);
    m_map.invalidate();
    // Reported in the order they happened; as positions of the text after
    // the edits before them, each edit's position moves by what the earlier
    // ones added.
    int shift = 0;
    // `done` was filled last edit first, so walking it in reverse gives ascending positions. Edits
    // at 5 (1 removed, 3 added) and 10 are reported at 5 and 12. Breaks can be counted in the
    // finished text, as later edits lie further right and don't move this one.
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        const int at = it->position + shift;
        shift += it->added - int(it->removed.size());
        int addedBreaks = 0;
        for (int p = at; p < at + it->added; ++p)
            addedBreaks += m_text.at(p) == kParagraph;
        it->position = at;
        note(std::move(*it), addedBreaks);
    }
    ++m_revision;
}

void TrackedText::assign(
    QString raw, ColorLayer colors, FormatRuns fonts, std::optional<ColorValue> startColor)
{
    // Recorded as one edit at 0 that replaces the whole old text, so it has to be captured before
    // the stores are overwritten.
    TextEdit before = removal(0, m_text.size(), int(raw.size()));
    m_text.assign(raw);
    const int size = m_text.size();
    raw = QString();
    m_colors = std::move(colors);
    // Colours or fonts of the wrong length are discarded whole, which keeps both as long as the
    // text.
    if (m_colors.size() != size)
        m_colors.reset(size, startColor);
    m_formats = std::move(fonts);
    if (m_formats.size() != size)
        m_formats.reset(size);
    m_startColor = startColor;
    m_map.invalidate();
    int addedBreaks = 0;
    // The gap buffer holds its text in two pieces; counting in each avoids moving the gap.
    for (QStringView piece : { m_text.front(), m_text.back() })
        addedBreaks += breaksIn(piece);
    note(std::move(before), addedBreaks);
    ++m_revision;
}

void TrackedText::recolor(int position, int length, std::optional<ColorValue> color)
{
    m_colors.fill(position, length, color);
}

bool TrackedText::fillColors(std::span<const LayerRun> runs)
{
    return m_colors.fillRuns(runs);
}

void TrackedText::setFonts(int position, const FormatRuns& fonts)
{
    const int from = std::clamp(position, 0, m_formats.size());
    const int length = std::min(fonts.size(), m_formats.size() - from);
    if (length <= 0)
        return;
    if (length == fonts.size()) {
        m_formats.replace(from, length, fonts);
        return;
    }
    // Fonts reaching past the end are clipped run by run. With 100 characters, 20 fonts at 90
    // leave a length of 10, so a run over [5, 15) is set at 95 for 5 characters.
    for (int i = 0; i < fonts.runCount() && fonts.runStart(i) < length; ++i)
        m_formats.setFormat(from + fonts.runStart(i), std::min(fonts.runEnd(i), length) - fonts.runStart(i),
            fonts.runFormat(i));
}

EditList TrackedText::takeEdits(RawSpan* span)
{
    // The span is read before the swap, while the list still tells whether it is valid. It needs
    // no reset, as note() starts it afresh when the list is empty.
    if (span)
        *span = m_edits.empty() ? RawSpan {} : m_span;
    EditList out;
    out.swap(m_edits);
    return out;
}

} // namespace zarn
