#pragma once

#include <QStringView>
#include <QtGlobal>
#include <vector>

namespace zarn::colorizer {

// Colour slots of the scheme; the values index nColorArray.
enum class Slot : quint8 {
    Regular = 0,
    Command = 1,
    Proc = 2,
    Var = 3,
    Bracer = 4,
    Background = 5,
    Notation = 6,
    Operator = 7,
};

// `start` is a 0-based offset into the text (position p is offset p - 1).
struct ColorRun {
    int start;
    int length;
    Slot slot;

    friend bool operator==(const ColorRun&, const ColorRun&) = default;
};

// The token runs of one colouring run over positions nStart .. nStart + nLength
// (1-based, nLength + 1 positions) of `text`, whose line breaks are CR LF.
// Only the first character of `commandCharacter` counts; empty means none.
// Apply the runs in order over the reset range; a later run wins where two
// overlap. Runs are not clipped to the range (a procedure run or a "$1"/"%1"
// pair may paint the character after it) but end at the end of the text, and
// none is empty. Nothing when nLength <= 0. The reset run is not included.
std::vector<ColorRun> scan(QStringView text, int nStart, int nLength, QStringView commandCharacter);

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
