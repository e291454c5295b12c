#pragma once

#include "colorizer/colorrun.h"
#include "colorizer/colorscanner.h"

#include <QStringView>
#include <QtGlobal>
#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

namespace zarn::colorizer {

// The token runs of one colouring run over positions nStart .. nStart + nLength
// (1-based, nLength + 1 positions) of `text`, whose line breaks are CR LF.
// Only the first character of `commandCharacter` counts; empty means none.
// Apply the runs in order over the reset range; a later run wins where two
// overlap. Runs are not clipped to the range (a procedure run or a "$1"/"%1"
// pair may paint the character after it) but end at the end of the text, and
// none is empty. Nothing when nLength <= 0. The reset run is not included.
std::vector<ColorRun> scan(QStringView text, int nStart, int nLength, QStringView commandCharacter);

// The same runs in the same order, each handed to
// sink(const ColorRun& run, int rawStart, int rawLength) as it is found;
// nothing is held. For a CR LF text the raw span is the run itself.
template <typename Sink>
void scan(QStringView text, int nStart, int nLength, QStringView commandCharacter, Sink&& sink)
{
    if (nLength <= 0)
        return;
    const qsizetype first = std::max(qsizetype(nStart) - 1, qsizetype(0));
    scanner::Scanner<scanner::CrLfCursor, std::remove_reference_t<Sink>>(
        text.size(), nStart, nLength, commandCharacter, sink)
        .run(scanner::CrLfCursor(text, first));
}

// A document's text as it holds it: two pieces (either side of a gap) with
// one U+2029 per line break.
using RawPieces = std::pair<QStringView, QStringView>;

// scan() of the CR LF text that `raw` stands for (each U+2029 read as CR
// then LF), read in place. Runs stay in CR LF offsets; the raw span holds
// the raw characters they cover, a break when either of its halves is.
template <typename Sink>
void scan(RawPieces raw, int nStart, int nLength, QStringView commandCharacter, Sink&& sink)
{
    if (nLength <= 0)
        return;
    qsizetype size = raw.first.size() + raw.second.size();
    for (QStringView piece : { raw.first, raw.second })
        size += std::count(piece.utf16(), piece.utf16() + piece.size(), scanner::kBreak);
    const qsizetype first = std::max(qsizetype(nStart) - 1, qsizetype(0));
    scanner::Scanner<scanner::RawCursor, std::remove_reference_t<Sink>>(
        size, nStart, nLength, commandCharacter, sink)
        .run(scanner::RawCursor(raw, first));
}

// The slot-0 run that precedes the token runs, cut to the text; empty when
// nLength <= 0.
ColorRun resetRun(qsizetype textLength, int nStart, int nLength);

// Final slot of every character after reset and token runs are applied to
// `base` (one slot per character of `text`; resized with Regular if not).
std::vector<Slot> paint(
    QStringView text, int nStart, int nLength, QStringView commandCharacter, std::vector<Slot> base);

// Progress shown at position p: (p - nStart + 1) * 100 / nLength rounded to
// the nearest integer, halves to even; 0 when nLength <= 0.
int progressPercent(int p, int nStart, int nLength);

} // namespace zarn::colorizer
