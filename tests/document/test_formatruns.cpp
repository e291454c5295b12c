#include "document/formatruns.h"
#include "document/rtfcodec.h"
#include "document/scriptdocument.h"
#include "tempdir.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using zarn::FormatRun;
using zarn::FormatRuns;
using zarn::RichFormat;
using zarn::ScriptDocument;

namespace zarn {

void PrintTo(const FormatRun& r, std::ostream* os)
{
    *os << "{" << r.start << ", " << r.length << ", \"" << r.format.fontName.toStdString() << "\" "
        << r.format.pointSize << (r.format.bold ? " bold" : "") << (r.format.italic ? " italic" : "")
        << (r.format.underline ? " underline" : "") << "}";
}

} // namespace zarn

namespace {

RichFormat font(
    const char* name, double size = 0, bool bold = false, bool italic = false, bool underline = false)
{
    RichFormat f;
    f.fontName = QString::fromLatin1(name);
    f.pointSize = size;
    f.bold = bold;
    f.italic = italic;
    f.underline = underline;
    return f;
}

// Maximal runs of a per-character list: the literal model of the run list.
std::vector<FormatRun> runsOf(const std::vector<RichFormat>& chars)
{
    // Extends the last run while the format repeats, so neighbours in the result differ: A, A, B
    // gives { 0, 2, A } and { 2, 1, B }.
    std::vector<FormatRun> out;
    for (int i = 0; i < int(chars.size()); ++i) {
        if (!out.empty() && out.back().format == chars[size_t(i)])
            ++out.back().length;
        else
            out.push_back({ i, 1, chars[size_t(i)] });
    }
    return out;
}

// ---- the run list on its own --------------------------------------------------

struct EditCase {
    const char* name;
    std::vector<RichFormat> start; // one format per character
    std::vector<zarn::RunEdit> edits; // positions as before all of them
    std::vector<FormatRun> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditCase. Failure messages then show the case name.
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

const RichFormat A = font("A");
const RichFormat B = font("B", 12);
// Shares its name and size with A and differs in bold alone, so a comparison that looked just at
// the font name would wrongly join the two.
const RichFormat C = font("A", 0, true);

FormatRuns runsFrom(const std::vector<RichFormat>& chars)
{
    FormatRuns runs;
    for (const RichFormat& f : chars)
        runs.append(1, f);
    return runs;
}

class FormatRunsEdit : public ::testing::TestWithParam<EditCase> { };

// The batch, and the same edits one by one from the last, as a caller
// without the batch makes them.
TEST_P(FormatRunsEdit, GivesMaximalRunsInOneBatchAndOneByOne)
{
    const EditCase& c = GetParam();
    FormatRuns batch = runsFrom(c.start);
    batch.replaceAll(c.edits);
    EXPECT_EQ(batch.runs(), c.expected);
    const int covered = c.expected.empty() ? 0 : c.expected.back().start + c.expected.back().length;
    EXPECT_EQ(batch.size(), covered);

    FormatRuns single = runsFrom(c.start);
    for (auto it = c.edits.rbegin(); it != c.edits.rend(); ++it)
        single.replace(it->position, it->removed, it->added, it->format);
    EXPECT_EQ(single.runs(), c.expected);
    EXPECT_EQ(single.size(), covered);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatRunsEdit,
    ::testing::Values(
        // Typing inside a run of the same font leaves one run.
        EditCase { "grow", { A, A, A }, { { 1, 0, 2, A } }, { { 0, 5, A } } },
        EditCase { "split", { A, A, A }, { { 1, 0, 1, B } }, { { 0, 1, A }, { 1, 1, B }, { 2, 2, A } } },
        // Deleting the only character of another font joins its neighbours.
        EditCase { "join", { A, B, A }, { { 1, 1, 0, B } }, { { 0, 2, A } } },
        // A replacement in the font of the run after it merges with that run.
        EditCase { "mergeAfter", { A, A, B, B }, { { 1, 1, 3, B } }, { { 0, 1, A }, { 1, 5, B } } },
        EditCase { "atEnd", { A, B }, { { 2, 0, 2, B } }, { { 0, 1, A }, { 1, 3, B } } },
        EditCase { "atStart", { A, B }, { { 0, 0, 1, C } }, { { 0, 1, C }, { 1, 1, A }, { 2, 1, B } } },
        EditCase { "everything", { A, B, C }, { { 0, 3, 2, C } }, { { 0, 2, C } } },
        EditCase { "toEmpty", { A, B, C }, { { 0, 3, 0, C } }, {} },
        EditCase { "intoEmpty", {}, { { 0, 0, 2, B } }, { { 0, 2, B } } },
        // Ranges are cut to the text.
        EditCase { "clamped", { A, B }, { { 1, 9, 1, A } }, { { 0, 2, A } } },
        EditCase { "pastEnd", { A }, { { 5, 0, 1, B } }, { { 0, 1, A }, { 1, 1, B } } },
        EditCase { "noBatch", { A, B }, {}, { { 0, 1, A }, { 1, 1, B } } },
        // One edit ends where the next begins: no empty run between them.
        EditCase { "adjacent", { A, A, A, A }, { { 1, 1, 2, B }, { 2, 1, 1, C } },
            { { 0, 1, A }, { 1, 2, B }, { 3, 1, C }, { 4, 1, A } } },
        EditCase { "adjacentSameFont", { A, C, C, A }, { { 1, 1, 1, B }, { 2, 1, 3, B } },
            { { 0, 1, A }, { 1, 4, B }, { 5, 1, A } } },
        // Removing every run between two of one font joins them once.
        EditCase { "joinAcross", { A, B, C, B, A }, { { 1, 1, 0, A }, { 2, 1, 0, A }, { 3, 1, 0, A } },
            { { 0, 2, A } } },
        EditCase { "firstAndLast", { A, B, B, A }, { { 0, 1, 1, B }, { 4, 0, 2, B } },
            { { 0, 3, B }, { 3, 1, A }, { 4, 2, B } } },
        EditCase {
            "removeAllPieceByPiece", { A, B, C }, { { 0, 1, 0, A }, { 1, 1, 0, A }, { 2, 1, 0, A } }, {} },
        EditCase { "emptyEdits", { A, B }, { { 0, 0, 0, C }, { 1, 0, 0, C }, { 2, 0, 0, C } },
            { { 0, 1, A }, { 1, 1, B } } }),
    [](const auto& info) { return std::string(info.param.name); });

// An edit that begins inside the one before it loses what they share, as a
// range is cut to the text.
TEST(FormatRunsBatch, OverlapIsCutFromTheLaterEdit)
{
    FormatRuns runs = runsFrom({ A, A, A, A, A, A });
    runs.replaceAll(std::vector<zarn::RunEdit> { { -2, 3, 1, B }, { 0, 3, 1, C }, { 3, 0, 1, B } });
    // As if they were { 0, 1, 1, B }, { 1, 2, 1, C }, { 3, 0, 1, B }.
    EXPECT_EQ(runs.runs(), (std::vector<FormatRun> { { 0, 1, B }, { 1, 1, C }, { 2, 1, B }, { 3, 3, A } }));
}

// Replace All putting a word in another font all over one long run writes
// two runs per edit where it reads one: the runs after it must survive.
TEST(FormatRunsBatch, ManyInsertionsIntoOneRunKeepTheRunsAfter)
{
    FormatRuns original;
    original.append(1000, A);
    std::vector<FormatRun> expected;
    std::vector<zarn::RunEdit> edits;
    for (int i = 0; i < 300; ++i) {
        edits.push_back({ 3 * i + 1, 1, 2, B });
        expected.push_back({ 4 * i, 1, A });
        expected.push_back({ 4 * i + 1, 2, B });
        expected.push_back({ 4 * i + 3, 1, A });
    }
    for (int i = 0; i < 50; ++i) {
        original.append(1, i % 2 ? B : C);
        expected.push_back({ 1300 + i, 1, i % 2 ? B : C });
    }
    std::vector<FormatRun> merged;
    for (const FormatRun& r : expected) {
        if (!merged.empty() && merged.back().format == r.format)
            merged.back().length += r.length;
        else
            merged.push_back(r);
    }
    merged[merged.size() - 51].length += 100; // the rest of the long run
    // A copy has no room to spare.
    FormatRuns runs = original;
    runs.replaceAll(edits);
    EXPECT_EQ(runs.runs(), merged);
}

// Random edits, batches and reformats against a list of one format per
// character; copies taken on the way must not follow later edits.
TEST(FormatRunsModel, RandomEditsMatchAPerCharacterList)
{
    const RichFormat palette[] = { A, B, C, font("D", 9.5, false, true, true), {} };
    QRandomGenerator rng(5);
    std::vector<RichFormat> model;
    for (int i = 0; i < 400; ++i)
        model.push_back(palette[rng.bounded(5)]);
    FormatRuns runs = runsFrom(model);
    int mostRuns = 0;
    FormatRuns copy;
    std::vector<FormatRun> copied;
    auto plainOf = [](RichFormat f) {
        f.color.reset();
        return f;
    };
    auto randomFont = [&] {
        RichFormat f = palette[rng.bounded(5)];
        if (rng.bounded(4) == 0)
            f.color = zarn::ColorValue(rng.bounded(7)); // never kept
        return f;
    };
    for (int step = 0; step < 6000; ++step) {
        const int size = int(model.size());
        // Mostly near the middle, as typing goes, now and then anywhere.
        const int position = rng.bounded(3) ? std::clamp(size / 2 + int(rng.bounded(21)) - 10, 0, size)
                                            : int(rng.bounded(size + 1));
        const int length = int(rng.bounded(std::min(size - position, 12) + 1));
        const RichFormat f = randomFont();
        switch (rng.bounded(6)) {
        case 0:
        case 1: {
            const int added = int(rng.bounded(14));
            runs.replace(position, length, added, f);
            model.erase(model.begin() + position, model.begin() + position + length);
            model.insert(model.begin() + position, size_t(added), plainOf(f));
            break;
        }
        case 2:
            runs.setFormat(position, length, f);
            std::fill_n(model.begin() + position, length, plainOf(f));
            break;
        case 3: {
            // A piece with runs of its own, as a read of Qt's formats gives.
            FormatRuns piece;
            std::vector<RichFormat> chars;
            for (int i = int(rng.bounded(4)); i > 0; --i) {
                const RichFormat& g = palette[rng.bounded(5)];
                const int n = int(rng.bounded(3)) + 1;
                piece.append(n, g);
                chars.insert(chars.end(), size_t(n), g);
            }
            runs.replace(position, length, piece);
            model.erase(model.begin() + position, model.begin() + position + length);
            model.insert(model.begin() + position, chars.begin(), chars.end());
            break;
        }
        case 4: {
            // Sorted edits, some touching, in one font or a few.
            std::vector<zarn::RunEdit> edits;
            for (int at = int(rng.bounded(4)); at <= size && edits.size() < 40; at += int(rng.bounded(5))) {
                const int removed = int(rng.bounded(std::min(size - at, 3) + 1));
                edits.push_back({ at, removed, int(rng.bounded(4)), rng.bounded(3) ? f : randomFont() });
                at += removed;
            }
            runs.replaceAll(edits);
            for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
                model.erase(model.begin() + it->position, model.begin() + it->position + it->removed);
                model.insert(model.begin() + it->position, size_t(it->added), plainOf(it->format));
            }
            break;
        }
        default:
            runs.append(int(rng.bounded(3)), plainOf(f));
            model.resize(size_t(runs.size()), plainOf(f));
            break;
        }
        ASSERT_EQ(runs.size(), int(model.size())) << step;
        const std::vector<FormatRun> now = runs.runs();
        ASSERT_EQ(now, runsOf(model)) << step;
        ASSERT_EQ(runs.runCount(), int(now.size())) << step;
        mostRuns = std::max(mostRuns, runs.runCount());
        if (step % 97 == 0) {
            ASSERT_EQ(copy.runs(), copied) << step;
            // Into a used object half the time: the path that keeps buffers.
            copy = step % 2 ? runs : FormatRuns(runs);
            copied = now;
            ASSERT_EQ(copy, runs) << step;
        }
    }
    EXPECT_GT(mostRuns, 200) << "too few runs for the gap to have grown";
    for (int p = 0; p < runs.size(); p += 7)
        EXPECT_EQ(runs.formatAt(p), model[size_t(p)]);
    EXPECT_EQ(runs.formatAt(-1), RichFormat {});
    EXPECT_EQ(runs.formatAt(runs.size()), RichFormat {});

