// After every edit the rescan must leave exactly the colours a whole
// colouring run gives, however the edits fall: runs over line breaks, notes,
// raw blocks, escapes, a text split at its gap, a new command character.
#include "colorizer/liverescan.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <vector>

using namespace zarn;
using namespace zarn::colorizer;

namespace {

constexpr QChar kBreak = QChar::ParagraphSeparator;

LiveScheme scheme(QString command = QStringLiteral("/"))
{
    LiveScheme s;
    for (int k = 0; k < 8; ++k)
        s.colors[size_t(k)] = ColorValue(0x101010u * ColorValue(k + 1));
    s.commandCharacter = command;
    return s;
}

using Colors = std::vector<std::optional<ColorValue>>;

// What Colorize All paints over the whole raw text.
Colors whole(const QString& raw, const LiveScheme& s)
{
    Colors out(size_t(raw.size()), s.colors[0]);
    scan(RawPieces { raw, {} }, 1, int(raw.size()) * 2 + 1, s.commandCharacter,
        [&](const ColorRun& r, int rawStart, int rawLength) {
            for (int i = rawStart; i < rawStart + rawLength && i < int(raw.size()); ++i)
                out[size_t(i)] = s.colors[size_t(r.slot)];
        });
    return out;
}

// The text cut at `gap`, as a document holds it.
LiveText textOf(const QString& raw, int gap, const Colors& colors)
{
    const QStringView v(raw);
    return { { v.first(gap), v.sliced(gap) }, [&colors](int p) { return colors[size_t(p)]; } };
}

LiveSink sinkInto(Colors& colors)
{
    return [&colors](int p, int n, ColorValue c) {
        for (int i = p; i < p + n; ++i)
            colors[size_t(i)] = c;
    };
}

// Pieces of scripts an edit puts in: each can open or close a run that
// crosses lines.
const QStringList kPieces = {
    QStringLiteral("/var"),
    QStringLiteral("/action {x} {y;z}"),
    QStringLiteral("/~ a note {"),
    QStringLiteral("/& raw"),
    QStringLiteral("/*"),
    QStringLiteral("$name"),
    QStringLiteral("$1"),
    QStringLiteral("%1"),
    QStringLiteral("@Len("),
    QStringLiteral(")"),
    QStringLiteral("\\"),
    QStringLiteral("\\/"),
    QStringLiteral("\\$x"),
    QStringLiteral(" "),
    QStringLiteral(";"),
    QStringLiteral("{"),
    QStringLiteral("}"),
    QStringLiteral("\"=<>"),
    QStringLiteral("#"),
    QStringLiteral("word"),
    QString(kBreak),
    QString(kBreak),
    QString(kBreak) + QStringLiteral("  "),
};

struct Model {
    QString raw;
    Colors colors;
};

// One random edit, the text it leaves [from, to) coloured as a typed key
// would be (any colour of the scheme).
std::pair<int, int> randomEdit(Model& m, std::mt19937& rng, const LiveScheme& s)
{
    const int size = int(m.raw.size());
    const int at = std::uniform_int_distribution<int>(0, size)(rng);
    const int removed = std::uniform_int_distribution<int>(0, 3)(rng) == 0
        ? std::uniform_int_distribution<int>(0, std::min(12, size - at))(rng)
        : 0;
    QString added;
    const int pieces = std::uniform_int_distribution<int>(0, 3)(rng);
    for (int k = 0; k < pieces; ++k)
        added += kPieces[std::uniform_int_distribution<int>(0, int(kPieces.size()) - 1)(rng)];
    if (added.isEmpty() && removed == 0)
        added = QStringLiteral("x");
    m.raw.replace(at, removed, added);
    const ColorValue typed = s.colors[size_t(std::uniform_int_distribution<int>(0, 7)(rng))];
    m.colors.erase(m.colors.begin() + at, m.colors.begin() + at + removed);
    m.colors.insert(m.colors.begin() + at, size_t(added.size()), typed);
    return { at, at + int(added.size()) };
}

void colorAll(Model& m, const LiveScheme& s, int slice)
{
    for (int from = 0; from < int(m.raw.size());)
        from = colorSlice(textOf(m.raw, int(m.raw.size()) / 2, m.colors), from, slice, s, sinkInto(m.colors));
}

TEST(LiveRescan, EveryRandomEditLeavesWhatColorizeAllPaints)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        LiveScheme s = scheme();
        Model m;
        for (int k = 0; k < 60; ++k)
            m.raw += kPieces[std::uniform_int_distribution<int>(0, int(kPieces.size()) - 1)(rng)];
        m.colors.assign(size_t(m.raw.size()), std::nullopt);
        colorAll(m, s, 16);
        ASSERT_EQ(m.colors, whole(m.raw, s)) << "seed " << seed;
        for (int step = 0; step < 150; ++step) {
            if (step == 75) {
                // A new command character recolours the whole text.
                s = scheme(seed % 2 ? QStringLiteral("#") : QStringLiteral("\\"));
                colorAll(m, s, 64);
                ASSERT_EQ(m.colors, whole(m.raw, s)) << "seed " << seed;
                continue;
            }
            const auto [from, to] = randomEdit(m, rng, s);
            const int gap = std::uniform_int_distribution<int>(0, int(m.raw.size()))(rng);
            rescan(textOf(m.raw, gap, m.colors), from, to, s, sinkInto(m.colors));
            ASSERT_EQ(m.colors, whole(m.raw, s))
                << "seed " << seed << " step " << step << " edit " << from << ".." << to << " text "
                << QString(m.raw).replace(kBreak, u'|').toStdString();
        }
    }
}

