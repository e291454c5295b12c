/*
 * Runs ScriptDocument through edits, colours, searches and files, and compares its answers with a
 * second account: the text read through Qt, a plain QString, or the same edits made one by one.
 * Three numberings meet here. Offsets count a break as CR and LF, positions count it as one, and
 * view positions also count the soft breaks that cut long lines in the QTextDocument. Edits made
 * directly on the QTextDocument are reported later, from the event loop or just before the next
 * program edit, so tests that read the log call processEvents() first.
 */
#include "changerecorder.h"
#include "document/rtfcodec.h"
#include "document/scriptdocument.h"
#include "tempdir.h"
#include "viewtext.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using zarn::ColorSpan;
using zarn::ColorValue;
using zarn::Replacement;
using zarn::ScriptDocument;
using zarntest::ChangeRecorder;
using zarntest::reverted;
using zarntest::TempDir;

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Turns raw text, where one paragraph separator stands for a break, into the form that offsets
// count. The argument is a copy because replace() works in place.
QString crlf(QString raw)
{
    return raw.replace(QChar::ParagraphSeparator, CRLF);
}

// What the document says, read through Qt and not through the tracked copy.
QString qtText(const ScriptDocument& d)
{
    // Soft breaks must be left out by viewText(), since this result is compared with the plain
    // text even when a long line is shown as several blocks.
    return crlf(zarntest::viewText(d));
}

// The format of the character at `offset`: a break's two characters share
// the separator's format, which Qt keeps as the next block's.
QTextCharFormat formatAt(const ScriptDocument& d, int offset)
{
    const QChar ch = d.charAt(offset);
    if (ch == u'\r' || ch == u'\n') {
        // Inside::Before brings the LF back to the separator too. In "ab\r\ncd" both offset 2 (CR)
        // and offset 3 (LF) land on view position 2, so both characters get the same format.
        const int separator = d.toViewPosition(offset, zarn::OffsetMap::Inside::Before);
        return d.textDocument()->findBlock(separator).next().charFormat();
    }
    QTextCursor c(d.textDocument());
    // QTextCursor::charFormat() describes the character before the cursor, so the cursor goes one
    // past the character asked about.
    c.setPosition(d.toViewPosition(offset) + 1);
    return c.charFormat();
}

// The colour of the character at `offset`: a break's two share one.
std::optional<ColorValue> colorAt(const ScriptDocument& d, int offset)
{
    // The colour layer is indexed by position, not by offset or view position. With Inside::Before
    // the LF gives the position of its break, the same one the CR gives. The result is nullopt
    // where no colour is set.
    return d.colors().colorAt(d.toPosition(offset, zarn::OffsetMap::Inside::Before));
}

// Lets a waiting report of a direct edit go out. Without it a recorder's log would still be empty
// after a cursor edit.
void processEvents()
{
    QCoreApplication::processEvents();
}

// ---- text and offsets -------------------------------------------------------

struct BreakCase {
    const char* name;
    QString in;
    QString text; // what text() gives back
};

// Each lone CR, lone LF or CR LF pair counts as one break. In the mixed case "a\r\rb\n\r\nc" the
// two CRs give two breaks, and the LF followed by a pair gives two more.
TEST(ScriptDocumentText, EveryBreakStyleBecomesOneCrLf)
{
    const BreakCase cases[] = {
        { "empty", "", "" },
        { "crlf", "a\r\nb", "a\r\nb" },
        { "lone lf", "a\nb", "a\r\nb" },
        { "lone cr", "a\rb", "a\r\nb" },
        { "mixed", "a\r\rb\n\r\nc", "a\r\n\r\nb\r\n\r\nc" },
        { "empty lines", "\r\n\r\n", "\r\n\r\n" },
        { "trailing cr", "x\r", "x\r\n" },
        { "no-break space kept", QStringLiteral("a\u00A0b"), QStringLiteral("a\u00A0b") },
    };
    // One document serves the whole table, so each setText() must also clear away what the
    // previous case left.
    ScriptDocument d;
    for (const auto& c : cases) {
        d.setText(c.in);
        EXPECT_EQ(d.text(), c.text) << c.name;
        // The length counts a break as two: "a\nb" goes in with 3 characters and comes back with
        // length 4.
        EXPECT_EQ(d.length(), c.text.size()) << c.name;
        EXPECT_EQ(qtText(d), c.text) << c.name;
    }
}

TEST(ScriptDocumentOffsets, ConversionIsExactBothWays)
{
    ScriptDocument d;
    d.setText(QStringLiteral("ab\r\n\r\ncde\r\nf\r\n"));
    const QString t = d.text();
    using Inside = zarn::OffsetMap::Inside;
    for (int o = 0; o <= t.size(); ++o) {
        // True when the offset falls between the CR and the LF, where no position exists. In this
        // text that is first so at offset 3: Before gives position 2 and offset 2 again, After
        // gives position 3 and offset 4. Every other offset must come back unchanged.
        const bool onLf = o > 0 && t[o - 1] == QLatin1Char('\r');
        // Inside a pair: before the break, or after it.
        EXPECT_EQ(d.toOffset(d.toPosition(o, Inside::Before)), onLf ? o - 1 : o) << o;
        EXPECT_EQ(d.toOffset(d.toPosition(o, Inside::After)), onLf ? o + 1 : o) << o;
    }
}

// Random line lengths, nothing but breaks, and long lines among short ones:
// every block start, and every offset inside the pair, found exactly.
TEST(ScriptDocumentOffsets, ManyLinesAgreeWithAWalk)
{
    // The seed is fixed, so a failure comes back at the same line on each run.
    QRandomGenerator rng(7);
    QString random, breaks, mixed;
    for (int i = 0; i < 3000; ++i) {
        random += QString(int(rng.bounded(0, 6)), QLatin1Char('x')) + CRLF;
        breaks += CRLF;
        // The walk below takes one block for one line, which holds only while no line is cut by a
        // soft break. The 5000 characters must therefore stay within SoftBreaks::kLongest; a
        // smaller bound would fail this test without any conversion being wrong.
        mixed += QString(i % 97 == 0 ? 5000 : 1, QLatin1Char('y')) + CRLF;
    }
    ScriptDocument d;
    for (const QString& text : { random, breaks, mixed }) {
        d.setText(text);
        int offset = 0;
        for (QTextBlock b = d.textDocument()->firstBlock(); b.isValid(); b = b.next()) {
            ASSERT_EQ(d.toPosition(offset), b.position());
            // QTextBlock::length() includes the separator. For "xx" at offset 0 it is 3: the CR is
            // offset 2, the LF offset 3, and the LF maps back to the separator at position 2. In
            // the last block the same sum lies past the end of the text and must be clamped to its
            // last position.
            ASSERT_EQ(d.toPosition(offset + b.length()), b.position() + b.length() - 1) << "on the LF";
            ASSERT_EQ(d.toOffset(b.position()), offset);
            // One more than the block's length, because the separator is one character in Qt and
            // two in offsets.
            offset += b.length() + 1;
        }
    }
}

