#include "document/offsetmap.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>

using namespace zarn;
using Inside = OffsetMap::Inside;

namespace {

// The conversions worked out from the block lengths alone.
struct Reference {
    std::vector<int> starts; // offset of each block's first character
    std::vector<int> positions; // position of each block's first character
    std::vector<int> lengths; // without the break
    int length = 0; // offsets in the whole text
    int characters = 0; // positions, the final separator included

    explicit Reference(const QString& text)
    {
        int offset = 0;
        int position = 0;
        for (qsizetype from = 0;;) {
            const qsizetype at = text.indexOf(u'\n', from);
            const int len = int((at < 0 ? text.size() : at) - from);
            starts.push_back(offset);
            positions.push_back(position);
            lengths.push_back(len);
            if (at < 0)
                break;
            offset += len + 2;
            position += len + 1;
            from = at + 1;
        }
        length = offset + lengths.back();
        characters = position + lengths.back() + 1;
    }
    int blocks() const { return int(starts.size()); }
    int blockOfOffset(int offset) const { return lastAtOrBefore(starts, offset); }
    int toPosition(int offset, Inside inside) const
    {
        const int b = blockOfOffset(offset);
        const int within = offset - starts[b];
        if (within <= lengths[b])
            return positions[b] + std::max(within, 0);
        if (inside == Inside::After && b + 1 < blocks())
            return positions[b + 1];
        return positions[b] + lengths[b];
    }
    int toOffset(int position) const
    {
        position = std::clamp(position, 0, characters - 1);
        return position + lastAtOrBefore(positions, position);
    }

private:
    static int lastAtOrBefore(const std::vector<int>& v, int x)
    {
        return int(std::upper_bound(v.begin() + 1, v.end(), x) - v.begin()) - 1;
    }
};

int probeBound(int blocks)
{
    return 2 * int(std::bit_width(unsigned(blocks)));
}

int pick(std::mt19937& rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

QString line(std::mt19937& rng, int length)
{
    QString s(length, u'x');
    for (QChar& c : s)
        c = QChar(u'a' + pick(rng, 0, 25));
    return s;
}

// Short lines, runs of thousands of empty ones and a few of 100k+.
QString mixedText(std::mt19937& rng)
{
    QStringList lines;
    for (int segment = 0; segment < 60; ++segment) {
        if (segment % 20 == 7)
            lines << line(rng, pick(rng, 100'000, 150'000));
        else if (segment % 4 == 1)
            lines << QStringList(pick(rng, 1000, 4000), QString());
        else
            for (int k = pick(rng, 50, 400); k > 0; --k)
                lines << line(rng, pick(rng, 0, 3) == 0 ? 0 : pick(rng, 1, 90));
    }
    return lines.join(u'\n');
}

// Every block's first character, CR, LF and one inside, then the ends.
std::vector<int> offsetsOf(const Reference& ref, std::mt19937& rng)
{
    std::vector<int> out;
    for (int b = 0; b < ref.blocks(); ++b) {
        const int start = ref.starts[b];
        out.insert(out.end(), { start, start + ref.lengths[b], start + ref.lengths[b] + 1 });
        out.push_back(start + pick(rng, 0, ref.lengths[b]));
    }
    out.insert(out.end(), { -1, -1000, INT_MIN, ref.length, ref.length + 1, ref.length + 2, INT_MAX });
    return out;
}

std::vector<int> positionsOf(const Reference& ref)
{
    std::vector<int> out;
    for (int b = 0; b < ref.blocks(); ++b)
        out.insert(out.end(), { ref.positions[b], ref.positions[b] + ref.lengths[b] });
    out.insert(out.end(), { -1, INT_MIN, ref.characters - 1, ref.characters, INT_MAX });
    return out;
}

// Offsets that wander a few hundred characters at a time, as reads do.
std::vector<int> nearWalk(const Reference& ref, std::mt19937& rng, int from, int count)
{
    std::vector<int> out;
    for (int o = from; count-- > 0;)
        out.push_back(o = std::clamp(o + pick(rng, -300, 300), -2, ref.length + 2));
    return out;
}

std::string describe(const char* what, int input, int got, int want)
{
    return std::string(what) + "(" + std::to_string(input) + ") = " + std::to_string(got) + ", want "
        + std::to_string(want);
}

// The first conversion that disagrees with the reference or breaks the
// probe bound; empty when all agree.
std::string mismatch(const OffsetMap& map, const Reference& ref, const std::vector<int>& offsets)
{
    const int bound = probeBound(ref.blocks());
    for (int o : offsets) {
        for (Inside inside : { Inside::Before, Inside::After }) {
            const int got = map.toPosition(o, inside);
            if (got != ref.toPosition(o, inside))
                return describe(inside == Inside::Before ? "toPosition Before" : "toPosition After", o, got,
                    ref.toPosition(o, inside));
            if (map.lastProbes() > bound)
                return describe("probes for", o, map.lastProbes(), bound);
        }
        const QTextBlock b = map.blockForOffset(o);
        const int want = ref.blockOfOffset(o);
        if (b.blockNumber() != want || map.startOffset(b) != ref.starts[want])
            return describe("blockForOffset", o, b.blockNumber(), want);
    }
    return {};
}

std::string positionMismatch(const OffsetMap& map, const Reference& ref, const std::vector<int>& positions)
{
    for (int p : positions) {
        if (map.toOffset(p) != ref.toOffset(p))
            return describe("toOffset", p, map.toOffset(p), ref.toOffset(p));
    }
    return {};
}

// Increasing offsets with a jump back now and then.
std::string walkerMismatch(
    const QTextDocument& doc, const Reference& ref, std::vector<int> offsets, std::mt19937& rng)
{
    std::sort(offsets.begin(), offsets.end());
    const QString raw = doc.toRawText();
    OffsetWalker walker(raw);
    for (size_t i = 0; i < offsets.size(); ++i) {
        const int o = pick(rng, 0, 19) == 0 ? offsets[pick(rng, 0, int(i))] : offsets[i];
        const Inside inside = i % 2 ? Inside::After : Inside::Before;
        const int got = walker.toPosition(o, inside);
        if (got != ref.toPosition(o, inside))
            return describe("walker", o, got, ref.toPosition(o, inside));
    }
    return {};
}

void expectAgrees(const QTextDocument& doc, const OffsetMap& map, const QString& text, std::mt19937& rng)
{
    const Reference ref(text);
    ASSERT_EQ(map.length(), ref.length);
    std::vector<int> offsets = offsetsOf(ref, rng);
    std::vector<int> positions = positionsOf(ref);
    EXPECT_EQ(mismatch(map, ref, offsets), "") << "ascending";
    EXPECT_EQ(positionMismatch(map, ref, positions), "") << "ascending";
    EXPECT_EQ(walkerMismatch(doc, ref, offsets, rng), "");
    std::shuffle(offsets.begin(), offsets.end(), rng);
    std::shuffle(positions.begin(), positions.end(), rng);
    EXPECT_EQ(mismatch(map, ref, offsets), "") << "shuffled";
    EXPECT_EQ(positionMismatch(map, ref, positions), "") << "shuffled";
}

// Edits through a cursor, mirrored in a plain string ('\n' for a break).
class Editor {
public:
    Editor(QTextDocument& doc, QString& text)
        : m_cursor(&doc)
        , m_text(text)
    {
    }
    QTextCursor& cursor() { return m_cursor; }

    void replace(int at, int removed, const QString& added)
    {
        m_cursor.setPosition(at);
        m_cursor.setPosition(at + removed, QTextCursor::KeepAnchor);
        if (added.isEmpty())
            m_cursor.removeSelectedText();
        else
            m_cursor.insertText(added);
        m_text.replace(at, removed, added);
    }

    // One of: text with or without breaks, a run of breaks, a removal that
    // may span breaks, or a shuffle that keeps both counts as they were.
    void randomEdit(std::mt19937& rng, int at)
    {
        const int room = int(m_text.size()) - at;
        switch (pick(rng, 0, 3)) {
        case 0:
            replace(
                at, 0, line(rng, pick(rng, 1, 40)) + (pick(rng, 0, 1) ? QStringLiteral("\n\nz") : QString()));
            break;
        case 1:
            replace(at, 0, QString(pick(rng, 1, 2000), u'\n'));
            break;
        case 2:
            replace(at, std::min(room, pick(rng, 1, 600)), {});
            break;
        default: {
            QString same = m_text.mid(at, std::min(room, pick(rng, 2, 300)));
            std::rotate(same.begin(), same.begin() + (same.isEmpty() ? 0 : 1), same.end());
            replace(at, int(same.size()), same);
        }
        }
    }

private:
    QTextCursor m_cursor;
    QString& m_text;
};

TEST(OffsetMap, AgreesWithPrefixSumsThroughRandomEdits)
{
    std::mt19937 rng(611);
    QString text = mixedText(rng);
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    doc.setPlainText(text);
    OffsetMap map(&doc);
    expectAgrees(doc, map, text, rng);

    Editor editor(doc, text);
    for (int round = 0; round < 80; ++round) {
        const int at = pick(rng, 0, int(text.size()));
        // Leave the last block found at the edit, where a stale one would show.
        map.toOffset(at + pick(rng, 0, 50));
        const bool grouped = round % 5 == 4;
        if (grouped) {
            // Inside an edit block the revision stands still: the owner's
            // invalidate() keeps the map current.
            editor.cursor().beginEditBlock();
            for (int k = 0; k < 3; ++k) {
                const int blocks = doc.blockCount();
                editor.randomEdit(rng, std::min(at, int(text.size())));
                // A changed block count is noticed without it.
                if (doc.blockCount() == blocks || pick(rng, 0, 1))
                    map.invalidate();
                const Reference ref(text);
                ASSERT_EQ(mismatch(map, ref, nearWalk(ref, rng, ref.toOffset(at), 100)), "") << round;
            }
            editor.cursor().endEditBlock();
        } else {
            editor.randomEdit(rng, at);
        }
        if (grouped || pick(rng, 0, 1))
            map.invalidate();
        const Reference ref(text);
        std::vector<int> offsets = nearWalk(ref, rng, ref.toOffset(at), 400);
        for (int k = 0; k < 400; ++k)
            offsets.push_back(pick(rng, -2, ref.length + 2));
        ASSERT_EQ(mismatch(map, ref, offsets), "") << "round " << round;
        std::vector<int> positions;
        for (int o : offsets)
            positions.push_back(ref.toPosition(o, Inside::After));
        ASSERT_EQ(positionMismatch(map, ref, positions), "") << "round " << round;
    }
    ASSERT_EQ(doc.toPlainText(), text);
    expectAgrees(doc, map, text, rng);
    // A layout would have been built in full: seconds on a large text.
    EXPECT_TRUE(doc.findChildren<QAbstractTextDocumentLayout*>().isEmpty());
}

struct Conversions {
    const char* text;
    int length;
    std::vector<std::array<int, 3>> toPosition; // offset, Before, After
    std::vector<std::array<int, 2>> toOffset; // position, offset
};

TEST(OffsetMap, ConvertsTheEdges)
{
    const Conversions cases[] = {
        // a b CR LF CR LF c d: the empty block's break sits between two others.
        { "ab\n\ncd", 8,
            { { INT_MIN, 0, 0 }, { -5, 0, 0 }, { 0, 0, 0 }, { 2, 2, 2 }, { 3, 2, 3 }, { 4, 3, 3 },
                { 5, 3, 4 }, { 6, 4, 4 }, { 8, 6, 6 }, { 9, 6, 6 }, { INT_MAX, 6, 6 } },
            { { INT_MIN, 0 }, { -1, 0 }, { 2, 2 }, { 3, 4 }, { 4, 6 }, { 6, 8 }, { 7, 8 }, { INT_MAX, 8 } } },
        { "", 0, { { -1, 0, 0 }, { 0, 0, 0 }, { 3, 0, 0 } }, { { 0, 0 }, { 5, 0 } } },
        { "abc", 3, { { 3, 3, 3 }, { 4, 3, 3 } }, { { 3, 3 } } },
        // A final break leaves an empty last block.
        { "a\n", 3, { { 1, 1, 1 }, { 2, 1, 2 }, { 3, 2, 2 }, { 4, 2, 2 } }, { { 1, 1 }, { 2, 3 } } },
        { "\n\n", 4, { { 0, 0, 0 }, { 1, 0, 1 }, { 2, 1, 1 }, { 3, 1, 2 }, { 4, 2, 2 } },
            { { 0, 0 }, { 1, 2 }, { 2, 4 } } },
    };
    for (const Conversions& c : cases) {
        SCOPED_TRACE(c.text);
        QTextDocument doc;
        doc.setPlainText(QString::fromLatin1(c.text));
        const OffsetMap map(&doc);
        EXPECT_EQ(map.length(), c.length);
        for (const auto& [offset, before, after] : c.toPosition) {
            EXPECT_EQ(map.toPosition(offset, Inside::Before), before) << offset;
            EXPECT_EQ(map.toPosition(offset, Inside::After), after) << offset;
        }
        for (const auto& [position, offset] : c.toOffset)
            EXPECT_EQ(map.toOffset(position), offset) << position;
    }
}

// Edits that keep the block and character counts, with no invalidate():
// only the document's revision tells the map its last block is gone.
TEST(OffsetMap, NoticesEditsThatKeepTheCounts)
{
    struct Case {
        const char* name;
        std::function<void(QTextDocument&)> edit;
    };
    const auto select = [](QTextDocument& doc, int from, int to) {
        QTextCursor c(&doc);
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        return c;
    };
    const Case cases[] = {
        { "new text", [](QTextDocument& doc) { doc.setPlainText(QStringLiteral("a\nbcdefghi\njkl\nmn")); } },
        { "moved breaks",
            [&](QTextDocument& doc) { select(doc, 1, 9).insertText(QStringLiteral("x\nyzwqrs")); } },
        { "undone",
            [&](QTextDocument& doc) {
                doc.setUndoRedoEnabled(true);
                select(doc, 2, 6).insertText(QStringLiteral("\nxy\n"));
                doc.undo();
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        doc.setUndoRedoEnabled(false);
        doc.setPlainText(QStringLiteral("abcdef\nghi\njk\nlmn"));
        const OffsetMap map(&doc);
        const int blocks = doc.blockCount();
        const int characters = doc.characterCount();
        // Each offset leaves its block cached for the next round.
        for (int o = 0; o < map.length() + 2; ++o)
            map.toPosition(o);
        c.edit(doc);
        ASSERT_EQ(doc.blockCount(), blocks);
        ASSERT_EQ(doc.characterCount(), characters);
        const Reference ref(doc.toPlainText());
        for (int o = 0; o < ref.length + 2; ++o) {
            ASSERT_EQ(mismatch(map, ref, { o }), "");
            map.toPosition(ref.length - o); // a cached block on the other side
        }
    }
}

std::vector<int> shrinkingLengths()
{
    std::vector<int> out;
    for (int i = 0; i < 100'000; ++i)
        out.push_back(int(1'000'000 / (qint64(i + 1) * (i + 1))));
    return out;
}

std::vector<int> exponentialLengths()
{
    std::vector<int> out;
    for (int i = 0; i < 60'000; ++i)
        out.push_back((1 << (i / 7'500)) - 1);
    return out;
}

std::vector<int> runsBetweenLongBlocks()
{
    std::vector<int> out;
    for (int run = 0; run < 40; ++run) {
        out.insert(out.end(), 2'000, 0);
        out.push_back(30'000);
    }
    return out;
}

// Layouts far from an even spread of offsets: whatever interpolation makes
// of them, a search stays within 2 * bit_width(blocks) probes.
TEST(OffsetMap, ProbesStayWithinTwiceLog2OfTheBlocks)
{
    std::vector<std::pair<const char*, std::vector<int>>> layouts = {
        { "empties then one long block", std::vector<int>(100'000, 0) },
        { "lengths shrinking as 1 / n^2", shrinkingLengths() },
        { "runs of empties between long blocks", runsBetweenLongBlocks() },
        { "exponentially growing blocks", exponentialLengths() },
    };
    layouts[0].second.push_back(500'000);
    std::mt19937 rng(5);
    for (const auto& [name, lengths] : layouts) {
        SCOPED_TRACE(name);
        QStringList lines;
        for (int len : lengths)
            lines << QString(len, u'x');
        const QString text = lines.join(u'\n');
        QTextDocument doc;
        doc.setPlainText(text);
        const Reference ref(text);
        OffsetMap map(&doc);
        std::vector<int> offsets;
        for (int k = 0; k < 3'000; ++k) {
            offsets.push_back(pick(rng, 0, ref.length));
            offsets.push_back(ref.starts[pick(rng, 0, ref.blocks() - 1)]);
        }
        int worst = 0;
        for (int o : offsets) {
            map.invalidate();
            ASSERT_EQ(map.toPosition(o), ref.toPosition(o, Inside::Before)) << o;
            worst = std::max(worst, map.lastProbes());
        }
        EXPECT_LE(worst, probeBound(ref.blocks()));
    }
}

} // namespace

namespace {

// The owner tells the map of each edit; the block it kept follows edits
// before it, stays for edits after it and is dropped when an edit touches
// it. Every read after the edit, near the kept block first, must agree with
// a fresh reference, and reads near a block the edit left alone need no
// look-up.
TEST(OffsetMapNoteEdit, KeptBlockFollowsTheEditsAroundIt)
{
    std::mt19937 rng(5);
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QString(pick(rng, 0, 30), QLatin1Char('x')) + QLatin1Char('\n');
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    doc.setPlainText(text);
    OffsetMap map(&doc);
    for (int step = 0; step < 400; ++step) {
        const Reference before(doc.toPlainText());
        const int kept = pick(rng, 0, before.length);
        map.toPosition(kept);
        const OffsetMap::Spot spot = map.spotForOffset(kept);

        const int position = pick(rng, 0, doc.characterCount() - 1);
        const int removed = std::min(pick(rng, 0, 40), doc.characterCount() - 1 - position);
        const QString added = step % 3 == 0 ? QStringLiteral("ab\ncd") : QStringLiteral("q");
        QTextCursor c(&doc);
        c.setPosition(position);
        c.setPosition(position + removed, QTextCursor::KeepAnchor);
        const int removedBreaks = int(c.selectedText().count(QChar::ParagraphSeparator));
        c.insertText(added);
        map.noteEdit(position, removed, int(added.size()), removedBreaks, int(added.count(u'\n')));

        const Reference after(doc.toPlainText());
        const bool untouched = position + removed < spot.position || position >= spot.position + spot.length;
        const int shift = position + removed < spot.position
            ? int(added.size()) - removed + int(added.count(u'\n')) - removedBreaks
            : 0;
        const int moved = std::clamp(kept + shift, 0, after.length);
        ASSERT_EQ(map.toPosition(moved), after.toPosition(moved, Inside::Before)) << "step " << step;
        if (untouched)
            EXPECT_EQ(map.lastProbes(), 0) << "step " << step;
        for (int k = 0; k < 4; ++k) {
            const int o = pick(rng, 0, after.length);
            ASSERT_EQ(map.toPosition(o), after.toPosition(o, Inside::Before)) << "step " << step;
        }
    }
}

} // namespace
