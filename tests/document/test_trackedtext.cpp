/*
 * Checks that text, colours and fonts stay in step through edits, and that what is reported about
 * an edit is enough to undo it. Random edits go to a TrackedText and to a plain per-character
 * model; after each step the two are compared, then the edits taken from the TrackedText are
 * rolled back to reach the state before. The later tests work on a whole ScriptDocument: one reads
 * the change signal after a single edit, the other replaces text across several hundred font runs.
 */
#include "document/offsetmap.h"
#include "document/scriptdocument.h"
#include "document/trackedtext.h"

#include <QRandomGenerator>
#include <QTextCharFormat>
#include <gtest/gtest.h>
#include <vector>

using namespace zarn;

namespace {

constexpr QChar kPara = QChar::ParagraphSeparator;

// What the tracked copy must hold, one entry per character.
struct Model {
    QString text;
    std::vector<std::optional<ColorValue>> colors;
    std::vector<bool> bold;

    // Removes first and inserts second at the same position, in all three sequences, so they keep
    // one entry per character. begin() is asked for again each time because erasing and inserting
    // invalidate iterators.
    void apply(const TrackedEdit& e)
    {
        text.replace(e.position, e.removed, e.text);
        colors.erase(colors.begin() + e.position, colors.begin() + e.position + e.removed);
        colors.insert(colors.begin() + e.position, size_t(e.text.size()), e.color);
        bold.erase(bold.begin() + e.position, bold.begin() + e.position + e.removed);
        bold.insert(bold.begin() + e.position, size_t(e.text.size()), e.font.bold);
    }
};

// The sizes are compared before the loop because it indexes by them. A failed ASSERT leaves just
// this function, so the caller wraps the call in ASSERT_NO_FATAL_FAILURE.
void expectSame(const TrackedText& t, const Model& m, int step)
{
    ASSERT_EQ(t.text().toString(), m.text) << "step " << step;
    ASSERT_EQ(t.colors().size(), m.text.size()) << "step " << step;
    ASSERT_EQ(t.formats().size(), m.text.size()) << "step " << step;
    for (int p = 0; p < int(m.text.size()); ++p) {
        ASSERT_EQ(t.colors().colorAt(p), m.colors[size_t(p)]) << "step " << step << " at " << p;
        ASSERT_EQ(t.formats().formatAt(p).bold, m.bold[size_t(p)]) << "step " << step << " at " << p;
    }
}

TrackedEdit randomEdit(QRandomGenerator& rng, int from, int limit)
{
    static const QString pieces[] = { QStringLiteral("a"), QStringLiteral("{x}"), QString(kPara),
        QStringLiteral("b") + kPara + QStringLiteral("c"), QString() };
    TrackedEdit e;
    // bounded() leaves out its upper end, so the + 1 lets an edit land at the very end of the
    // text: from 3 with limit 5 gives 3, 4 or 5.
    e.position = from + int(rng.bounded(std::max(1, limit - from + 1)));
    // At most four characters and never past the end: at position 5 of 5 this is bounded(1), which
    // is 0.
    e.removed = int(rng.bounded(std::min(4, limit - e.position) + 1));
    e.text = pieces[rng.bounded(5)];
    // Two edits in three get a colour (0, 100, 200 or 300); the others leave it unset, which the
    // model keeps apart from colour 0.
    if (rng.bounded(3))
        e.color = ColorValue(rng.bounded(4) * 100);
    e.font.bold = rng.bounded(2);
    return e;
}

// One edit at a time and batches of sorted edits against the model; the
// reported span must cover exactly what changed.
TEST(TrackedText, EditsAndBatchesFollowAPlainModel)
{
    OffsetMap map;
    TrackedText t(map);
    Model m;
    // A fixed seed, so a failure comes back at the same step.
    QRandomGenerator rng(11);
    for (int step = 0; step < 600; ++step) {
        const Model was = m;
        if (rng.bounded(3)) {
            const TrackedEdit e = randomEdit(rng, 0, int(m.text.size()));
            t.apply(e);
            m.apply(e);
        } else {
            std::vector<TrackedEdit> batch;
            int at = 0;
            const int n = int(rng.bounded(5));
            for (int i = 0; i < n && at <= m.text.size(); ++i) {
                TrackedEdit e = randomEdit(rng, at, int(m.text.size()));
                // Leaves at least one untouched character between two edits of a batch. The
                // positions all count in the text before the batch, as m does not change until the
                // batch is complete.
                at = e.position + e.removed + 1;
                batch.push_back(std::move(e));
            }
            t.applyBatch(batch);
            // Back to front, so that an edit does not shift the ones still to come: with edits at
            // 2 and 7, doing 7 first leaves 2 where it was.
            for (auto it = batch.rbegin(); it != batch.rend(); ++it)
                m.apply(*it);
        }
        ASSERT_NO_FATAL_FAILURE(expectSame(t, m, step));
        RawSpan span;
        const EditList edits = t.takeEdits(&span);
        QString undone = m.text;
        revertEdits(undone, edits);
        ASSERT_EQ(undone, was.text) << "step " << step;
        // Each edit keeps what it removed: colours and fonts as well.
        Model back = m;
        for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
            // The edit turned round: take out as many characters as were added and put back the
            // removed text. It goes in without colour or bold; the runs below, counted from the
            // edit's start, then paint over it.
            TrackedEdit e { it->position, it->added, it->removed, {}, {}, {} };
            back.apply(e);
            for (const LayerRun& r : it->removedColors)
                std::fill_n(back.colors.begin() + it->position + r.start, r.length, r.color);
            for (const FormatRun& r : it->removedFonts)
                std::fill_n(back.bold.begin() + it->position + r.start, r.length, r.format.bold);
        }
        ASSERT_EQ(back.colors, was.colors) << "step " << step;
        ASSERT_EQ(back.bold, was.bold) << "step " << step;
        // An empty batch, for one, leaves no edits, and the span is then not looked at.
        if (edits.empty())
            continue;
        const QString& before = was.text;
        // Outside the span nothing may change, so both sides must be equally long there: 10
        // characters with 3 removed and 5 added become 12, and 10 - 3 = 12 - 5.
        ASSERT_EQ(before.size() - span.removed, m.text.size() - span.added) << "step " << step;
        ASSERT_EQ(QStringView(before).left(span.position), QStringView(m.text).left(span.position));
        ASSERT_EQ(QStringView(before).mid(span.position + span.removed),
            QStringView(m.text).mid(span.position + span.added))
            << "step " << step;
    }
}