// ---- reads --------------------------------------------------------------------

// Edits through the document and through a cursor on its QTextDocument, each
// followed at once by reads near and far: the reads see the edit, also where
// a long line is shown as several blocks.
TEST(ScriptDocumentReads, CharAtAndTextAgreeWithTheWholeTextThroughEdits)
{
    QRandomGenerator rng(23);
    QString start;
    for (int i = 0; i < 400; ++i) {
        // Kind 0 is an empty line, 3 is a line of 3000 characters, and the other two give 1 to 39
        // characters.
        const int kind = int(rng.bounded(4));
        start += kind == 0
            ? QString()
            : QString(kind == 3 ? 3000 : int(rng.bounded(1, 40)), QLatin1Char(char('a' + i % 26)));
        start += CRLF;
    }
    ScriptDocument d;
    d.setText(start);
    int near = 0;
    bool cut = false; // lines grow long enough to be shown as several blocks
    for (int step = 0; step < 300; ++step) {
        // Looked at before each edit and kept once true. The check after the loop then shows that
        // the run did reach lines cut by soft breaks and did not pass on short lines alone.
        cut = cut || d.lineCount() < d.textDocument()->blockCount();
        const int len = d.length();
        const QString inserts[] = { QStringLiteral("x"), QStringLiteral("\n"), QStringLiteral("p\nq\n\nr"),
            QString(2000, QLatin1Char('L')), QString() };
        const QString& ins = inserts[rng.bounded(5)];
        int at = 0, after = 0; // the offsets around the new text
        if (step % 2 == 0) {
            at = int(rng.bounded(len + 1));
            // Takes out 0 to 8 characters, held to what is left after the start, and may begin or
            // end between a CR and its LF. The value returned is the offset just after the
            // inserted text.
            after = d.replace(at, int(rng.bounded(std::min(8, len - at) + 1)), ins);
        } else {
            // characterCount() includes the document's final separator, so the last place a cursor
            // can stand is one less.
            const int chars = d.textDocument()->characterCount() - 1;
            const int position = int(rng.bounded(chars + 1));
            QTextCursor c(d.textDocument());
            c.setPosition(position);
            c.setPosition(
                position + int(rng.bounded(std::min(8, chars - position) + 1)), QTextCursor::KeepAnchor);
            c.insertText(ins);
            // Converted after the edit. The start of the new text keeps its view position number,
            // but its offset has to be asked from the document as it now is.
            at = d.viewToOffset(position);
            after = d.viewToOffset(c.position());
        }
        const QString t = qtText(d);
        ASSERT_EQ(d.length(), t.size()) << step;
        // The model for charAt(): the character inside the text, a null QChar on either side of
        // it.
        const auto expectedAt = [&t](int o) { return o >= 0 && o < t.size() ? t[o] : QChar(); };
        // Where the edit was, then a step or two from the previous read, or anywhere.
        for (int o = at - 2; o <= after + 2; o += (o < at + 2 || o >= after - 2) ? 1 : 97)
            ASSERT_EQ(d.charAt(o), expectedAt(o)) << "step " << step << " offset " << o;
        // Held at 0 because the read two characters before an edit at the start of the text would
        // otherwise begin at a negative offset.
        const int around = std::max(at - 2, 0);
        ASSERT_EQ(d.text(around, after + 2 - around), t.mid(around, after + 2 - around)) << step;
        for (int r = 0; r < 30; ++r) {
            // Odd rounds move at most three characters from the previous read, even rounds jump
            // anywhere. Both range from -2 to one past the text's length, so offsets outside the
            // text are read too.
            const int o = r % 2 ? std::clamp(near + int(rng.bounded(-3, 4)), -2, int(t.size()) + 1)
                                : int(rng.bounded(-2, int(t.size()) + 2));
            near = o;
            ASSERT_EQ(d.charAt(o), expectedAt(o)) << "step " << step << " offset " << o;
            // Every fifth round asks for as many characters as the whole text has, which runs past
            // the end unless the read starts at 0. The others ask for -1 to 11.
            const int n = r % 5 == 0 ? int(t.size()) : int(rng.bounded(-1, 12));
            const int from = std::clamp(o, 0, int(t.size()));
            // A negative count must read nothing. QString::mid() would take it as "to the end",
            // hence the max() on the expected side.
            ASSERT_EQ(d.text(from, n), t.mid(from, std::max(n, 0))) << "step " << step << " from " << from;
        }
        ASSERT_EQ(d.text(), t) << step;
    }
    EXPECT_TRUE(cut);
}

TEST(ScriptDocumentReads, BreaksReadAsCrThenLfAndOutsideIsNull)
{
    ScriptDocument d;
    d.setText(QStringLiteral("a\n\nb"));
    const QChar expected[] = { u'a', u'\r', u'\n', u'\r', u'\n', u'b' };
    for (int o = 0; o < 6; ++o)
        EXPECT_EQ(d.charAt(o), expected[o]) << o;
    EXPECT_TRUE(d.charAt(-1).isNull());
    EXPECT_TRUE(d.charAt(6).isNull());
    // Offset 2 is the LF of the first break and offset 3 the CR of the second.
    EXPECT_EQ(d.text(2, 2), QStringLiteral("\n\r")) << "a read may start and end inside a pair";
}

// ---- find ---------------------------------------------------------------------

struct FindCase {
    const char* what;
    // Offsets, with end exclusive and -1 for the end of the text. A match has to lie wholly before
    // end: "var" at 10 to 12 is not found when end is 12.
    int start, end, options;
    int expected;
};

