#pragma once

#include "colorizer/colorscan.h"
#include "document/colorvalue.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

// Colouring that follows edits: after each one only the lines whose colours
// can change are scanned again, so the colours stay what a whole colouring
// run would give.
//
// The scan restarts at a line start whose state it knows: one no command,
// procedure or variable run crosses into (a run that crosses a break colours
// the break; any other leaves it plain). Everything after such a line start
// colours the same whatever comes before it. The rescan starts at the last
// known line start before the edit and stops at the first line start past
// it where the new scan and the colours already there are both in that
// state. Positions are those of the raw text (one U+2029 per break).
namespace zarn::colorizer {

struct LiveScheme {
    std::array<ColorValue, 8> colors {}; // by slot
    QString commandCharacter;
};

// What the rescan reads: the text and the colours it has now.
struct LiveText {
    RawPieces raw;
    std::function<std::optional<ColorValue>(int position)> colorAt;
    int size() const { return int(raw.first.size() + raw.second.size()); }
};

// Gets the new colours, [position, position + length) each, in order and not
// overlapping.
using LiveSink = std::function<void(int position, int length, ColorValue color)>;

struct RawRange {
    int from = 0;
    int to = 0;
};

// Recolours what an edit reaches; [editFrom, editTo) is the text it left
// (empty for a deletion). Returns the range recoloured.
RawRange rescan(
    const LiveText& text, int editFrom, int editTo, const LiveScheme& scheme, const LiveSink& sink);

// Colours from `from`, a known line start (0 or one of slice()'s answers),
// on to the first known line start at least `atLeast` characters on, or to
// the end. Returns where the next slice starts: text.size() when done.
int colorSlice(const LiveText& text, int from, int atLeast, const LiveScheme& scheme, const LiveSink& sink);

} // namespace zarn::colorizer