// The rescan of a key stays on its line when nothing crosses a break, and
// runs on over exactly the lines a run now crosses.
TEST(LiveRescan, StopsWhereStateAndColoursAgreeAgain)
{
    const LiveScheme s = scheme();
    Model m;
    for (int k = 0; k < 200; ++k)
        m.raw += QStringLiteral("/echo {line} x") + kBreak;
    m.colors = whole(m.raw, s);
    const int line = 100 * 15;
    // "/echo" becomes "/ecXho": only that line.
    m.raw.insert(line + 3, u'X');
    m.colors.insert(m.colors.begin() + line + 3, s.colors[1]);
    RawRange r = rescan(textOf(m.raw, 0, m.colors), line + 3, line + 4, s, sinkInto(m.colors));
    EXPECT_EQ(r.from, line);
    EXPECT_EQ(r.to, line + 16);
    EXPECT_EQ(m.colors, whole(m.raw, s));

    // "{line} x" turned into "$line..." runs a variable over the break.
    m.raw[line + 16 + 14] = u'$';
    m.colors[size_t(line + 16 + 14)] = s.colors[0];
    r = rescan(textOf(m.raw, int(m.raw.size()), m.colors), line + 30, line + 31, s, sinkInto(m.colors));
    EXPECT_EQ(r.from, line + 16);
    EXPECT_GT(r.to, line + 31);
    EXPECT_EQ(m.colors, whole(m.raw, s));
}

// A scheme that paints a crossing run in the plain colour hides where runs
// cross: the rescan then trusts no break and still gets every colour right.
TEST(LiveRescan, SchemeWithCommandInPlainColourStillExact)
{
    LiveScheme s = scheme();
    s.colors[size_t(Slot::Var)] = s.colors[0];
    std::mt19937 rng(7);
    Model m;
    for (int k = 0; k < 40; ++k)
        m.raw += kPieces[std::uniform_int_distribution<int>(0, int(kPieces.size()) - 1)(rng)];
    m.colors = whole(m.raw, s);
    for (int step = 0; step < 100; ++step) {
        const auto [from, to] = randomEdit(m, rng, s);
        rescan(textOf(m.raw, 0, m.colors), from, to, s, sinkInto(m.colors));
        ASSERT_EQ(m.colors, whole(m.raw, s)) << "step " << step;
    }
}

TEST(LiveRescan, EmptyTextAndDeletionOfEverything)
{
    const LiveScheme s = scheme();
    Model m;
    Colors none;
    EXPECT_EQ(rescan(textOf(m.raw, 0, none), 0, 0, s, sinkInto(none)).to, 0);
    m.raw = QStringLiteral("$x") + kBreak + QStringLiteral("y");
    m.colors = whole(m.raw, s);
    m.raw.remove(0, 2);
    m.colors.erase(m.colors.begin(), m.colors.begin() + 2);
    rescan(textOf(m.raw, 1, m.colors), 0, 0, s, sinkInto(m.colors));
    EXPECT_EQ(m.colors, whole(m.raw, s));
}

} // namespace
