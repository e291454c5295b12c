/*
 * Tests ColorLayer by making the same edits to a layer and to a plain vector that holds one
 * optional colour per character, then comparing the two. Small helpers work out the expected runs
 * and uniform colour from the vector, and others turn a layer into letters so that edge cases can
 * be written as short strings. The layer and its vector have to be edited in step, since one
 * missed edit makes the later comparisons in that test fail. The last tests drive the colour table
 * to its limit and watch tableSize() and indexBytes() for compaction and changes of width. The
 * random generators have constant seeds, so a failing step comes up again with the same standard
 * library.
 */
#include "document/colorlayer.h"

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>

using namespace zarn;

namespace {

using Color = std::optional<ColorValue>;
using Reference = std::vector<Color>;

// Both ends are included, and lo must not be greater than hi, which the distribution requires.
int pick(std::mt19937& rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// The characters of (position, length) that lie in the reference, worked
// out in 64 bits.
std::pair<int, int> cut(const Reference& ref, int position, int length)
{
    // A start before 0 is cut off rather than shifted: position -2 with length 4 over 3 characters
    // gives from 0 and to 2, so two of the four characters remain.
    const qint64 from = std::max<qint64>(position, 0);
    // The sum is taken in 64 bits because position 1 with length INT_MAX would overflow an int. A
    // negative length counts as 0.
    const qint64 to = std::min<qint64>(qint64(position) + std::max(length, 0), qint64(ref.size()));
    // A range that misses the reference becomes (0, 0). Position 10 in 3 characters gives from 10
    // and to 3, and ref.begin() + 10 would be an invalid iterator for the callers that fill
    // between the two.
    return to > from ? std::pair<int, int>(int(from), int(to)) : std::pair<int, int>(0, 0);
}

// Walks the cut range one character at a time and opens a run when the colour changes, so two
// neighbouring runs never have the same colour. Comparing with it therefore also checks that the
// layer joins equal neighbours.
std::vector<LayerRun> runsOf(const Reference& ref, int position, int length)
{
    const auto [from, to] = cut(ref, position, length);
    std::vector<LayerRun> out;
    for (int p = from; p < to; ++p) {
        // A run starts with length 0 because the line after the test counts this character,
        // whether the run is new or not. For "aab" this gives 0+2a and 2+1b.
        if (out.empty() || out.back().color != ref[size_t(p)])
            out.push_back({ p, 0, ref[size_t(p)] });
        ++out.back().length;
    }
    return out;
}

// An empty range and a range wholly in auto give the same answer: not mixed, without a colour. A
// mixed range carries no colour either.
UniformColor uniformOf(const Reference& ref, int position, int length)
{
    const std::vector<LayerRun> runs = runsOf(ref, position, length);
    if (runs.size() > 1)
        return { true, std::nullopt };
    return { false, runs.empty() ? std::nullopt : runs[0].color };
}

// Ignores run.start and relies on the order and lengths of the runs, so a run that is missing,
// doubled or out of place shows up as shifted or surplus characters in the comparison.
Reference contents(const ColorLayer& layer)
{
    Reference out;
    layer.forEachRun([&out](const LayerRun& run) { out.insert(out.end(), size_t(run.length), run.color); });
    return out;
}

// ---- layers written as letters: '.' is auto, a letter its own code ----

Color letter(char c)
{
    return c == '.' ? std::nullopt : Color(ColorValue(c));
}

// Undoes letter() for colours made from a letter. Other values are cut to one char, so this suits
// the letter cases and not the random colours.
std::string name(const Color& color)
{
    return color ? std::string(1, char(*color)) : std::string(".");
}

// Starts in auto at full length and fills one character at a time, so equal neighbours such as the
// two in "aab" arrive as separate fills and the layer has to join them itself.
ColorLayer layerOf(const char* letters)
{
    ColorLayer layer;
    layer.reset(int(std::strlen(letters)));
    for (int i = 0; letters[i]; ++i)
        layer.fill(i, 1, letter(letters[i]));
    return layer;
}

std::string lettersOf(const ColorLayer& layer)
{
    std::string out;
    for (const Color& c : contents(layer))
        out += name(c);
    return out;
}

// Writes a run as start+length and its colour, with spaces between: "a..b" gives "0+1a 1+2. 3+1b".
// No runs give an empty string.
std::string describe(const std::vector<LayerRun>& runs)
{
    std::string out;
    for (const LayerRun& r : runs)
        out += (out.empty() ? "" : " ") + std::to_string(r.start) + "+" + std::to_string(r.length)
            + name(r.color);
    return out;
}

std::string describe(const UniformColor& u)
{
    return u.mixed ? "mixed" : name(u.color);
}

// Takes the result of fill(), fillRuns() and replace(), so that the case table can compare one
// string whatever the operation returns.
std::string describe(bool ok)
{
    return ok ? "ok" : "failed";
}

} // namespace

// Every operation at random places, the ends included, against a plain
// vector: reads after each, the whole content every so often, and snapshots
// restored after later edits.
TEST(ColorLayer, MatchesAReferenceOverRandomEdits)
{
    std::mt19937 rng(7);
    // ColorValue(0) stands beside nullopt so that a layer that mixed up colour zero with auto
    // would be caught.
    const std::array<Color, 5> palette { std::nullopt, colorValue(255, 0, 0), colorValue(0, 128, 0),
        colorValue(0, 0, 255), ColorValue(0) };
    // Nine draws in ten come from the five palette entries, so neighbours often match and runs
    // have to join. The tenth is a random value, which brings new colours to the table.
    auto color = [&]() -> Color {
        if (pick(rng, 0, 9) == 0)
            return ColorValue(pick(rng, 0, 0xffffff));
        return palette[size_t(pick(rng, 0, int(palette.size()) - 1))];
    };
    // One draw in ten is the start and one in ten the end, n, where replace() appends. Evenly
    // spread positions would seldom hit either in a long layer.
    auto place = [&](int n) {
        const int k = pick(rng, 0, 9);
        return k == 0 ? 0 : k == 1 ? n : pick(rng, 0, n);
    };
    // Mostly short, now and then longer than the smallest growth of the gap.
    auto count = [&](int most) { return pick(rng, 0, 29) == 0 ? pick(rng, 0, most) : pick(rng, 0, 40); };

    ColorLayer layer;
    Reference ref;
    ColorLayer saved;
    Reference savedRef;
    bool haveSaved = false;
    layer.reset(300, colorValue(1, 2, 3));
    ref.assign(300, colorValue(1, 2, 3));
    for (int step = 0; step < 5000; ++step) {
        SCOPED_TRACE(step);
        const int n = int(ref.size());
        // Shares out the edits by percentage: 45 replace, 25 fill, 15 fillRuns, 2 reset, 5 save
        // and 3 restore. The remaining 5 do no edit and go straight to the reads, as a restore
        // does while nothing is saved.
        const int kind = pick(rng, 0, 99);
        if (kind < 45) {
            const int at = place(n);
            // A rare large removal takes up to 200 characters until the layer passes 8000, and
            // from then on up to its whole length. This holds back the growth from insertions of
            // up to 6000.
            const int removed = count(n > 8000 ? n : 200);
            const int added = count(6000);
            const Color c = color();
            ASSERT_TRUE(layer.replace(at, removed, added, c));
            // The removal is cut at the end as replace() does it. The erase comes before the
            // insert, so that the new characters are not among those removed.
            ref.erase(ref.begin() + at, ref.begin() + at + std::min(removed, n - at));
            ref.insert(ref.begin() + at, size_t(added), c);
        } else if (kind < 70) {
            // Start and length may lie outside the layer or be negative. The same cut() that
            // serves the reads tells which characters of the reference change.
            const int at = pick(rng, -50, n + 50);
            const int length = pick(rng, 0, 19) == 0 ? pick(rng, -5, n + 100) : pick(rng, 0, 60);
            const Color c = color();
            ASSERT_TRUE(layer.fill(at, length, c));
            const auto [from, to] = cut(ref, at, length);
            std::fill(ref.begin() + from, ref.begin() + to, c);
        } else if (kind < 85) {
            // Chains of runs end to end, now and then a jump that may overlap.
            std::vector<LayerRun> batch;
            int at = pick(rng, -20, n + 20);
            for (int k = pick(rng, 0, 40); k > 0; --k) {
                if (pick(rng, 0, 5) == 0)
                    at = pick(rng, -20, n + 20);
                const int length = pick(rng, 0, 9) == 0 ? pick(rng, -2, 60) : pick(rng, 1, 20);
                batch.push_back({ at, length, color() });
                // A negative length paints nothing and must not move the chain back, so it adds 0.
                at += std::max(length, 0);
            }
            ASSERT_TRUE(layer.fillRuns(batch));
            // The reference takes the runs in batch order, so where a jump made two overlap, the
            // later one wins, and fillRuns() has to agree.
            for (const LayerRun& r : batch) {
                const auto [from, to] = cut(ref, r.start, r.length);
                std::fill(ref.begin() + from, ref.begin() + to, r.color);
            }
        } else if (kind < 87) {
            const int size = pick(rng, 0, 3000);
            const Color c = color();
            layer.reset(size, c);
            ref.assign(size_t(size), c);
        } else if (kind < 92) {
            // Kinds 87, 89 and 91 assign the layer, 88 and 90 take a snapshot, so both ways of
            // saving are used.
            if (kind % 2)
                saved = layer; // a copy of a layer with a gap, into one with a buffer
            else
                saved = layer.snapshot();
            savedRef = ref;
            haveSaved = true;
        } else if (kind < 95 && haveSaved) {
            // The saved layer stays in use after this: a later step may restore it again, and the
            // end of the test checks that it still has its content.
            layer.restore(saved);
            ref = savedRef;
            ASSERT_EQ(contents(layer), ref);
        }

        // The size is read again because the edit may have changed it, which leaves n out of date.
        const int m = int(ref.size());
        ASSERT_EQ(layer.size(), m);
        const int at = pick(rng, -20, m + 20);
        ASSERT_EQ(layer.colorAt(at), at >= 0 && at < m ? ref[size_t(at)] : std::nullopt);
        const int from = pick(rng, -20, m + 20);
        const int length = pick(rng, 0, 9) == 0 ? pick(rng, -5, m + 40) : pick(rng, 0, 300);
        ASSERT_EQ(layer.runs(from, length), runsOf(ref, from, length));
        ASSERT_EQ(layer.uniformColor(from, length), uniformOf(ref, from, length));
        // Reading the layer position by position costs one call per character, often thousands, so
        // it is done on one step in 25.
        if (step % 25 == 0) {
            ASSERT_EQ(layer.runs(0, m), runsOf(ref, 0, m));
            for (int p = 0; p < m; ++p)
                ASSERT_EQ(layer.colorAt(p), ref[size_t(p)]) << p;
        }
    }
    if (haveSaved)
        EXPECT_EQ(contents(saved), savedRef);
}

// Runs a table of cases, each on a fresh layer built from its "before" letters. The action returns
// its outcome as text, which is compared with "result", and then the letters and size of the layer
// are compared with "after", so a read that changed the layer would fail too.
TEST(ColorLayer, EdgeCases)
{
    const Color a = letter('a');
    const Color c = letter('c');
    const Color d = letter('d');
    struct Case {
        const char* what;
        const char* before;
        std::function<std::string(ColorLayer&)> act;
        const char* result;
        const char* after;
    };
    const Case cases[] = {
        { "empty: colorAt", "", [](ColorLayer& l) { return name(l.colorAt(0)); }, ".", "" },
        { "empty: runs", "", [](ColorLayer& l) { return describe(l.runs(0, 5)); }, "", "" },
        { "empty: uniform", "", [](ColorLayer& l) { return describe(l.uniformColor(-1, 5)); }, ".", "" },
        { "empty: fill", "", [&](ColorLayer& l) { return describe(l.fill(0, 3, a)); }, "ok", "" },
        { "empty: insert", "", [&](ColorLayer& l) { return describe(l.replace(0, 0, 2, a)); }, "ok", "aa" },
        { "empty: remove", "", [](ColorLayer& l) { return describe(l.replace(0, 3, 0)); }, "ok", "" },
        { "colorAt before the start", "ab", [](ColorLayer& l) { return name(l.colorAt(-1)); }, ".", "ab" },
        { "colorAt at the end", "ab", [](ColorLayer& l) { return name(l.colorAt(2)); }, ".", "ab" },
        { "runs: zero length", "aab", [](ColorLayer& l) { return describe(l.runs(1, 0)); }, "", "aab" },
        { "runs: negative length", "aab", [](ColorLayer& l) { return describe(l.runs(1, -3)); }, "", "aab" },
        { "runs: negative start", "aab", [](ColorLayer& l) { return describe(l.runs(-2, 4)); }, "0+2a",
            "aab" },
        { "runs: past the end", "aab", [](ColorLayer& l) { return describe(l.runs(1, 100)); }, "1+1a 2+1b",
            "aab" },
        { "runs: all past the end", "aab", [](ColorLayer& l) { return describe(l.runs(3, 5)); }, "", "aab" },
        { "runs: all before the start", "aab", [](ColorLayer& l) { return describe(l.runs(-5, 5)); }, "",
            "aab" },
        { "runs: auto between", "a..b", [](ColorLayer& l) { return describe(l.runs(0, 4)); },
            "0+1a 1+2. 3+1b", "a..b" },
        { "runs: INT_MAX length", "ab", [](ColorLayer& l) { return describe(l.runs(1, INT_MAX)); }, "1+1b",
            "ab" },
        { "uniform: zero length", "ab", [](ColorLayer& l) { return describe(l.uniformColor(1, 0)); }, ".",
            "ab" },
        { "uniform: cut to one colour", "aab", [](ColorLayer& l) { return describe(l.uniformColor(-5, 7)); },
            "a", "aab" },
        { "uniform: mixed", "aab", [](ColorLayer& l) { return describe(l.uniformColor(0, 3)); }, "mixed",
            "aab" },
        { "uniform: colour and auto", "a.", [](ColorLayer& l) { return describe(l.uniformColor(0, 2)); },
            "mixed", "a." },
        { "uniform: auto", "..", [](ColorLayer& l) { return describe(l.uniformColor(0, 2)); }, ".", ".." },
        { "fill: zero length", "....", [&](ColorLayer& l) { return describe(l.fill(1, 0, a)); }, "ok",
            "...." },
        { "fill: cut at the end", "....", [&](ColorLayer& l) { return describe(l.fill(2, 100, a)); }, "ok",
            "..aa" },
        { "fill: negative start", "....", [&](ColorLayer& l) { return describe(l.fill(-2, 3, a)); }, "ok",
            "a..." },
        { "fill: all before the start", "....", [&](ColorLayer& l) { return describe(l.fill(-5, 3, a)); },
            "ok", "...." },
        { "fill: past the end", "....", [&](ColorLayer& l) { return describe(l.fill(4, 2, a)); }, "ok",
            "...." },
        { "fill: negative length", "....", [&](ColorLayer& l) { return describe(l.fill(0, -1, a)); }, "ok",
            "...." },
        { "fill: INT_MAX length", "ab", [&](ColorLayer& l) { return describe(l.fill(1, INT_MAX, c)); }, "ok",
            "ac" },
        { "fill: INT_MIN start", "ab", [&](ColorLayer& l) { return describe(l.fill(INT_MIN, INT_MAX, c)); },
            "ok", "ab" },
        { "fill: auto", "abc", [](ColorLayer& l) { return describe(l.fill(1, 1, std::nullopt)); }, "ok",
            "a.c" },
        { "fillRuns: none", "ab", [](ColorLayer& l) { return describe(l.fillRuns({})); }, "ok", "ab" },
        { "fillRuns: cut, a later run wins", "......",
            [&](ColorLayer& l) {
                // Traced over six autos: the first run keeps only 0 and 1, giving "aa....", the
                // second turns it into "acc...", the third is cut to the last character, the
                // fourth lies past the end and the fifth has a negative length. What remains is
                // "acc..d".
                const LayerRun runs[]
                    = { { -2, 4, a }, { 1, 2, c }, { 5, 10, d }, { 9, 1, a }, { 2, -1, d } };
                return describe(l.fillRuns(runs));
            },
            "ok", "acc..d" },
        { "fillRuns: across a gap of one character", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
            [&](ColorLayer& l) {
                // Two characters are replaced by one at 10, so the layer becomes one shorter
                // there. The runs then cover 8 to 9, 10 to 11 and 12 to 14 without a break, and
                // the b is painted over.
                l.replace(10, 2, 1, letter('b'));
                const LayerRun runs[] = { { 8, 2, c }, { 10, 2, d }, { 12, 3, c } };
                return describe(l.fillRuns(runs));
            },
            "ok", "aaaaaaaaccddcccaaaaaaaaaaaaaaaaaaaa" },
        { "replace: past the end", "bb", [&](ColorLayer& l) { return describe(l.replace(10, 0, 2, a)); },
            "ok", "bbaa" },
        { "replace: negative position", "bc", [&](ColorLayer& l) { return describe(l.replace(-3, 1, 1, a)); },
            "ok", "ac" },
        { "replace: removes past the end", "abc",
            [](ColorLayer& l) { return describe(l.replace(1, 100, 0)); }, "ok", "a" },
        { "replace: nothing", "abc", [&](ColorLayer& l) { return describe(l.replace(1, 0, 0, d)); }, "ok",
            "abc" },
        { "replace: negative added", "abc", [&](ColorLayer& l) { return describe(l.replace(1, 1, -3, d)); },
            "ok", "ac" },
        { "replace: negative removed", "abc", [&](ColorLayer& l) { return describe(l.replace(1, -1, 1, d)); },
            "ok", "adbc" },
        { "replace: at the start", "abc", [&](ColorLayer& l) { return describe(l.replace(0, 0, 1, d)); },
            "ok", "dabc" },
        { "replace: auto", "ab", [](ColorLayer& l) { return describe(l.replace(1, 1, 1, std::nullopt)); },
            "ok", "a." },
        { "reset: negative size", "ab",
            [&](ColorLayer& l) {
                // A negative size counts as 0, and the colour given takes no table entry as no
                // character has it.
                l.reset(-1, a);
                return std::to_string(l.tableSize());
            },
            "0", "" },
        { "reset: table of only its colour", "abc",
            [&](ColorLayer& l) {
                // The three colours of "abc" must leave the table, so its size is 1 and not 4.
                l.reset(2, d);
                return std::to_string(l.tableSize());
            },
            "1", "dd" },
        { "reset: auto", "ab",
            [](ColorLayer& l) {
                // Auto takes no entry in the table, so a layer wholly in auto has a table size of
                // 0.
                l.reset(3, std::nullopt);
                return std::to_string(l.tableSize());
            },
            "0", "..." },
        { "move: the source is left empty and usable", "ab",
            [&](ColorLayer& l) {
                const ColorLayer moved(std::move(l));
                // Editing the source after the move is the point of the case: it has to behave as
                // an empty layer, so the insertion leaves "c" there while the moved layer keeps
                // "ab".
                l.replace(0, 0, 1, c);
                return lettersOf(moved);
            },
            "ab", "c" },
        { "snapshot: independent of later edits", "abc",
            [&](ColorLayer& l) {
                const ColorLayer s = l.snapshot();
                // "abc" becomes "addc" here and "cddc" after the fill, while the snapshot must
                // still read "abc".
                l.replace(1, 1, 2, d);
                l.fill(0, 1, c);
                return lettersOf(s);
            },
            "abc", "cddc" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ColorLayer layer = layerOf(k.before);
        EXPECT_EQ(k.act(layer), k.result);
        EXPECT_EQ(lettersOf(layer), k.after);
        EXPECT_EQ(layer.size(), int(std::strlen(k.after)));
    }
}

// 200,000 distinct colours one character at a time over 1,000 characters,
// with edits that move the gap: the table fills three times, each
// compaction keeps every colour and leaves only those in use.
TEST(ColorLayer, CompactsItsTableWhenItFills)
{
    constexpr int kSize = 1000;
    std::mt19937 rng(5);
    ColorLayer layer;
    layer.reset(kSize);
    Reference ref(kSize);
    ColorLayer early;
    Reference earlyRef;
    int compactions = 0;
    for (int i = 0; i < 200'000; ++i) {
        // Each step brings a colour not used before, starting with 0, so the table gains entries
        // even though at most 1000 can be in use at once.
        const ColorValue c = ColorValue(i);
        const int at = pick(rng, 0, kSize - 1);
        // The size before the edit is the only sign of a compaction: a table smaller afterwards
        // has dropped entries.
        const int table = layer.tableSize();
        // Replacing one character by one keeps the length, so the reference needs the same single
        // assignment after either call.
        if (i % 97 == 0)
            ASSERT_TRUE(layer.replace(at, 1, 1, c));
        else
            ASSERT_TRUE(layer.fill(at, 1, c));
        ref[size_t(at)] = c;
        if (layer.tableSize() < table) {
            ++compactions;
            // At most 1000 colours are in use before the edit, and the new one may be added while
            // the one it overwrites still counts, hence 1001.
            ASSERT_LE(layer.tableSize(), kSize + 1) << i;
        }
        ASSERT_LE(layer.tableSize(), ColorLayer::kMaxColors);
        ASSERT_EQ(layer.colorAt(at), ref[size_t(at)]) << i;
        if (i == 30'000) {
            // The snapshot has to keep its own colours through the 169,999 steps that follow,
            // whatever the layer does to its table.
            early = layer.snapshot();
            earlyRef = ref;
        }
        if (i % 5000 == 0)
            ASSERT_EQ(contents(layer), ref) << i;
    }
    EXPECT_EQ(contents(layer), ref);
    EXPECT_EQ(compactions, 3);
    EXPECT_EQ(contents(early), earlyRef);
}

// kMaxColors colours in use, the first twice: a new colour fits only where
// the call frees an entry; otherwise fill() changes nothing and replace()
// makes its edit in auto.
TEST(ColorLayer, RefusesAColorBeyondTheTable)
{
    constexpr int kFull = ColorLayer::kMaxColors;
    ColorLayer layer;
    layer.reset(kFull + 1);
    Reference ref(kFull + 1);
    for (int i = 0; i <= kFull; ++i) {
        // Character i gets colour i + 1 and the last one gets colour 1 again. Colour 1 thus has
        // two users, at 0 and at kFull, and the others have one.
        const ColorValue c = ColorValue(i < kFull ? i + 1 : 1);
        ASSERT_TRUE(layer.fill(i, 1, c));
        ref[size_t(i)] = c;
    }
    ASSERT_EQ(layer.tableSize(), kFull);
    // Must differ from the colours 1 to kFull, or the calls below would find it in the table and
    // succeed.
    const ColorValue fresh = 0xabcdef;

    EXPECT_FALSE(layer.fill(0, 1, fresh)); // colour 1 is still used at the end
    EXPECT_EQ(contents(layer), ref);

    EXPECT_FALSE(layer.replace(kFull + 1, 0, 1, fresh));
    // The refused insertion still makes the layer one longer, with the new character in auto.
    ref.push_back(std::nullopt);
    EXPECT_EQ(contents(layer), ref);
    EXPECT_TRUE(layer.replace(kFull + 1, 1, 0, fresh)); // a removal needs no colour
    ref.pop_back();

    // Made up to the new colour, which fits nowhere: colour 2 stays in use.
    const LayerRun batch[] = { { 0, 1, ColorValue(2) }, { 1, 1, fresh }, { 2, 1, ColorValue(9) } };
    EXPECT_FALSE(layer.fillRuns(batch));
    // The first run stays, which gives colour 2 a second user at 0, so overwriting it at 1 frees
    // nothing and the second run fails. The third is not applied: character 2 keeps colour 3.
    ref[0] = ColorValue(2);
    EXPECT_EQ(contents(layer), ref);

    EXPECT_TRUE(layer.replace(2, 1, 1, fresh)); // removes the only user of colour 3
    ref[2] = fresh;
    // Both users of colour 2 lie in this range, at 0 from the batch and at 1 from the start, so
    // one call frees the entry it needs.
    EXPECT_TRUE(layer.fill(0, 2, fresh + 1)); // overwrites the only users of colour 2
    ref[0] = ref[1] = fresh + 1;
    EXPECT_TRUE(layer.fill(5, 1, ColorValue(7))); // a colour already there
    ref[5] = ColorValue(7);
    EXPECT_EQ(contents(layer), ref);
    EXPECT_LE(layer.tableSize(), kFull);
}

// A layer of one colour holds no indices; the first fill or edit of another
// colour gives it a byte each, and the 256th colour in use two. Each step
// keeps every colour, and a copy keeps the width.
TEST(ColorLayer, HoldsIndicesOnlyAsWideAsItsColoursNeed)
{
    constexpr int kSize = 100'000;
    ColorLayer layer;
    layer.reset(kSize);
    Reference ref(kSize);
    auto check = [&](int bytes, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(layer.indexBytes(), bytes);
        EXPECT_EQ(contents(layer), ref);
        const ColorLayer copy = layer;
        EXPECT_EQ(copy.indexBytes(), bytes);
        EXPECT_EQ(contents(copy), ref);
        // Measured on the copy, and with 4096 bytes to spare for what comes besides the indices.
        // The edits below make the layer up to 100,010 characters long, a little over kSize, which
        // the same allowance covers.
        EXPECT_LE(copy.memoryBytes(), size_t(bytes) * kSize + 4096);
    };
    const Color red = colorValue(255, 0, 0);
    ASSERT_TRUE(layer.replace(10, 3, 5, std::nullopt));
    ref.erase(ref.begin() + 10, ref.begin() + 13);
    ref.insert(ref.begin() + 10, 5, std::nullopt);
    check(0, "typed in auto");
    ASSERT_TRUE(layer.fill(0, layer.size(), red));
    ASSERT_TRUE(layer.fill(5, 50, red));
    ASSERT_TRUE(layer.replace(0, 0, 7, red));
    ref.assign(ref.size() + 7, red);
    check(0, "all recoloured, then typed in that colour");
    // Auto counts as another colour here: a layer in red with two autos needs indices.
    ASSERT_TRUE(layer.replace(300, 1, 2, std::nullopt));
    ref.erase(ref.begin() + 300);
    ref.insert(ref.begin() + 300, 2, std::nullopt);
    check(1, "typed in another colour");
    // These 254 colours and red make 255, and with auto there are 256 different indices, as many
    // as a byte can tell apart.
    for (int i = 0; i < 254; ++i) {
        ASSERT_TRUE(layer.fill(1000 + i, 1, ColorValue(i + 1)));
        ref[size_t(1000 + i)] = ColorValue(i + 1);
    }
    check(1, "255 colours and auto");
    // The first run uses a colour already present, the second brings the 256th, and the third is
    // painted after the layer has widened, so runs on both sides of the change are checked.
    const LayerRun batch[] = { { 5, 3, ColorValue(1) }, { 8, 2, ColorValue(0xabcdef) }, { 10, 4, red } };
    ASSERT_TRUE(layer.fillRuns(batch));
    for (const LayerRun& r : batch)
        std::fill_n(ref.begin() + r.start, r.length, r.color);
    check(2, "a 256th colour amid a batch");
    layer.reset(kSize, red);
    ref.assign(kSize, red);
    check(0, "reset");
}

// A byte layer whose table fills with colours no longer used compacts and
// stays a byte; a wide one left with few colours narrows when its table
// fills.
TEST(ColorLayer, CompactsToTheNarrowestWidth)
{
    constexpr int kSize = 1000;
    ColorLayer layer;
    layer.reset(kSize);
    Reference ref(kSize);
    ColorValue next = 1;
    // Gives one character a colour not used before and moves on to the next, so the number of
    // paints is also the number of colours the layer has been given.
    auto paint = [&](int at) {
        ASSERT_TRUE(layer.fill(at, 1, next));
        ref[size_t(at)] = next++;
    };
    // 600 colours pass through ten characters, more than a byte can number, but at most ten are in
    // use at once. The table has to drop the old ones instead of widening the indices.
    for (int i = 0; i < 600; ++i)
        paint(i % 10);
    EXPECT_EQ(layer.indexBytes(), 1);
    EXPECT_LT(layer.tableSize(), 255);
    EXPECT_EQ(contents(layer), ref);

    // Now 300 colours are in use at the same time, which no compaction can fit into a byte.
    for (int i = 0; i < 300; ++i)
        paint(i);
    ASSERT_EQ(layer.indexBytes(), 2);
    // Leaves 20 colours in use, on characters 0 to 19. The width is not expected to shrink yet:
    // the loop below goes on while it is still 2.
    ASSERT_TRUE(layer.fill(20, 280, std::nullopt));
    std::fill(ref.begin() + 20, ref.begin() + 300, std::nullopt);
    // Filling the table again with colours on 20 characters.
    while (layer.indexBytes() == 2 && next < 2 * ColorLayer::kMaxColors)
        paint(int(next % 20));
    EXPECT_EQ(layer.indexBytes(), 1);
    // The 20 characters have at most 20 colours, and the one being painted may come on top of
    // them.
    EXPECT_LE(layer.tableSize(), 21);
    // Shows that the narrowing waited until the colours given out had passed the limit of the
    // table, rather than coming with the first fill.
    EXPECT_GT(next, ColorValue(ColorLayer::kMaxColors));
    EXPECT_EQ(contents(layer), ref);
    // Adds 40 new colours after the narrowing, to show that the layer still takes edits.
    for (int i = 0; i < 40; ++i)
        paint(100 + i);
    EXPECT_EQ(contents(layer), ref);
}