struct ChangeCase {
    const char* name;
    std::function<void(ScriptDocument&)> edit;
    DocumentChange expected; // position, removed, added, linesRemoved, linesAdded
};

// The change signal tells the span in offsets, a break counting two.
TEST(DocumentChange, CarriesTheSpanInOffsetsAndTheLines)
{
    // Positions count in the text set in the loop: a, b, c at 0 to 2, a break at 3 and 4, d and e
    // at 5 and 6, a break at 7 and 8, f at 9.
    const ChangeCase cases[] = {
        { "insert mid-line", [](ScriptDocument& d) { d.replace(1, 0, QStringLiteral("xy")); },
            { 1, 0, 2, 0, 0 } },
        { "a break typed", [](ScriptDocument& d) { d.replace(2, 0, QStringLiteral("\r\n")); },
            { 2, 0, 2, 0, 1 } },
        { "a break removed", [](ScriptDocument& d) { d.replace(3, 2, QString()); }, { 3, 2, 0, 1, 0 } },
        { "a span over two lines", [](ScriptDocument& d) { d.replace(1, 6, QStringLiteral("Q")); },
            { 1, 6, 1, 1, 0 } },
        { "replace all, two far apart",
            [](ScriptDocument& d) {
                // Two replacements are told as one span from the first to the last, with the
                // untouched middle inside it: all 10 offsets go, and 10 + 3 = 13 come, as "A"
                // grows from one to four.
                d.replaceAll({ { 0, 1, QStringLiteral("A\r\nA") }, { 9, 1, QStringLiteral("F") } });
            },
            { 0, 10, 13, 2, 3 } },
        { "whole content", [](ScriptDocument& d) { d.setText(QStringLiteral("z")); }, { 0, 10, 1, 2, 0 } },
    };
    for (const ChangeCase& c : cases) {
        ScriptDocument d;
        d.setText(QStringLiteral("abc\r\nde\r\nf")); // 10 offsets, 2 breaks
        std::vector<DocumentChange> seen;
        // Connected after setText, so that seen holds just the signals of the edit under test. The
        // edits pointer is looked at inside the slot; the copies kept are read for their numbers
        // alone.
        QObject::connect(&d, &ScriptDocument::changed, [&](const DocumentChange& ch) {
            seen.push_back(ch);
            ASSERT_NE(ch.edits, nullptr);
            EXPECT_FALSE(ch.edits->empty());
        });
        c.edit(d);
        ASSERT_EQ(seen.size(), 1u) << c.name;
        const DocumentChange& ch = seen.front();
        EXPECT_EQ(ch.position, c.expected.position) << c.name;
        EXPECT_EQ(ch.removed, c.expected.removed) << c.name;
        EXPECT_EQ(ch.added, c.expected.added) << c.name;
        EXPECT_EQ(ch.linesRemoved, c.expected.linesRemoved) << c.name;
        EXPECT_EQ(ch.linesAdded, c.expected.linesAdded) << c.name;
    }
}

