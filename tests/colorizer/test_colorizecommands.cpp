// The colouring commands on a document and a fake host, without any window:
// what lands on the document's characters, the selection, the progress and
// the changed mark.
#include "colorizer/colorizecommands.h"
#include "colorizer/colorscan.h"
#include "fakehost.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace zarn;
using zarntest::FakeHost;
using zarntest::FakeRegistry;
using zarntest::paintedSlots;

namespace {

// googletest builds a new fixture for each test, so the host's selection, progress list and
// counters start afresh. Within one test they add up over all the commands run.
class ColorizeTest : public ::testing::Test {
protected:
    void SetUp() override { installColorizerCommands(registry, host); }

    // Gives one slot number per character, found through the host's colours, with -1 where nothing
    // has been painted yet.
    std::vector<int> slotsNow() const { return paintedSlots(host.doc, host.colors); }

    FakeHost host;
    FakeRegistry registry;
};

TEST_F(ColorizeTest, ColorizeAllPaintsTokensAndLeavesTheCaretAtTheStart)
{
    host.doc.setText(QStringLiteral("/action {Joe says, '%0'} {do this;/var {yuck} {do that};do stuff} {}"));
    // A selection in the middle of the text shows that this command ignores it: the whole text is
    // painted and the caret ends at 0.
    host.select(10, 4);
    ASSERT_TRUE(registry.run(QStringLiteral("mnuColorize")));
    EXPECT_EQ(host.start, 0);
    EXPECT_EQ(host.length, 0);
    EXPECT_EQ(host.paintingCalls, (QList<bool> { false, true })) << "painting suspended, then back on";
    EXPECT_EQ(host.progress, QStringList { QString() }) << "a short run shows no progress, only the clearing";
    EXPECT_EQ(host.changedMarks, 1);
    const auto painted = slotsNow();
    // The scan counts its start from 1, so 1 with the full length covers the whole text, while the
    // painted slots are indexed from 0.
    const auto expected = colorizer::paint(host.doc.text(), 1, host.doc.length(), u"/", {});
    ASSERT_EQ(painted.size(), expected.size());
    for (size_t i = 0; i < painted.size(); ++i)
        ASSERT_EQ(painted[i], int(expected[i])) << "offset " << i;
    EXPECT_EQ(painted[0], 1); // "/action"
    EXPECT_EQ(painted[8], 4); // "{"
    EXPECT_EQ(painted[20], 7); // "%0"
}

TEST_F(ColorizeTest, ColorizeSelectionMayPaintTheCharacterAfterIt)
{
    host.doc.setText(QStringLiteral("x @Len(y) z"));
    // The selection covers offsets 2 to 4. The n at offset 5 lies outside it but belongs to the
    // same procedure run, so it gets slot 2 too.
    host.select(2, 3); // "@Le"
    ASSERT_TRUE(registry.run(QStringLiteral("mnuColorizeSelection")));
    EXPECT_EQ(host.start, 2);
    EXPECT_EQ(host.length, 0);
    const auto painted = slotsNow();
    EXPECT_EQ(painted[1], -1) << "before the range: untouched";
    EXPECT_EQ(painted[2], 2);
    EXPECT_EQ(painted[4], 2);
    EXPECT_EQ(painted[5], 2) << "the procedure run ends one past the range";
    EXPECT_EQ(painted[7], -1) << "after the run: untouched";
}

TEST_F(ColorizeTest, LongRunShowsItsProgressThenClearsIt)
{
    host.doc.setText(QStringLiteral("{x").repeated(30000)); // one run per bracer
    ASSERT_TRUE(registry.run(QStringLiteral("mnuColorize")));
    const QStringList& shown = host.progress;
    // At least two percentages and the final clearing.
    ASSERT_GE(shown.size(), 3);
    EXPECT_TRUE(shown.last().isEmpty());
    int last = -1;
    // The bound leaves out the last entry, which is the empty string that clears the display.
    for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
        ASSERT_TRUE(shown[i].startsWith(QStringLiteral("Colorizing... "))) << shown[i].toStdString();
        ASSERT_TRUE(shown[i].endsWith(QLatin1Char('%')));
        // The prefix is 14 characters long and chopped(1) removes the percent sign, so
        // "Colorizing... 42%" gives 42. Values must rise strictly, so no percentage is shown
        // twice; starting from -1 lets 0 come first.
        const int percent = shown[i].mid(14).chopped(1).toInt();
        EXPECT_GT(percent, last);
        last = percent;
    }
    EXPECT_LE(last, 100);
    EXPECT_EQ(host.paintingCalls, (QList<bool> { false, true }));
    // The last character is a plain x, which would still be -1 if the run had stopped early.
    EXPECT_EQ(slotsNow().back(), 0) << "the whole text was reached";
}

TEST_F(ColorizeTest, ColorizeWithNothingToDoChangesNothing)
{
    host.doc.setText(QStringLiteral("abc"));
    host.select(1, 1);
    ASSERT_TRUE(registry.run(QStringLiteral("mnuColorizeSelection"))); // one character: nLength 0
    EXPECT_EQ(host.start, 1) << "the selection is not touched";
    EXPECT_EQ(host.length, 1);
    host.doc.setText(QString());
    ASSERT_TRUE(registry.run(QStringLiteral("mnuColorize")));
    // These checks come after both runs and so cover the one-character selection as well as the
    // empty text.
    EXPECT_EQ(host.changedMarks, 0);
    EXPECT_TRUE(host.paintingCalls.isEmpty());
    EXPECT_TRUE(host.progress.isEmpty());
}

