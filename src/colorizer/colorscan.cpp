/*
 * Turns the scanner's token runs into a list or into one slot per character. Painting resets the
 * range to Regular first, then lays the runs on in scan order. No state is kept between calls.
 */
#include "colorizer/colorscan.h"

#include <algorithm>
#include <cmath>

namespace zarn::colorizer {

namespace {

double roundHalfEven(double x)
{
    const double lower = std::floor(x);
    const double fraction = x - lower;
    // A tie goes to the even neighbour: 12.5 gives 12, 37.5 gives 38.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0))
        return lower + 1.0;
    return lower;
}

} // namespace

std::vector<ColorRun> scan(QStringView text, int nStart, int nLength, QStringView commandCharacter)
{
    std::vector<ColorRun> runs;
    if (nLength <= 0)
        return runs;
    const qint64 examined = std::min<qint64>(qint64(nStart) + nLength, text.size());
    // Room for one run per four examined characters; a low guess only costs reallocations.
    runs.reserve(std::size_t(std::max<qint64>(examined - std::max(nStart - 1, 0), 0) / 4 + 4));
    scan(
        text, nStart, nLength, commandCharacter, [&runs](const ColorRun& r, int, int) { runs.push_back(r); });
    return runs;
}

ColorRun resetRun(qsizetype textLength, int nStart, int nLength)
{
    if (nLength <= 0)
        return { 0, 0, Slot::Regular };
    const qint64 start = std::clamp<qint64>(qint64(nStart) - 1, 0, textLength);
    // The range spans nLength + 1 characters: nStart 3 and nLength 4 give offsets 2 up to 7,
    // length 5, if the text reaches that far.
    const qint64 end = std::clamp<qint64>(qint64(nStart) + nLength, start, textLength);
    return { int(start), int(end - start), Slot::Regular };
}

std::vector<Slot> paint(
    QStringView text, int nStart, int nLength, QStringView commandCharacter, std::vector<Slot> base)
{
    base.resize(std::size_t(text.size()), Slot::Regular);
    if (nLength <= 0)
        return base;
    const ColorRun reset = resetRun(text.size(), nStart, nLength);
    std::fill_n(base.begin() + reset.start, reset.length, Slot::Regular);
    // Runs may pass the reset range but end within the text, so the fill stays inside base.
    for (const ColorRun& r : scan(text, nStart, nLength, commandCharacter))
        std::fill_n(base.begin() + r.start, r.length, r.slot);
    return base;
}

int progressPercent(int p, int nStart, int nLength)
{
    if (nLength <= 0)
        return 0;
    // The last position exceeds 100: nLength 4 at p = nStart + 4 gives 125.
    return int(roundHalfEven((double(p) - nStart + 1.0) * 100.0 / nLength));
}

} // namespace zarn::colorizer