// Replace All over many font runs keeps each replacement's font and colour
// and every other run where it was.
TEST(ReplaceAll, ManyFontRunsKeepTheirPlaces)
{
    ScriptDocument d;
    RichDocument rich;
    const QString line = QStringLiteral("/action {x} {say hi}\n");
    for (int i = 0; i < 200; ++i) {
        const int at = int(rich.text.size());
        rich.text += line;
        RichFormat bold;
        bold.bold = true;
        bold.color = 0x0000FF;
        rich.runs.push_back({ at, 7, bold });
        rich.runs.push_back({ at + 7, int(line.size()) - 7, RichFormat {} });
    }
    d.setRichDocument(rich);
    std::vector<Replacement> all;
    // Searched in the document's own text and not in rich.text: replaceAll counts a break as two
    // offsets, while rich.text has one character for it.
    const QString text = d.text();
    for (qsizetype at = text.indexOf(QLatin1String("hi")); at >= 0;
         at = text.indexOf(QLatin1String("hi"), at + 1))
        all.push_back({ int(at), 2, QStringLiteral("hello") });
    ASSERT_EQ(all.size(), 200u);
    d.replaceAll(all);
    const RichDocument after = d.richDocument();
    QString expected = rich.text;
    expected.replace(QLatin1String("hi"), QLatin1String("hello"));
    ASSERT_EQ(after.text, expected);
    // 21 characters and 3 more for "hello" make 24. The word fills places 17 to 21 of its line, so
    // lineLength - 3 is its last letter.
    const int lineLength = int(line.size()) + 3;
    for (int i = 0; i < 200; i += 37) {
        const int at = i * lineLength;
        EXPECT_TRUE(d.formatRuns().formatAt(at).bold) << i;
        EXPECT_EQ(d.colors().colorAt(at), ColorValue(0x0000FF)) << i;
        EXPECT_FALSE(d.formatRuns().formatAt(at + 7).bold) << i;
        EXPECT_FALSE(d.formatRuns().formatAt(at + lineLength - 3).bold) << i; // inside "hello"
    }
    // Still two runs to a line, 7 bold characters and 17 plain ones. A replacement with a font of
    // its own would have split the plain run.
    EXPECT_EQ(d.formatRuns().runCount(), 400);
}

} // namespace