// The batch path leaves on the document what the scan's own painting
// leaves, for every command character that makes runs overlap, breaks and
// ranges that start or end inside them included.
TEST_F(ColorizeTest, DocumentColoursAgreeWithThePaintedSlots)
{
    const char* const tokens[] = { "/", "#", "(", ")", " ", "5", "\\", "@", "$", "{", "}", ";", "%", "~", "&",
        "*", "=", "x", "ab", "\r\n" };
    // The fixed seed makes the same texts and ranges come up on each run, so a failure can be
    // repeated.
    QRandomGenerator rng(5);
    for (const char* cmd : { "/", "(", " ", "5", "\\", "" }) {
        host.commandChar = QString::fromLatin1(cmd);
        for (int round = 0; round < 8; ++round) {
            QString text;
            for (int i = 0; i < 40; ++i)
                text += QString::fromLatin1(tokens[rng.bounded(int(std::size(tokens)))]);
            host.doc.setText(text);
            const int len = host.doc.length();
            const int start = 1 + int(rng.bounded(len));
            // bounded() excludes its upper limit, so the length runs from 0 to what is left of the
            // text. With 50 characters and start 50 it is 0 or 1.
            const int length = int(rng.bounded(len - start + 2));
            // Before: everything in slot 5, so untouched characters show.
            host.doc.applyColorRuns({ { 0, len, host.colors[5] } });
            ColorizeIt(host, start, length);
            // The base has to match the slot 5 colour laid on the document just before, or
            // characters outside the range would compare as different.
            std::vector<colorizer::Slot> base(size_t(len), colorizer::Slot::Background);
            const auto expected = colorizer::paint(host.doc.text(), start, length, host.commandChar, base);
            const auto painted = slotsNow();
            const QString t = host.doc.text();
            for (int i = 0; i < len; ++i) {
                // The document keeps one character, and so one colour, for a CR LF, while the
                // expected slots have an entry for each half. The test after this one compares the
                // breaks.
                if (t[i] == QLatin1Char('\n') || t[i] == QLatin1Char('\r'))
                    continue;
                ASSERT_EQ(painted[size_t(i)], int(expected[size_t(i)]))
                    << "cmd '" << cmd << "' round " << round << " offset " << i << " in "
                    << QString(text).replace(QLatin1String("\r\n"), QLatin1String("|")).toStdString()
                    << " range " << start << "+" << length;
            }
        }
    }
}

// Colouring straight from the document's raw pieces leaves every character,
// breaks included, as the old path did (scan() of text() fed to a pass in
// offsets), wherever the tracked copy's gap stands: inside a line, just
// after a break or at an end.
TEST_F(ColorizeTest, RawPiecesColourAsTheCrLfTextDid)
{
    const char* const tokens[] = { "/", "@", "$", "%", "(", ")", " ", "5", "\\", "{", "}", ";", "~", "=", "x",
        "ab", "\r\n", "\r\n" };
    QRandomGenerator rng(11);
    // Gets the same text but no edits. It is coloured through CR LF offsets and serves as the
    // reference for the host's document.
    ScriptDocument twin;
    for (const char* cmd : { "/", "@", "" }) {
        host.commandChar = QString::fromLatin1(cmd);
        for (int round = 0; round < 40; ++round) {
            QString text;
            for (int i = 0; i < 60; ++i)
                text += QString::fromLatin1(tokens[rng.bounded(int(std::size(tokens)))]);
            host.doc.setText(text);
            twin.setText(text);
            const int len = host.doc.length();
            // An edit leaves the gap where it was made; every third round
            // puts it right after a break.
            int at = int(rng.bounded(len + 1));
            // No token holds a bare LF, so an LF at this offset is the second half of a CR LF.
            if (at < len && text[at] == QLatin1Char('\n'))
                --at; // not between the halves of a break
            if (round % 3 == 0) {
                // Moves to just behind the next break, or to the end if there is none. In
                // "ab\r\nx" with at = 1, the LF is at 3 and the edit goes to 4.
                const qsizetype lf = text.indexOf(QLatin1Char('\n'), at);
                at = lf < 0 ? len : int(lf) + 1;
            }
            // Putting in a character and taking it out again leaves the text as it was but moves
            // the gap to this offset.
            host.doc.replace(at, 0, QStringLiteral("x"));
            host.doc.replace(at, 1, QString());
            ASSERT_EQ(host.doc.text(), text);
            // Confirms the gap is where the test wants it. The raw text counts a break once, so
            // offset 4 in "ab\r\nx" is raw position 3.
            ASSERT_EQ(host.doc.rawPieces().first.size(), host.doc.toPosition(at));
            const int start = 1 + int(rng.bounded(len));
            // Odd rounds ask for the full length from any start, so the range often runs past the
            // end of the text.
            const int length = round % 2 ? len : int(rng.bounded(len - start + 2));
            for (ScriptDocument* d : { &host.doc, &twin })
                d->applyColorRuns({ { 0, len, host.colors[5] } });

            ColorizeIt(host, start, length);
            const colorizer::ColorRun reset = colorizer::resetRun(len, start, length);
            // The reset to the regular colour comes first in the list, so that the scanned runs
            // lie on top of it.
            std::vector<ColorSpan> old { { reset.start, reset.length, host.colors[0] } };
            for (const colorizer::ColorRun& r : colorizer::scan(twin.text(), start, length, host.commandChar))
                old.push_back({ r.start, r.length, host.colors[size_t(r.slot)] });
            twin.applyColorRuns(old);
            // Compares the colour runs over the whole raw text, so a wrong colour on a break fails
            // here too.
            ASSERT_EQ(host.doc.colors().runs(0, host.doc.colors().size()),
                twin.colors().runs(0, twin.colors().size()))
                << "cmd '" << cmd << "' round " << round << " gap " << at << " range " << start << "+"
                << length << " in "
                << QString(text).replace(QLatin1String("\r\n"), QLatin1String("|")).toStdString();
        }
    }
}

} // namespace