    FormatRuns moved = std::move(runs);
    EXPECT_EQ(moved.runs(), runsOf(model));
    EXPECT_EQ(runs.size(), 0);
    EXPECT_EQ(runs.runCount(), 0);
    runs.replace(0, 0, 2, A); // still usable after the move
    EXPECT_EQ(runs.runs(), (std::vector<FormatRun> { { 0, 2, A } }));
}

// Formats no run uses any more are dropped, so endless reformatting with new
// sizes keeps the list small; equality looks at runs, not tables.
TEST(FormatRunsModel, UnusedFormatsAreDroppedAndEqualityIgnoresTables)
{
    FormatRuns runs;
    runs.reset(100, A);
    const size_t small = runs.memoryBytes();
    for (int i = 0; i < 5000; ++i)
        runs.setFormat(10, 5, font("B", 6 + i * 0.5));
    runs.setFormat(10, 5, A);
    EXPECT_EQ(runs.runCount(), 1);
    EXPECT_LT(runs.memoryBytes(), small + 4096);

    // Nor does the room of runs removed stay taken.
    FormatRuns many;
    for (int i = 0; i < 100'000; ++i)
        many.append(1, i % 2 ? A : B);
    many.replace(10, many.size() - 20, 1, C);
    EXPECT_EQ(many.runCount(), 21);
    EXPECT_LT(many.memoryBytes(), small + 4096);

    FormatRuns other;
    other.append(100, A);
    EXPECT_EQ(runs, other);
    other.setFormat(99, 1, B);
    EXPECT_FALSE(runs == other);
    FormatRuns copy = other;
    EXPECT_EQ(copy, other);
}

// ---- kept in step by the document ------------------------------------------------

// The run list with unset names and sizes given the document's defaults, as
// a writer resolves them.
std::vector<FormatRun> resolved(const ScriptDocument& d)
{
    const QFont base = d.defaultFont();
    std::vector<FormatRun> out;
    // Takes each run by value, so filling in defaults does not touch the document's own list.
    for (FormatRun r : d.formatRuns().runs()) {
        if (r.format.fontName.isEmpty())
            r.format.fontName = base.family();
        if (r.format.pointSize <= 0)
            r.format.pointSize = base.pointSizeF();
        // Filling in defaults can make neighbours equal, for instance an unset name beside a run
        // that names the default family, so runs are joined again here.
        if (!out.empty() && out.back().format == r.format)
            out.back().length += r.length;
        else
            out.push_back(r);
    }
    return out;
}

// What walking Qt's blocks and fragments gives, without the colours.
std::vector<FormatRun> walked(const ScriptDocument& d)
{
    std::vector<FormatRun> out;
    for (zarn::RichRun r : d.richDocument().runs) {
        r.format.color.reset();
        // Two runs that differed just in colour are equal once it is reset. They have to be
        // joined, or the walk would show more runs than the list.
        if (!out.empty() && out.back().format == r.format)
            out.back().length += r.length;
        else
            out.push_back({ r.start, r.length, r.format });
    }
    return out;
}

// Sets a single property, so merging the result leaves the others as they were. Weight, italic and
// underline are drawn both ways, so a merge can switch them off as well as on.
QTextCharFormat randomFormat(QRandomGenerator& rng)
{
    static const char* const names[] = { "Serif A", "Mono B", "Sans C" };
    QTextCharFormat f;
    switch (rng.bounded(5)) {
    case 0:
        f.setFontFamilies(QStringList { QString::fromLatin1(names[rng.bounded(3)]) });
        break;
    case 1:
        f.setFontPointSize(8 + rng.bounded(8));
        break;
    case 2:
        f.setFontWeight(rng.bounded(2) ? QFont::Bold : QFont::Normal);
        break;
    case 3:
        f.setFontItalic(rng.bounded(2));
        break;
    default:
        f.setFontUnderline(rng.bounded(2));
        break;
    }
    return f;
}

QString randomText(QRandomGenerator& rng)
{
    static const char* const pieces[] = { "x", "ab", "\n", "line\nnext", "/var {a} {b}", "\n\n", "" };
    return QString::fromLatin1(pieces[rng.bounded(7)]);
}

zarn::RichDocument randomRich(QRandomGenerator& rng)
{
    zarn::RichDocument doc;
    // One to six runs laid end to end. Each piece ends in "text", so no run is empty.
    for (int i = int(rng.bounded(6)) + 1; i > 0; --i) {
        const QString piece = randomText(rng) + QStringLiteral("text");
        // The size comes out as 0, 4 or 8, and 0 leaves it to the document's default.
        RichFormat f = font(
            rng.bounded(2) ? "Serif A" : "", rng.bounded(3) * 4, rng.bounded(2), false, rng.bounded(2));
        f.color = zarn::ColorValue(rng.bounded(3) * 100);
        // Must come before the text grows, since the size of the text so far is the start of this
        // run.
        doc.runs.push_back({ int(doc.text.size()), int(piece.size()), f });
        doc.text += piece;
    }
    return doc;
}

// One random change of any kind the document follows: typing and format
// changes through Qt as a view makes them, and the program's own edits.
void randomChange(ScriptDocument& d, QRandomGenerator& rng)
{
    QTextDocument* qt = d.textDocument();
    const int chars = qt->characterCount() - 1;
    const int a = int(rng.bounded(chars + 1));
    const int b = std::min(chars, a + int(rng.bounded(12)));
    QTextCursor c(qt);
    c.setPosition(a);
    c.setPosition(b, QTextCursor::KeepAnchor);
    const int length = d.length();
    const int start = int(rng.bounded(length + 1));
    const int count = int(rng.bounded(std::min(8, length - start) + 1));
    switch (rng.bounded(14)) {
    case 0:
    case 1:
        c.insertText(randomText(rng), randomFormat(rng));
        break;
    case 2:
        c.insertText(randomText(rng)); // takes the format where it goes
        break;
    case 3:
        c.removeSelectedText();
        break;
    case 4:
        c.insertBlock(QTextBlockFormat(), randomFormat(rng));
        break;
    case 5:
    case 6: {
        ScriptDocument::CaptureScope formatting(d, ScriptDocument::Capture::Format);
        c.mergeCharFormat(randomFormat(rng));
        break;
    }
    case 7:
        // Outside any scope, as another client of the document would.
        c.setCharFormat(randomFormat(rng));
        break;
    case 8:
        c.setBlockCharFormat(randomFormat(rng));
        break;
    case 9: {
        const QTextCharFormat f = randomFormat(rng);
        d.replace(start, count, randomText(rng), rng.bounded(2) ? &f : nullptr);
        break;
    }
    case 10:
        d.replaceAll({ { start, count, randomText(rng) },
            { std::min(length, start + count + 2), 1, QStringLiteral("Q\nR") } });
        break;
    case 11:
        d.mergeFormat(start, count * 3, randomFormat(rng));
        break;
    case 12: {
        // An input method: an edit and formats around it in one report.
        ScriptDocument::CaptureScope merged(d, ScriptDocument::Capture::MergedInput);
        c.beginEditBlock();
        QTextCursor around(qt);
        around.setPosition(std::max(0, a - 3));
        around.setPosition(std::min(chars, b + 3), QTextCursor::KeepAnchor);
        around.mergeCharFormat(randomFormat(rng));
        c.setPosition(a);
        c.insertText(QStringLiteral("ime"));
        c.endEditBlock();
        break;
    }
    default:
        switch (rng.bounded(4)) {
        case 0:
            d.setText(QStringLiteral("one\r\ntwo\rthree\nfour"));
            break;
        case 1:
            d.setRichDocument(randomRich(rng));
            break;
        case 2:
            d.newDocument();
            break;
        default:
            d.setTextRtf(zarn::rtf::write(randomRich(rng), font("Mono B", 11)));
            break;
        }
        break;
    }
    QCoreApplication::processEvents();
}

TEST(FormatRunsDocument, RandomEditsAndFormatChangesMatchAWalkOfQtsFragments)
{
    for (const unsigned seed : { 1u, 2u, 3u }) {
        ScriptDocument d;
        d.setText(QStringLiteral("/action {a} {b}\r\n\r\n/var {x} {1}"));
        QRandomGenerator rng(seed);
        for (int step = 0; step < 600; ++step) {
            randomChange(d, rng);
            // Lengths are compared first and after every step, so a failure points at the change
            // that caused it.
            ASSERT_EQ(d.formatRuns().size(), int(d.rawView().size())) << "seed " << seed << " step " << step;
            ASSERT_EQ(resolved(d), walked(d)) << "seed " << seed << " step " << step;
        }
    }
}

TEST(FormatRunsDocument, LoadsAndLooksAreFollowed)
{
    zarntest::TempDir dir;
    zarn::RichDocument rich;
    rich.text = QStringLiteral("bold\nplain\n");
    rich.runs = { { 0, 5, font("Mono B", 14, true) }, { 5, 7, font("", 0, false, true) } };
    const QString rtfPath = dir.write(QStringLiteral("a.rtf"), zarn::rtf::write(rich, font("Serif A", 10)));
    const QString txtPath = dir.write(QStringLiteral("a.txt"), "one\r\ntwo\r\n");

    ScriptDocument d;
    const zarn::PlainLook look { QStringLiteral("Sans C"), 13, zarn::colorValue(1, 2, 3) };
    // One document takes the loads in turn, so runs left over from the previous file would show up
    // as a mismatch.
    const std::pair<QString, bool> loads[] = { { rtfPath, false }, { rtfPath, true }, { txtPath, true } };
    for (const auto& [path, withLook] : loads) {
        ASSERT_TRUE(d.loadFile(path, withLook ? std::optional(look) : std::nullopt).ok);
        EXPECT_EQ(resolved(d), walked(d)) << path.toStdString() << withLook;
    }
    // The last load was plain text with a look, which gives the whole text a single format.
    EXPECT_EQ(d.formatRuns().runCount(), 1);
}

TEST(FormatRunsDocument, SnapshotIsACopyLaterEditsLeaveAlone)
{
    ScriptDocument d;
    d.setText(QStringLiteral("first\r\nsecond"));
    d.applyColorRuns({ { 0, 3, zarn::colorValue(9, 9, 9) } });
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    d.mergeFormat(2, 4, bold);
    d.setCaret(4);
    const zarn::DocumentSnapshot s = d.recoverySnapshot();
    const zarn::ColorLayer colors = d.colors();
    // A copy, like the colours above, because it serves as the baseline after the document
    // changes; a reference would follow the edits.
    const FormatRuns formats = d.formatRuns();

    EXPECT_EQ(s.text, d.rawText());
    EXPECT_EQ(s.colors.runs(0, s.colors.size()), colors.runs(0, colors.size()));
    EXPECT_EQ(s.formats, formats);
    EXPECT_EQ(s.caret, 4);
    EXPECT_EQ(s.defaults.fontName, d.defaultFont().family());

    // This and the recolouring change text, formats and colours, so a snapshot sharing any of them
    // with the document would differ below.
    d.replace(0, 3, QStringLiteral("changed"), &bold);
    d.recolor(0, 20, zarn::colorValue(1, 1, 1));
    // Compared with a literal because the document's text has moved on. The CR LF given to setText
    // appears as one paragraph separator.
    EXPECT_EQ(s.text, QStringLiteral("first\u2029second"));
    EXPECT_EQ(s.colors.runs(0, s.colors.size()), colors.runs(0, colors.size()));
    EXPECT_EQ(s.formats, formats);
}

} // namespace