TEST(ScriptDocumentFind, OptionsAndRange)
{
    ScriptDocument d;
    // The words start at offsets 0, 4, 10 and 15, the break taking 13 and 14. The underscore is
    // part of a word, so a whole-word search from 1 passes over "var_x" and finds 10. The needle
    // "var\r\nV" shows that a match may cross a break, and an empty needle finds nothing.
    d.setText(QStringLiteral("Var var_x var\r\nVAR"));
    const FindCase cases[] = {
        { "var", 0, -1, 0, 0 },
        { "var", 0, -1, ScriptDocument::MatchCase, 4 },
        { "var", 0, -1, ScriptDocument::WholeWord | ScriptDocument::MatchCase, 10 },
        { "var", 1, -1, ScriptDocument::WholeWord, 10 },
        { "var", 11, -1, ScriptDocument::WholeWord, 15 },
        { "var", 11, -1, ScriptDocument::WholeWord | ScriptDocument::MatchCase, -1 },
        { "var", 0, 12, ScriptDocument::WholeWord | ScriptDocument::MatchCase, -1 },
        { "var", 15, 17, 0, -1 },
        { "var\r\nV", 0, -1, 0, 10 },
        { "", 0, -1, 0, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(d.find(QString::fromLatin1(c.what), c.start, c.end, c.options), c.expected)
            << c.what << " from " << c.start << " to " << c.end;
}

// ---- edit reporting -----------------------------------------------------------

// An edit made on the QTextDocument (as the accessibility bus does) is
// reported after it ends, once, as the user's.
TEST(ScriptDocumentEdits, DirectEditReportsOnceAfterItEnds)
{
    ScriptDocument d;
    d.setText(QStringLiteral("abc\r\ndef"));
    const QString before = d.rawText();
    ChangeRecorder rec(d);
    {
        QTextCursor c(d.textDocument());
        // The edit block joins the insertion and the removal into one change for Qt, which is why
        // a single report is expected below.
        c.beginEditBlock();
        c.setPosition(1);
        c.insertText(QStringLiteral("X\nY"));
        // Positions after the first insertion: a 0, X 1, break 2, Y 3, b 4, c 5, break 6, d 7. The
        // range 7 to 9 is "de", which leaves only the f on the last line.
        c.setPosition(7);
        c.setPosition(9, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        c.endEditBlock();
    }
    EXPECT_EQ(rec.log, QString()) << "not from inside Qt's change notification";
    EXPECT_EQ(d.text(), QStringLiteral("aX\r\nYbc\r\nf")) << "reads are current before the report";
    processEvents();
    EXPECT_EQ(rec.log, QStringLiteral("CU"));
    ASSERT_EQ(rec.before.size(), 1u);
    // The text before the first of the two edits, not a state between them.
    EXPECT_EQ(rec.before[0], before);
    // Runs the event loop again to show that the report is not repeated.
    processEvents();
    EXPECT_EQ(rec.log, QStringLiteral("CU"));
}

// A program edit after an unreported direct edit: two Changes, each with
// its own edits.
TEST(ScriptDocumentEdits, ProgramEditDoesNotFoldAPendingDirectEdit)
{
    ScriptDocument d;
    d.setText(QStringLiteral("one\r\ntwo"));
    const QString first = d.rawText();
    ChangeRecorder rec(d);
    // A new cursor stands at position 0, so the "0" goes in front of "one". Nothing is processed
    // after it, which leaves the report waiting when the program edit comes.
    QTextCursor(d.textDocument()).insertText(QStringLiteral("0"));
    const QString second = d.rawText();
    d.replace(d.length(), 0, QStringLiteral("\nthree"));
    // The waiting edit goes out first, marked as the user's, and the program edit follows as a
    // Change of its own.
    EXPECT_EQ(rec.log, QStringLiteral("CUC"));
    ASSERT_EQ(rec.before.size(), 2u);
    EXPECT_EQ(rec.before[0], first);
    EXPECT_EQ(rec.before[1], second);
    processEvents();
    EXPECT_EQ(rec.log, QStringLiteral("CUC")) << "nothing is left to report";
}

TEST(ScriptDocumentEdits, FormatOnlyChangesAreNoEdits)
{
    ScriptDocument d;
    d.setText(QStringLiteral("abc\r\ndef\r\n\r\nghi"));
    const QString before = d.rawText();
    ChangeRecorder rec(d);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    d.mergeFormat(1, 6, bold);
    // The second run is far longer than the text and is cut at its end.
    d.applyColorRuns({ { 0, 5, zarn::colorValue(1, 2, 3) }, { 6, 100, zarn::colorValue(4, 5, 6) } });
    // Through Qt directly, outside any scope of the document.
    QTextCursor c(d.textDocument());
    // Positions 2 to 9 run from the c over three breaks up to the g, so the formats change on
    // separators and on an empty line as well.
    c.setPosition(2);
    c.setPosition(9, QTextCursor::KeepAnchor);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    c.mergeCharFormat(italic);
    QTextBlockFormat indent;
    indent.setIndent(1);
    c.mergeBlockFormat(indent);
    // A wrong report of the cursor's format changes would come from the event loop, so it has to
    // run before the log is read.
    processEvents();
    EXPECT_EQ(rec.log, QString());
    EXPECT_EQ(d.rawText(), before);
    // The next edit's list holds that edit alone.
    d.replace(0, 1, QStringLiteral("Z"));
    EXPECT_EQ(rec.log, QStringLiteral("C"));
    // Had the format changes been taken for edits, they would have been gathered up and come out
    // here with this one.
    ASSERT_EQ(d.lastEdits().size(), 1u);
    EXPECT_EQ(reverted(d), before);
}

// The edits that come with each Change undo it exactly, whichever way the
// edit came in.
TEST(ScriptDocumentTracking, RandomEditsRevertToThePreviousText)
{
    // Short lines, and a line long enough to be shown as several blocks.
    const QString starts[] = { QStringLiteral("first line\r\nsecond\r\nthird"),
        QStringLiteral("a\r\n") + QString(9000, QLatin1Char('m')) + QStringLiteral(" end\r\nz") };
    for (const QString& start : starts) {
        ScriptDocument d;
        d.setText(start);
        ChangeRecorder rec(d);
        QRandomGenerator rng(11);
        for (int step = 0; step < 400; ++step) {
            const QString before = d.rawText();
            // Cleared on each step, so the single report asked for below can only be this step's.
            rec.clear();
            const int len = d.length();
            const int from = int(rng.bounded(len + 1));
            const int count = int(rng.bounded(std::min(6, len - from) + 1));
            const QString inserts[] = { QStringLiteral("ins\nx"), QString(), QStringLiteral("\n"),
                QString(300, QLatin1Char('w')) + QStringLiteral("\n\n") };
            const QString& ins = inserts[rng.bounded(4)];
            switch (rng.bounded(3)) {
            case 0:
                d.replace(from, count, ins);
                break;
            // A batch of one has to behave like the plain replace above.
            case 1:
                d.replaceAll({ { from, count, ins } });
                break;
            default: {
                QTextCursor c(d.textDocument());
                c.setPosition(d.toViewPosition(from));
                // Inside::After takes the whole break into the selection when the range ends
                // between its CR and LF. A cursor has no place between the two.
                c.setPosition(
                    d.toViewPosition(from + count, zarn::OffsetMap::Inside::After), QTextCursor::KeepAnchor);
                c.insertText(ins);
                // Only this branch has to wait. The two program edits report before they return.
                processEvents();
                break;
            }
            }
            ASSERT_EQ(d.rawText(), zarntest::viewText(d)) << "the tracked copy follows the document";
            // A step that changes nothing may stay silent. If it does report, it must still pass
            // the checks below: one report, with the right earlier text.
            if (d.rawText() == before && rec.log.isEmpty())
                continue;
            ASSERT_EQ(rec.before.size(), 1u) << step;
            ASSERT_EQ(rec.before[0], before) << "step " << step;
        }
        const QString before = d.rawText();
        d.setText(QStringLiteral("replaced"));
        // Replacing the whole text leaves a list of edits too, and undoing that list must give
        // back the full text that was there before.
        EXPECT_EQ(reverted(d), before);
    }
}

// ---- long lines ----------------------------------------------------------------

using zarn::SoftBreaks;

// Every block of the view within the bound, and as many lines as the text has.
void expectBounded(const ScriptDocument& d)
{
    for (QTextBlock b = d.textDocument()->firstBlock(); b.isValid(); b = b.next())
        EXPECT_LE(b.length() - 1, SoftBreaks::kLongest) << "block " << b.blockNumber();
    // Lines are counted from the separators in the raw text. Soft breaks are not in it, so they
    // must not add to the count.
    EXPECT_EQ(d.lineCount(), d.rawText().count(QChar::ParagraphSeparator) + 1);
}

TEST(ScriptDocumentLongLines, ALongLineIsCutInTheViewOnly)
{
    QString line;
    // The piece is 15 characters long, so the line stops at 1334 pieces, 20,010 characters. Its
    // many spaces give the cuts places to fall.
    while (line.size() < 20000)
        line += QStringLiteral("/echo {say hi} ");
    const QString text = QStringLiteral("short\r\n") + line + QStringLiteral("\r\nlast");
    ScriptDocument d;
    d.setText(text);
    expectBounded(d);
    // The text has three lines, so a fourth block can only come from a cut.
    ASSERT_GT(d.textDocument()->blockCount(), 3);
    EXPECT_EQ(d.text(), text);
    EXPECT_EQ(qtText(d), text);
    EXPECT_EQ(d.richDocument().text, QString(text).replace(CRLF, QStringLiteral("\n")));
    // Each soft break: one position, two view positions, no offset of its own.
    int breaks = 0;
    for (QTextBlock b = d.textDocument()->firstBlock(); b.isValid(); b = b.next()) {
        EXPECT_EQ(d.lineOf(b), std::min(b.blockNumber(), 1 + (b.next().isValid() ? 0 : 1)));
        if (!d.continuesLine(b))
            continue;
        ++breaks;
        const int view = b.position();
        const int position = d.rawPosition(view);
        // view is the first character after the cut and view - 1 the soft break itself. Both stand
        // for the same raw position, so the way back needs Before or After to choose between them.
        EXPECT_EQ(d.rawPosition(view - 1), position);
        EXPECT_TRUE(d.isSoftBreak(view - 1));
        EXPECT_EQ(d.viewPosition(position, zarn::OffsetMap::Inside::Before), view - 1);
        EXPECT_EQ(d.viewPosition(position, zarn::OffsetMap::Inside::After), view);
        const int offset = d.toOffset(position);
        EXPECT_EQ(d.viewToOffset(view), offset);
        EXPECT_EQ(d.toPosition(offset), position);
        // Reads one character on each side of the cut; the soft break must not show up between
        // them.
        EXPECT_EQ(d.text(offset - 1, 2), text.mid(offset - 1, 2));
        EXPECT_EQ(b.previous().text().back(), QLatin1Char(' ')) << "cut after a space";
    }
    // Blocks less the three lines: each block beyond the first of its line must have been seen as
    // a continuation.
    EXPECT_EQ(breaks, d.textDocument()->blockCount() - 3);
    // A font change across a cut reaches the runs and the saved runs exactly.
    const int cutAt = d.viewToOffset(d.firstBlockOfLine(1).next().position());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Offsets again: two characters before the cut and two after it.
    d.mergeFormat(cutAt - 2, 4, bold);
    const int p = d.toPosition(cutAt);
    for (int at = p - 3; at < p + 3; ++at)
        EXPECT_EQ(d.formatRuns().formatAt(at).bold, at >= p - 2 && at < p + 2) << at;
    const zarn::RichDocument rich = d.richDocument();
    const auto boldRun = std::find_if(
        rich.runs.begin(), rich.runs.end(), [](const zarn::RichRun& r) { return r.format.bold; });
    ASSERT_NE(boldRun, rich.runs.end());
    // One run of four characters. Two runs, or a length of five, would mean that the soft break
    // had leaked into the saved formats.
    EXPECT_EQ(boldRun->start, p - 2);
    EXPECT_EQ(boldRun->length, 4);
    EXPECT_EQ(d.firstBlockOfLine(2).text(), QStringLiteral("last"));
    EXPECT_EQ(d.lineOf(d.firstBlockOfLine(1)), 1);
    EXPECT_FALSE(d.continuesLine(d.firstBlockOfLine(1)));

    TempDir dir;
    const QString path = dir.file(QStringLiteral("long.txt"));
    // Goes through a file because soft breaks written out would come back as real ones and change
    // the text.
    ASSERT_TRUE(d.saveFile(path, zarn::SaveType::Plain).ok);
    ScriptDocument back;
    ASSERT_TRUE(back.loadFile(path).ok);
    EXPECT_EQ(back.text(), text);
}

TEST(ScriptDocumentLongLines, GrowingCutsAgainAndShrinkingJoins)
{
    ScriptDocument d;
    d.setText(QStringLiteral("x"));
    // Adds 301 characters each time, 30,100 in all, so the line passes the bound several times
    // while it grows.
    for (int i = 0; i < 100; ++i)
        d.replace(d.length(), 0, QString(300, QLatin1Char('a' + i % 26)) + QLatin1Char(' '));
    expectBounded(d);
    const int blocks = d.textDocument()->blockCount();
    EXPECT_GE(blocks, 30001 / SoftBreaks::kLongest);
    // Each key at the end touches the last block only.
    d.replace(d.length(), 0, QStringLiteral("z"));
    // Typing at the end must not cut the line anew, as that would change blocks far from the
    // cursor.
    EXPECT_EQ(d.textDocument()->blockCount(), blocks);
    // Keeps the first and last ten characters, so the 20 left fit in one block.
    d.replace(10, d.length() - 20, QString());
    EXPECT_EQ(d.textDocument()->blockCount(), 1) << "what fits in one block is one again";
    EXPECT_EQ(d.length(), 20);
}

// Qt's own edits of the view, made as a key or a selection would make them,
// where a soft break is in their way.
TEST(ScriptDocumentLongLines, ViewEditsAcrossASoftBreakChangeOnlyTheText)
{
    // Longer than one block may be, and without a space, so a cut has to fall between two letters.
    const QString line = QString(SoftBreaks::kLongest + 100, QLatin1Char('q'));
    struct Case {
        const char* name;
        int from; // view positions, from the soft break
        int to;
        const char* typed;
        int removed; // characters of the text
    };
    const Case cases[] = {
        { "the soft break alone", 0, 1, "", 0 },
        { "across it", -2, 3, "", 4 },
        { "typed over a selection across it", -1, 2, "XY", 2 },
        { "typed over it alone", 0, 1, "Z", 0 },
    };
    for (const Case& c : cases) {
        ScriptDocument d;
        d.setText(line);
        ChangeRecorder rec(d);
        // The second block starts just after the soft break, so one less is the view position of
        // the break itself.
        const int soft = d.firstBlockOfLine(0).next().position() - 1;
        ASSERT_TRUE(d.isSoftBreak(soft)) << c.name;
        const int at = d.rawPosition(soft);
        QTextCursor cursor(d.textDocument());
        cursor.setPosition(soft + c.from);
        cursor.setPosition(soft + c.to, QTextCursor::KeepAnchor);
        cursor.insertText(QString::fromLatin1(c.typed));
        processEvents();
        QString expected = line;
        // The view range counts the soft break, the text does not: -2 to 3 spans five view
        // positions but removes four characters. A range that starts on the break itself begins at
        // the raw position, hence min() with 0.
        expected.replace(at + std::min(c.from, 0), c.removed, QString::fromLatin1(c.typed));
        EXPECT_EQ(d.rawText(), expected) << c.name;
        EXPECT_EQ(zarntest::viewText(d), expected) << c.name;
        EXPECT_EQ(d.text(), expected) << c.name;
        // Taking out the soft break alone leaves the text as it was, so nothing may be reported.
        EXPECT_EQ(rec.before.empty(), expected == line) << c.name;
        // The line is still too long after each edit, so a cut that was deleted or typed over has
        // to be made again.
        expectBounded(d);
    }
}

// ---- batch edits --------------------------------------------------------------

QString applyOneByOne(const QString& text, const std::vector<Replacement>& reps)
{
    ScriptDocument d;
    d.setText(text);
    // Offsets refer to the text before the batch. Going from last to first leaves those still to
    // come valid, and at a shared offset the insertion listed first ends up in front.
    for (auto it = reps.rbegin(); it != reps.rend(); ++it)
        d.replace(it->start, it->length, it->text);
    return d.text();
}

TEST(ScriptDocumentReplaceAll, MatchesOneByOneAndKeepsTheReplacedFormat)
{
    // "ab" 0-1, CR LF 2-3, "cdef" 4-7, CR LF 8-9, an empty line's CR LF 10-11, "gh" 12-13.
    const QString text = QStringLiteral("ab\r\ncdef\r\n\r\ngh");
    // Sorted by start and not overlapping, with offsets in the original text. Neighbours may
    // touch: the insertion at 6 and the deletion of the character at 6 share a start.
    const std::vector<Replacement> reps = {
        { 0, 1, QStringLiteral("START") }, // at the start
        { 1, 4, QStringLiteral("x\ny") }, // across a break
        { 6, 0, QStringLiteral("ins") }, // an insertion
        { 6, 1, QString() }, // a deletion right after it
        { 8, 2, QStringLiteral("\n\n") }, // a break, an empty line after it
        { 10, 3, QStringLiteral("W") }, // from a break into the next line
        { 13, 1, QStringLiteral("END\n") }, // at the end
        { 14, 0, QStringLiteral("!") },
    };
    ScriptDocument d;
    d.setText(text);
    std::vector<ColorSpan> colors;
    // Gives each offset its own colour, red being offset + 1. The two halves of a break share one
    // position, so the later run wins there: the break at 2 and 3 ends up with red 4.
    for (int o = 0; o < text.size(); ++o)
        colors.push_back({ o, 1, zarn::colorValue(o + 1, 0, 0) });
    d.applyColorRuns(colors);
    std::vector<std::optional<ColorValue>> first;
    // A pure insertion replaces no character, so it has no colour to keep and is passed over in
    // the check below.
    for (const Replacement& r : reps)
        first.push_back(r.length > 0 ? colorAt(d, r.start) : std::nullopt);
    // Made after the colours are set, so the log holds what replaceAll() does and nothing from the
    // preparation.
    ChangeRecorder rec(d);
    const QString before = d.rawText();
    d.replaceAll(reps);
    const QString expected = QStringLiteral("STARTx\r\nydinsf\r\n\r\nWEND\r\n!");
    EXPECT_EQ(d.text(), expected);
    EXPECT_EQ(applyOneByOne(text, reps), expected);
    EXPECT_EQ(qtText(d), expected);
    EXPECT_EQ(rec.log, QStringLiteral("C"));
    ASSERT_EQ(rec.before.size(), 1u);
    EXPECT_EQ(rec.before[0], before);
    // Each new text, breaks too, in the colour of the first character it replaced.
    int delta = 0;
    for (size_t i = 0; i < reps.size(); ++i) {
        const Replacement& r = reps[i];
        const int at = r.start + delta;
        // Breaks in the new text grow to CR LF, which changes its length: "x\ny" has 3 characters
        // but takes up 4 offsets.
        const int added = int(zarn::withCrLf({ QStringView(r.text) }).size());
        for (int o = at; r.length > 0 && o < at + added; ++o)
            EXPECT_EQ(colorAt(d, o), first[i]) << "replacement " << i << ", offset " << o;
        // Moves later starts from the old text to the new one. "START" for one character adds 4,
        // so the replacement at 1 is looked for at offset 5.
        delta += added - r.length;
    }
    // Offset 13 is the f, which was at offset 7 and therefore has red 8.
    EXPECT_EQ(colorAt(d, 13), zarn::colorValue(8, 0, 0)) << "an untouched character keeps its own";
}

TEST(ScriptDocumentReplaceAll, RandomBatchesMatchOneByOneAndRevert)
{
    QRandomGenerator rng(5);
    const QString pieces[] = { QString(), QStringLiteral("Q"), QStringLiteral("\n"), QStringLiteral("r\ns"),
        QStringLiteral("\r\n\r\n") };
    ScriptDocument d;
    for (int round = 0; round < 150; ++round) {
        QString text;
        for (int i = int(rng.bounded(1, 12)); i > 0; --i)
            text += QString(int(rng.bounded(0, 5)), QLatin1Char(char('a' + i))) + CRLF;
        d.setText(text);
        const int len = d.length();
        std::vector<Replacement> reps;
        // Starts move past the replaced range and then 1 to 4 characters further, so the ranges
        // are sorted and cannot overlap. Some begin or end inside a CR LF pair.
        for (int at = int(rng.bounded(3)); at <= len; at += int(rng.bounded(1, 5))) {
            const int n = int(rng.bounded(std::min(4, len - at) + 1));
            reps.push_back({ at, n, pieces[rng.bounded(5)] });
            at += n;
        }
        const QString before = d.rawText();
        // A new recorder for each round, made after setText() so that loading the text is not in
        // its log.
        ChangeRecorder rec(d);
        d.replaceAll(reps);
        ASSERT_EQ(d.text(), applyOneByOne(text, reps)) << "round " << round;
        // These texts are too short to be cut, so Qt's raw text can be compared directly, with no
        // soft breaks to leave out.
        ASSERT_EQ(d.rawText(), d.textDocument()->toRawText()) << round;
        ASSERT_EQ(rec.log, QStringLiteral("C")) << round;
        ASSERT_EQ(rec.before[0], before) << round;
    }
}

TEST(ScriptDocumentLongLines, ReplaceAllAcrossASoftBreak)
{
    QString line;
    // At least three pieces long, so that the view is cut.
    while (line.size() < 3 * SoftBreaks::kPiece)
        line += QStringLiteral("hi ");
    ScriptDocument d;
    d.setText(line);
    std::vector<Replacement> reps;
    // The matches lie at 1, 4, 7 and so on, each taking in a space and the letter after it. A cut
    // made after a space therefore falls inside a match, and the replacement has to work across
    // it. Searching on from at + 3 keeps the matches apart.
    for (int at = d.text().indexOf(QStringLiteral("i h")); at >= 0;
         at = d.text().indexOf(QStringLiteral("i h"), at + 3))
        reps.push_back({ at, 3, QStringLiteral("I\nH") });
    d.replaceAll(reps);
    const QString expected = applyOneByOne(line, reps);
    EXPECT_EQ(d.text(), expected);
    // The new breaks leave lines of a few characters. A soft break left over from the long line
    // would show up here or in the bounds below.
    EXPECT_EQ(qtText(d), expected);
    expectBounded(d);
}

// Over a long span, what Replace All makes longer is cut and what it makes
// short again is joined, however far apart.
TEST(ScriptDocumentLongLines, ReplaceAllOverALongSpanCutsAndJoins)
{
    // Thousands of short lines, then a line of 9,000 characters to be emptied, then one of 7,500
    // to be made longer.
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("a hi b\r\n");
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("hi ");
    text += QStringLiteral("\r\n");
    for (int i = 0; i < 2500; ++i)
        text += QStringLiteral("ab ");
    ScriptDocument d;
    d.setText(text);
    ASSERT_GT(d.textDocument()->blockCount(), d.lineCount()) << "the 9,000-character line is cut";
    std::vector<Replacement> reps;
    // The short lines hold a single "hi", so the first "hi hi" is the start of the long line.
    const int longLine = int(text.indexOf(QStringLiteral("hi hi")));
    for (int at = longLine; at < longLine + 9000; at += 3)
        reps.push_back({ at, 3, QString() });
    // Finds "ab " in the last line only, as the short lines have no a and b side by side. Each of
    // the 2,500 matches gains two characters, which takes the line from 7,500 to 12,500. These
    // offsets follow those of the removals, so the list stays sorted.
    for (int at = int(text.indexOf(QStringLiteral("ab "))); at >= 0;
         at = int(text.indexOf(QStringLiteral("ab "), at + 3)))
        reps.push_back({ at, 2, QStringLiteral("abcd") });
    d.replaceAll(reps);
    EXPECT_EQ(d.text(), applyOneByOne(text, reps));
    expectBounded(d);
    const QTextBlock grown = d.firstBlockOfLine(d.lineCount() - 1);
    EXPECT_TRUE(d.continuesLine(grown.next())) << "the line grown to 12,500 characters is cut";
    // Blocks less lines is the number of soft breaks in the whole view. Three of them put the
    // grown line into four blocks.
    EXPECT_EQ(d.textDocument()->blockCount() - d.lineCount(), 3)
        << "only the grown line is cut: the emptied line's cuts are joined";
}

// ---- colours ------------------------------------------------------------------

TEST(ScriptDocumentColorRuns, LaterRunWinsAndRunsAreClamped)
{
    ScriptDocument d;
    d.setText(QStringLiteral("ab\r\ncd"));
    const auto red = zarn::colorValue(255, 0, 0);
    const auto blue = zarn::colorValue(0, 0, 255);
    // The blue run covers offsets 1 to 4, which are b, CR, LF and c. The run from 5 is cut at the
    // end of the text. The run at -3 ends before the text starts and the one at 9 begins after it
    // ends, so neither colours anything.
    d.applyColorRuns({ { 0, 6, red }, { 1, 4, blue }, { 5, 100, red }, { -3, 2, blue }, { 9, 2, blue } });
    const std::optional<ColorValue> expected[] = { red, blue, blue, blue, blue, red };
    for (int o = 0; o < 6; ++o)
        EXPECT_EQ(colorAt(d, o), expected[o]) << o;
    EXPECT_EQ(d.text(), QStringLiteral("ab\r\ncd"));
}

// Runs in any order, overlapping, starting or ending inside a break, over
// empty lines: each colours what the offset map says it covers.
TEST(ScriptDocumentColorRuns, RandomRunsColourWhatTheirOffsetsCover)
{
    QRandomGenerator rng(5);
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QString(int(rng.bounded(4)), QLatin1Char('x')) + CRLF;
    text += QStringLiteral("end");
    ScriptDocument batch;
    batch.setText(text);
    ScriptDocument single;
    single.setText(text);
    const int total = batch.length();
    std::vector<ColorSpan> runs;
    for (int i = 0; i < 3000; ++i) {
        const int start = i % 7 == 0 ? int(rng.bounded(total + 1)) : (i * 13) % (total + 1);
        // Starting two early puts some runs partly or wholly before the text, and lengths go from
        // 0 to 11, so empty runs occur as well.
        runs.push_back({ start - 2, int(rng.bounded(12)), zarn::colorValue(i % 200, 1, 2) });
    }
    // Put first, so the whole text has a colour and each later run has to win over it.
    runs.insert(runs.begin(), ColorSpan { 0, total, zarn::colorValue(9, 9, 9) });
    batch.applyColorRuns(runs);
    for (const ColorSpan& r : runs) {
        const int from = std::clamp(r.start, 0, total);
        // The end is worked out from the unclamped start: a run at -2 with length 5 covers offsets
        // 0 to 2, not 0 to 4.
        const int to = std::clamp(r.start + r.length, from, total);
        if (to == from)
            continue; // an empty run colours nothing, not even a break it is inside
        const int qs = single.toPosition(from, zarn::OffsetMap::Inside::Before);
        // Before at the start and After at the end widen a run that covers only the CR or only the
        // LF to the whole break, which is one position in the layer.
        const int qe = single.toPosition(to, zarn::OffsetMap::Inside::After);
        single.recolor(qs, qe - qs, r.color);
    }
    ASSERT_EQ(batch.colors().size(), single.colors().size());
    for (int p = 0; p < batch.colors().size(); ++p)
        ASSERT_EQ(batch.colors().colorAt(p), single.colors().colorAt(p)) << "position " << p;
}

// The progress call may repaint or process events: the document must be
// whole then, with every change so far told to its layout.
TEST(ScriptDocumentColorRuns, ProgressSeesAWholeDocument)
{
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("abcd") + CRLF;
    ScriptDocument d;
    d.setText(text);
    std::vector<ColorSpan> runs;
    // Three runs to a line, "ab", "cd" and the break: 9,000 in all, enough for progress to be
    // reported on the way.
    for (int o = 0; o < text.size(); o += 2)
        runs.push_back({ o, 2, zarn::colorValue(o % 251, o / 251 % 251, 7) });
    int reported = 0;
    QObject::connect(d.textDocument(), &QTextDocument::contentsChange, [&reported] { ++reported; });
    ChangeRecorder rec(d);
    std::vector<size_t> calls;
    // The index is the number of runs applied so far. It grows from call to call and stays below
    // the total, so there is no call for the finished work. A failed ASSERT leaves only this
    // lambda, not the test.
    d.applyColorRuns(runs, [&](size_t index) {
        ASSERT_GT(index, calls.empty() ? 0 : calls.back());
        ASSERT_LT(index, runs.size());
        calls.push_back(index);
        EXPECT_EQ(reported, 0) << "colours are no change of the text's formats";
        EXPECT_TRUE(d.canStyle()) << "no edit of the document's own is open";
        // Looks at every 97th run to keep the calls cheap. The last run applied is checked on its
        // own below.
        for (size_t i = 0; i < index; i += 97)
            ASSERT_EQ(colorAt(d, runs[i].start), runs[i].color) << "run " << i << " of " << index;
        ASSERT_EQ(colorAt(d, runs[index - 1].start + 1), runs[index - 1].color);
        EXPECT_EQ(d.text(), text);
        EXPECT_EQ(rec.log, QString());
    });
    // Without at least one call none of the checks inside the lambda would have run.
    EXPECT_GE(calls.size(), 1u);
    EXPECT_EQ(colorAt(d, int(text.size()) - 1), runs.back().color);
    processEvents();
    EXPECT_EQ(rec.log, QString());
}

// ---- files --------------------------------------------------------------------

// Bytes in, the same bytes out: encoding and break style are kept.
TEST(ScriptDocumentFiles, PlainFilesSaveBackAsTheyCame)
{
    // No case is told its encoding or break style; both have to be found from the bytes. In the
    // third, the literal is split after the mark because a b following \xbf would be read as part
    // of the hex escape.
    const QByteArray cases[] = {
        QByteArray("caf\xe9 /action {x}\r\nline two\r\n"), // Windows-1252, CR LF
        QByteArray("utf \xc3\xa9\nlf only\n"), // UTF-8, LF
        QByteArray("\xef\xbb\xbf"
                   "bom\rcr\r"), // UTF-8 with BOM, CR
        QByteArray("undefined \x81\x8d\x8f\x90\x9d bytes"),
        QByteArray("\n\n\nonly breaks first\n"),
    };
    TempDir dir;
    // Shared by the cases, so the format found for one file must not carry over to the next.
    ScriptDocument d;
    for (const QByteArray& bytes : cases) {
        const QString path = dir.write(QStringLiteral("in.txt"), bytes);
        ASSERT_TRUE(d.loadFile(path).ok);
        const QString out = dir.file(QStringLiteral("out.txt"));
        // No format is passed, so the document has to use the one it found while loading.
        ASSERT_TRUE(d.saveFile(out, zarn::SaveType::Plain).ok);
        EXPECT_EQ(TempDir::read(out), bytes);
    }
}

TEST(ScriptDocumentFiles, NewDocumentForgetsThePlainFormat)
{
    TempDir dir;
    ScriptDocument d;
    ASSERT_TRUE(d.loadFile(dir.write(QStringLiteral("a.txt"),
                               "\xef\xbb\xbf"
                               "one\ntwo\n"))
                    .ok);
    // The file before had a byte order mark and LF breaks. Both must be gone from the file written
    // below, which is UTF-8 without a mark and has CR LF.
    d.newDocument();
    EXPECT_EQ(d.text(), QString());
    d.setText(QStringLiteral("first\nsecond \u00e9"));
    const QString out = dir.file(QStringLiteral("b.txt"));
    ASSERT_TRUE(d.saveFile(out, zarn::SaveType::Plain).ok);
    EXPECT_EQ(TempDir::read(out), QByteArray("first\r\nsecond \xc3\xa9"));
}

TEST(ScriptDocumentFiles, Cp1252DocumentGainingOtherCharactersSavesAsUtf8)
{
    TempDir dir;
    ScriptDocument d;
    ASSERT_TRUE(d.loadFile(dir.write(QStringLiteral("a.txt"), "caf\xe9")).ok);
    // The euro sign exists in Windows-1252 but U+4E2D does not, so the old encoding cannot hold
    // the text. The é, read as the one byte E9, is then written as C3 A9 too.
    d.replace(d.length(), 0, QStringLiteral(" \u20ac \u4e2d"));
    const QString out = dir.file(QStringLiteral("b.txt"));
    ASSERT_TRUE(d.saveFile(out, zarn::SaveType::Plain).ok);
    EXPECT_EQ(TempDir::read(out), QByteArray("caf\xc3\xa9 \xe2\x82\xac \xe4\xb8\xad"));
}

TEST(ScriptDocumentFiles, RichTextKeepsColoursThroughSaveAndLoad)
{
    TempDir dir;
    ScriptDocument d;
    d.setText(QStringLiteral("/action {x}\r\nsecond"));
    QTextCharFormat f;
    f.setForeground(QColor(200, 10, 20));
    f.setFontWeight(QFont::Bold);
    // Takes offsets: the first seven characters are "/action". The foreground ends up in the
    // colour layer, which is where colorAt() looks for it.
    d.mergeFormat(0, 7, f);
    const QString path = dir.file(QStringLiteral("s.rtf"));
    ASSERT_TRUE(d.saveFile(path, zarn::SaveType::Rich).ok);
    EXPECT_TRUE(TempDir::read(path).startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    ScriptDocument back;
    ASSERT_TRUE(back.loadFile(path).ok);
    EXPECT_EQ(back.text(), d.text());
    for (int o = 0; o < back.length(); ++o) {
        // Checks both ways: the seven characters have the colour and no other character has it.
        // value_or(0) lets a character without a colour take part in the comparison.
        EXPECT_EQ(colorAt(back, o).value_or(0) == zarn::colorValue(200, 10, 20), o < 7) << o;
        EXPECT_EQ(formatAt(back, o).fontWeight() > QFont::Normal, o < 7) << o;
    }
}

// Colours read into the layer come back out as they were: saving what was
// opened gives the same bytes, and the colours the reader gave each
// character are the layer's.
TEST(ScriptDocumentFiles, RichTextColoursGoThroughTheLayerUnchanged)
{
    TempDir dir;
    struct Case {
        const char* name;
        QByteArray rtf;
    };
    const Case cases[] = {
        { "auto between colours",
            R"({\rtf1{\colortbl ;\red255\green0\blue0;\red0\green0\blue255;}\cf1 /action\cf0  \cf2 {x}\cf0 \par\cf1 y})" },
        { "colours outside any scheme, a coloured break",
            R"({\rtf1{\colortbl ;\red1\green2\blue3;\red254\green253\blue252;}\cf1 a\par\cf2\par b\cf0 c})" },
        { "colour with bold and a font",
            R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl ;\red9\green8\blue7;}\f0\b\cf1 ab\b0 cd})" },
    };
    QStringList files;
    for (const char* name : { "lo_script.rtf", "re_script.rtf", "lo_mixed.rtf", "re_unicode.rtf" })
        files << zarntest::testData(QStringLiteral("document/fixtures/rtf/") + QLatin1String(name));
    for (const Case& c : cases)
        files << dir.write(QString::fromLatin1(c.name).replace(u' ', u'_') + QStringLiteral(".rtf"), c.rtf);
    for (const QString& path : files) {
        ScriptDocument d;
        ASSERT_TRUE(d.loadFile(path).ok) << path.toStdString();
        // The same bytes read by the codec alone, as a measure for what the document put into its
        // layer.
        const auto read = zarn::rtf::read(TempDir::read(path));
        ASSERT_TRUE(read);
        for (const zarn::RichRun& r : read->runs)
            for (int p = r.start; p < r.start + r.length; ++p)
                ASSERT_EQ(d.colors().colorAt(p), r.format.color) << path.toStdString() << " position " << p;
        const QString once = dir.file(QStringLiteral("once.rtf"));
        ASSERT_TRUE(d.saveFile(once, zarn::SaveType::Rich).ok);
        ScriptDocument back;
        ASSERT_TRUE(back.loadFile(once).ok);
        const QString twice = dir.file(QStringLiteral("twice.rtf"));
        ASSERT_TRUE(back.saveFile(twice, zarn::SaveType::Rich).ok);
        // Compares the second save with the first, not with the file opened: other programs write
        // the same content in other bytes, but what this writer produced must come out the same
        // again.
        EXPECT_EQ(TempDir::read(twice), TempDir::read(once)) << path.toStdString();
        EXPECT_EQ(back.richDocument().runs, d.richDocument().runs) << path.toStdString();
    }
}

// The layer holds 65,535 colours; a file with more is refused, not shown
// with some of them lost.
TEST(ScriptDocumentFiles, RichTextWithMoreColoursThanTheLayerHoldsIsRefused)
{
    TempDir dir;
    QByteArray rtf = R"({\rtf1{\colortbl ;)";
    constexpr int kColors = zarn::ColorLayer::kMaxColors + 1;
    // The low eight bits go to red and the rest to green, so each of the 65,536 entries is a
    // different colour.
    for (int i = 0; i < kColors; ++i)
        rtf += "\\red" + QByteArray::number(i & 255) + "\\green" + QByteArray::number(i >> 8) + "\\blue7;";
    rtf += "}";
    // Each entry colours one character, so the limit is passed by colours in use and not only by a
    // long table. Numbering starts at 1 because the table's first entry is the empty one for the
    // automatic colour.
    for (int i = 1; i <= kColors; ++i)
        rtf += "\\cf" + QByteArray::number(i) + " x";
    rtf += "}";
    const QString path = dir.write(QStringLiteral("many.rtf"), rtf);
    ScriptDocument d;
    d.setText(QStringLiteral("kept"));
    const zarn::FileResult r = d.loadFile(path);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("colours"))) << r.error.toStdString();
    EXPECT_EQ(d.text(), QStringLiteral("kept"));
    // The same content handed over as a string is refused in the same way, and the text stays.
    EXPECT_FALSE(d.setTextRtf(rtf));
    EXPECT_EQ(d.text(), QStringLiteral("kept"));
}

