#pragma once

#include "document/colorlayer.h"
#include "document/formatruns.h"
#include "document/gapbuffer.h"
#include "document/textedit.h"

#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace zarn {

class OffsetMap;

// One change of the tracked copy: at `position`, `removed` characters give
// way to `text` (raw: one U+2029 per break), coloured `color`, in the fonts
// of `fonts` when it is as long as the text, else all in `font`.
struct TrackedEdit {
    int position = 0;
    int removed = 0;
    QString text;
    std::optional<ColorValue> color;
    FormatRuns fonts;
    RichFormat font;
};

// What the edits since the last report changed, as one span of the raw
// text: [position, position + removed) of the text before became
// [position, position + added), with the breaks among them.
struct RawSpan {
    int position = 0;
    int removed = 0;
    int added = 0;
    int removedBreaks = 0;
    int addedBreaks = 0;
};

// The document's own copy of its text and what lies beside it: the raw
// text, a colour per character, the fonts, the colour of an empty first
// line and the edits not yet reported. Nothing else writes them: every
// edit comes through apply() or applyBatch(), a whole new content through
// assign(), and the two changes that are not edits (colours, fonts) through
// their own calls. The offset map is told of every edit.
class TrackedText {
public:
    explicit TrackedText(OffsetMap& map)
        : m_map(map)
    {
    }

    int size() const { return m_text.size(); }
    const GapBuffer& text() const { return m_text; }
    // The whole text in one piece; moves the gap, so it is not const.
    QStringView contiguous() { return m_text.contiguous(); }
    const ColorLayer& colors() const { return m_colors; }
    const FormatRuns& formats() const { return m_formats; }
    std::optional<ColorValue> startColor() const { return m_startColor; }
    // Grows with every change of the text; a cache of it compares.
    quint64 revision() const { return m_revision; }

    void apply(const TrackedEdit& edit);
    // Sorted by position, not overlapping, positions of the text before the
    // batch: one pass over the text and fonts, however many edits.
    void applyBatch(std::span<const TrackedEdit> edits);
    // A whole new content; its fonts and colours are as long as `raw`.
    void assign(QString raw, ColorLayer colors, FormatRuns fonts, std::optional<ColorValue> startColor);

    // Recolours [position, position + length); not an edit.
    void recolor(int position, int length, std::optional<ColorValue> color);
    // Colours runs in order, a later one winning; not an edit.
    bool fillColors(std::span<const LayerRun> runs);
    // The fonts of [position, position + fonts.size()); not an edit.
    void setFonts(int position, const FormatRuns& fonts);

    bool hasEdits() const { return !m_edits.empty(); }
    // The edits since the last take, in order, and the span they cover.
    EditList takeEdits(RawSpan* span = nullptr);

private:
    // [position, position + removed) as an edit will take it away.
    TextEdit removal(int position, int removed, int added) const;
    void note(TextEdit edit, int addedBreaks);

    OffsetMap& m_map;
    GapBuffer m_text;
    ColorLayer m_colors; // as long as m_text
    FormatRuns m_formats; // as long as m_text
    std::optional<ColorValue> m_startColor; // of an empty first line
    EditList m_edits;
    RawSpan m_span;
    quint64 m_revision = 0;
};

} // namespace zarn