TEST(ScriptDocumentFiles, FailuresSayWhyAndLeaveTheContentAlone)
{
    TempDir dir;
    ScriptDocument d;
    ASSERT_TRUE(d.loadFile(dir.write(QStringLiteral("lf.txt"), "keep\nme")).ok);
    // Kept from the LF file to show that failed loads and saves leave the format alone along with
    // the text.
    const zarn::PlainTextFormat format = d.plainFormat();
    ChangeRecorder rec(d);
    const auto missing = d.loadFile(dir.file(QStringLiteral("nothing.txt")));
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.isEmpty());
    EXPECT_FALSE(d.loadFile(dir.path()).ok) << "a folder";
    // A folder's path cannot be written as a file, so the save has to fail and say so.
    const auto save = d.saveFile(dir.path(), zarn::SaveType::Plain);
    EXPECT_FALSE(save.ok);
    EXPECT_FALSE(save.error.isEmpty());
    EXPECT_EQ(d.text(), QStringLiteral("keep\r\nme"));
    EXPECT_TRUE(d.plainFormat() == format);
    EXPECT_EQ(rec.log, QString());
}

// A plain file takes the look as it is read, every character and break; a
// rich one keeps its own fonts unless a look is asked for.
TEST(ScriptDocumentFiles, PlainLookAndDefaultFont)
{
    TempDir dir;
    const QString plain = dir.write(QStringLiteral("p.txt"), "/action {x}\n\nline\n");
    ScriptDocument fresh;
    // Taken from an untouched document, as the look applied below changes the default font of d.
    const QFont base = fresh.defaultFont();
    const ColorValue blue = zarn::colorValue(0, 0, 250);
    // The font need not be installed: the checks read the family that was asked for, not the one
    // Qt finds to draw with.
    const zarn::PlainLook look { QStringLiteral("Zarn Serif Test"), 17, blue };
    ScriptDocument d;
    const QString rich = dir.file(QStringLiteral("r.rtf"));
    {
        d.setText(QStringLiteral("red plain"));
        QTextCharFormat f;
        f.setForeground(QColor(250, 0, 0));
        f.setFontWeight(QFont::Bold);
        d.mergeFormat(0, 3, f);
        ASSERT_TRUE(d.saveFile(rich, zarn::SaveType::Rich).ok);
    }

    ASSERT_TRUE(d.loadFile(plain, look).ok);
    ASSERT_GT(d.length(), 0);
    // Goes by offsets, so the CR and LF of each break are checked as well, the empty line's
    // included.
    for (int o = 0; o < d.length(); ++o) {
        ASSERT_EQ(colorAt(d, o), blue) << o;
        ASSERT_EQ(formatAt(d, o).fontFamilies().toStringList().value(0), look.fontName) << o;
    }
    EXPECT_EQ(d.defaultFont().family(), look.fontName);
    EXPECT_DOUBLE_EQ(d.defaultFont().pointSizeF(), 17);

    // Loading the same file without a look must undo the earlier one, both in the default font and
    // in the colours.
    ASSERT_TRUE(d.loadFile(plain).ok);
    EXPECT_EQ(d.defaultFont(), base) << "no look: the default again";
    EXPECT_EQ(colorAt(d, 0), std::nullopt);

    // Sets the look again so that the rich file has something to clear.
    ASSERT_TRUE(d.loadFile(plain, look).ok);
    ASSERT_TRUE(d.loadFile(rich).ok);
    EXPECT_EQ(d.defaultFont(), base) << "rich text brings its own fonts";
    EXPECT_EQ(colorAt(d, 0), zarn::colorValue(250, 0, 0));

    // Rich content in a file named as plain: the look over its formats.
    const QString txt = dir.write(QStringLiteral("rich.txt"), TempDir::read(rich));
    // The content decides how the file is read, not its name: these are RTF bytes in a .txt file,
    // and the text comes back without control words.
    ASSERT_TRUE(d.loadFile(txt, look).ok);
    EXPECT_EQ(d.text(), QStringLiteral("red plain"));
    for (int o = 0; o < d.length(); ++o) {
        const QTextCharFormat f = formatAt(d, o);
        EXPECT_EQ(colorAt(d, o), blue) << o;
        EXPECT_EQ(f.fontFamilies().toStringList().value(0), look.fontName) << o;
        EXPECT_DOUBLE_EQ(f.fontPointSize(), 17) << o;
        EXPECT_EQ(f.fontWeight() > QFont::Normal, o < 3) << "its own bold stays, " << o;
    }
}

} // namespace
