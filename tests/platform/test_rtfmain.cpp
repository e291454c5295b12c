/*
 * Puts rtfMain through its text, selection, search, event, colour, tracking and file functions.
 * The widget presents its text with CR LF breaks while its Qt document has one separator per
 * break; selection, Find() and colour runs use offsets into the CR LF text, and toQtPosition() and
 * toOffset() convert between the two. Text changes are announced by Change, and those made with
 * keys by UserEdited as well. With edit tracking on, lastEdits() describes the latest change well
 * enough to rebuild the text before it.
 */
#include "platform/rtfmain.h"
#include "tempdir.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

using zarn::rtfMain;

namespace {

const QString CRLF = QStringLiteral("\r\n");

struct BreakCase {
    const char* name;
    QString in;
    QString text; // what Text gives back
};

TEST(RtfMainText, EveryBreakStyleBecomesOneCrLf)
{
    // In the mixed case the two CRs are two breaks, and the LF and the CR LF after b are two more:
    // a CR LF counts once, but neighbouring breaks are not merged.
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
    // One widget takes all cases in turn, so nothing of an earlier text may remain.
    rtfMain w;
    for (const auto& c : cases) {
        w.setText(c.in);
        EXPECT_EQ(w.text(), c.text) << c.name;
        // The length counts both characters of a break: "a\nb" goes in as 3 and comes out as 4.
        EXPECT_EQ(w.textLength(), c.text.size()) << c.name;
    }
}

TEST(RtfMainOffsets, ConversionIsExactBothWays)
{
    rtfMain w;
    // The CR LF text has 14 characters, the Qt document 9 letters and separators fewer the second
    // halves of its breaks: c is at offset 6 but Qt position 4, since two breaks come before it.
    w.setText(QStringLiteral("ab\r\n\r\ncde\r\nf\r\n"));
    const QString t = w.text();
    // Every offset not on the LF of a pair maps to a position and back.
    for (int o = 0; o <= t.size(); ++o) {
        const int q = w.toQtPosition(o);
        // The character before o is a CR, so o is on the LF. Offset 3, for example, maps to Qt
        // position 2 and comes back as 2.
        if (o > 0 && t[o - 1] == QLatin1Char('\r'))
            EXPECT_EQ(w.toOffset(q), o - 1) << o; // inside a pair: before the break
        else
            EXPECT_EQ(w.toOffset(q), o) << o;
    }
}

// Random line lengths, nothing but breaks, and long lines among short ones:
// every block start, and every offset inside the pair, found exactly.
TEST(RtfMainOffsets, ManyLinesAgreeWithAWalk)
{
    QRandomGenerator rng(7);
    QString random, breaks, mixed;
    for (int i = 0; i < 3000; ++i) {
        random += QString(int(rng.bounded(0, 6)), QLatin1Char('x')) + CRLF;
        breaks += CRLF;
        mixed += QString(i % 97 == 0 ? 5000 : 1, QLatin1Char('y')) + CRLF;
    }
    rtfMain w;
    for (const QString& text : { random, breaks, mixed }) {
        w.setText(text);
        int offset = 0;
        for (QTextBlock b = w.document()->firstBlock(); b.isValid(); b = b.next()) {
            ASSERT_EQ(w.toQtPosition(offset), b.position());
            // QTextBlock::length() includes the separator. A first line "xxx" has length 4: its CR
            // is at offset 3, its LF at 4, and both mean Qt position 3. For the empty last block
            // this offset lies past the end and gives the end.
            ASSERT_EQ(w.toQtPosition(offset + b.length()), b.position() + b.length() - 1) << "on the LF";
            ASSERT_EQ(w.toOffset(b.position()), offset);
            // The separator stands for two characters in the CR LF text, so one more is added: the
            // line after "xxx" starts at 5.
            offset += b.length() + 1;
        }
    }
}

TEST(RtfMainSelection, StartsAndEndsInsideAPairMoveOutward)
{
    rtfMain w;
    w.setText(QStringLiteral("ab\r\ncd"));
    w.select(3, 0); // on the LF
    EXPECT_EQ(w.selStart(), 2);
    // The range 1 to 3 grows to 1 to 4, so the length read back is 3 although 2 was asked for.
    w.select(1, 2); // ends on the LF: the end moves after the break
    EXPECT_EQ(w.selStart(), 1);
    EXPECT_EQ(w.selLength(), 3);
    EXPECT_EQ(w.selText(), QStringLiteral("b\r\n"));
    w.setSelStart(100);
    EXPECT_EQ(w.selStart(), 6);
    EXPECT_EQ(w.selLength(), 0);
}

TEST(RtfMainSelection, SelTextReplacesAndPutsTheCaretAfter)
{
    rtfMain w;
    w.setText(QStringLiteral("hello world"));
    w.select(6, 5);
    w.setSelText(QStringLiteral("there\nfriend"));
    EXPECT_EQ(w.text(), QStringLiteral("hello there\r\nfriend"));
    // The new text starts at 6 and is 13 characters long, 5 + 2 + 6, so the caret ends at 19.
    EXPECT_EQ(w.selStart(), 19);
    EXPECT_EQ(w.selLength(), 0);
}

TEST(RtfMainAttributes, MixedTextHasNoSingleValue)
{
    rtfMain w;
    w.setText(QStringLiteral("abcdef"));
    w.select(0, 6);
    w.setSelColor(zarn::colorValue(1, 2, 3));
    w.setSelFontName(QStringLiteral("DejaVu Sans Mono"));
    w.setSelFontSize(10);
    w.select(0, 3);
    w.setSelBold(true);
    w.setSelColor(zarn::colorValue(200, 0, 0));
    w.select(0, 6);
    EXPECT_FALSE(w.selColor());
    EXPECT_FALSE(w.selBold());
    // The optional must hold a value before it is dereferenced, so a missing one ends the test
    // here.
    ASSERT_TRUE(w.selFontName());
    EXPECT_EQ(*w.selFontName(), QStringLiteral("DejaVu Sans Mono"));
    ASSERT_TRUE(w.selFontSize());
    EXPECT_DOUBLE_EQ(*w.selFontSize(), 10);
    w.select(3, 3);
    // The last three letters share one colour and are all not bold, so a single value exists
    // again.
    ASSERT_TRUE(w.selColor());
    EXPECT_EQ(*w.selColor(), zarn::colorValue(1, 2, 3));
    EXPECT_EQ(w.selBold(), false);
    w.select(4, 2);
    w.setSelFontSize(12);
    w.select(0, 6);
    EXPECT_FALSE(w.selFontSize());
}

TEST(RtfMainAttributes, TypingFormatSurvivesSetText)
{
    rtfMain w;
    // The document is still empty, so the colour can only go into the typing format.
    w.setSelColor(zarn::colorValue(10, 20, 30));
    w.setText(QStringLiteral("x"));
    w.setSelStart(1);
    EXPECT_EQ(w.selColor(), zarn::colorValue(10, 20, 30));
}

// An end of -1 searches to the end of the text; an expected value of -1 means not found.
struct FindCase {
    const char* what;
    int start, end, options;
    int expected;
};

TEST(RtfMainFind, OptionsAndRange)
{
    rtfMain w;
    // The words start at offsets 0, 4, 10 and 15; the last is 15 and not 14 because the break
    // takes up 13 and 14.
    w.setText(QStringLiteral("Var var_x var\r\nVAR"));
    // An underscore belongs to a word, so "var_x" at 4 is no whole-word match for "var". With an
    // end of 12 the word at 10 does not count either, because it runs up to 13. A search text may
    // contain a break, and an empty one is never found.
    const FindCase cases[] = {
        { "var", 0, -1, 0, 0 },
        { "var", 0, -1, rtfMain::MatchCase, 4 },
        { "var", 0, -1, rtfMain::WholeWord | rtfMain::MatchCase, 10 },
        { "var", 1, -1, rtfMain::WholeWord, 10 },
        { "var", 11, -1, rtfMain::WholeWord, 15 },
        { "var", 11, -1, rtfMain::WholeWord | rtfMain::MatchCase, -1 },
        { "var", 0, 12, rtfMain::WholeWord | rtfMain::MatchCase, -1 },
        { "var\r\nV", 0, -1, 0, 10 },
        { "", 0, -1, 0, -1 },
    };
    for (const auto& c : cases) {
        // The caret is put at 2 before each search so that a miss can be seen to leave it there.
        w.setSelStart(2);
        const int at = w.Find(QString::fromLatin1(c.what), c.start, c.end, c.options);
        EXPECT_EQ(at, c.expected) << c.what << " from " << c.start;
        if (at >= 0) {
            EXPECT_EQ(w.selStart(), at);
            // A break in the search text is two characters to strlen() and in the selection alike,
            // so "var\r\nV" selects 6.
            EXPECT_EQ(w.selLength(), int(strlen(c.what)));
        } else {
            EXPECT_EQ(w.selStart(), 2) << "a miss leaves the selection alone";
        }
    }
}

TEST(RtfMainEvents, ChangeOncePerTextChangeAndNeverForFormats)
{
    rtfMain w;
    QSignalSpy change(&w, &rtfMain::Change);
    QSignalSpy user(&w, &rtfMain::UserEdited);
    w.setText(QStringLiteral("abc\r\ndef"));
    EXPECT_EQ(change.count(), 1);
    w.select(0, 3);
    w.setSelColor(zarn::colorValue(1, 1, 1));
    w.setSelBold(true);
    w.applyColorRuns({ { 0, 8, zarn::colorValue(9, 9, 9) } });
    EXPECT_EQ(change.count(), 1);
    w.setSelText(QStringLiteral("X"));
    EXPECT_EQ(change.count(), 2);
    // Changes made by program calls are announced by Change only.
    EXPECT_EQ(user.count(), 0);
    w.setFocus();
    QTest::keyClicks(&w, QStringLiteral("yz"));
    QTest::keyClick(&w, Qt::Key_Backspace);
    // The two program changes and the three keys y, z and Backspace make 5.
    EXPECT_EQ(change.count(), 5);
    EXPECT_EQ(user.count(), 3);
    QTest::keyClick(&w, Qt::Key_Left); // moving the caret changes nothing
    EXPECT_EQ(change.count(), 5);
}

TEST(RtfMainEvents, ShiftEnterBreaksTheParagraph)
{
    rtfMain w;
    w.setText(QStringLiteral("ab"));
    w.setSelStart(1);
    QTest::keyClick(&w, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(w.text(), QStringLiteral("a\r\nb"));
    // The block count is checked besides the text because it tells a new paragraph from a line
    // separator within one.
    EXPECT_EQ(w.document()->blockCount(), 2);
}

TEST(RtfMainEvents, KeyDownHandlerCanDropAKey)
{
    rtfMain w;
    // The handler sets drop on the arguments it was given by reference; q then never reaches the
    // text.
    QObject::connect(&w, &rtfMain::KeyDown, [](zarn::KeyDownArgs& a) {
        if (a.key == Qt::Key_Q)
            a.drop = true;
    });
    QTest::keyClicks(&w, QStringLiteral("aqb"));
    EXPECT_EQ(w.text(), QStringLiteral("ab"));
}

TEST(RtfMainEvents, LockedRefusesEditsButMovesTheCaret)
{
    rtfMain w;
    w.setText(QStringLiteral("abc"));
    w.setSelStart(0);
    w.setLocked(true);
    QTest::keyClicks(&w, QStringLiteral("zz"));
    QTest::keyClick(&w, Qt::Key_Right);
    EXPECT_EQ(w.text(), QStringLiteral("abc"));
    EXPECT_EQ(w.selStart(), 1);
    w.setLocked(false);
    QTest::keyClicks(&w, QStringLiteral("z"));
    EXPECT_EQ(w.text(), QStringLiteral("azbc"));
}

TEST(RtfMainColorRuns, LaterRunWinsAndRunsAreClamped)
{
    rtfMain w;
    w.setText(QStringLiteral("ab\r\ncd"));
    const auto red = zarn::colorValue(255, 0, 0);
    const auto blue = zarn::colorValue(0, 0, 255);
    // A run is a start, a length and a colour. Blue covers offsets 1 to 4 over the earlier red,
    // and the last run, which asks for 100 characters from offset 5, is cut to the single one
    // left.
    w.applyColorRuns({ { 0, 6, red }, { 1, 4, blue }, { 5, 100, red } });
    // Reading a colour moves the selection, so this helper suits tests that do not rely on it.
    const auto colorAt = [&w](int o) {
        w.select(o, 1);
        return w.selColor();
    };
    EXPECT_EQ(colorAt(0), red);
    EXPECT_EQ(colorAt(1), blue);
    EXPECT_EQ(colorAt(4), blue);
    EXPECT_EQ(colorAt(5), red);
}

// The edits that come with each Change undo it exactly.
TEST(RtfMainTracking, EditsRevertToThePreviousText)
{
    rtfMain w;
    w.setText(QStringLiteral("first line\r\nsecond\r\nthird"));
    // Tracking starts with text already present, so the tracked copy has to begin with that text.
    w.setEditTracking(true);
    QRandomGenerator rng(11);
    QSignalSpy change(&w, &rtfMain::Change);
    for (int step = 0; step < 200; ++step) {
        const QString before = w.rawText();
        change.clear();
        const int len = w.textLength();
        const int start = int(rng.bounded(len + 1));
        // The length is limited to what is left after start, and the + 1 lets the whole remainder
        // be chosen.
        w.select(start, int(rng.bounded(std::min(6, len - start) + 1)));
        switch (rng.bounded(3)) {
        case 0:
            w.setSelText(QStringLiteral("ins\nx"));
            break;
        case 1:
            QTest::keyClick(&w, Qt::Key_Backspace);
            break;
        default:
            QTest::keyClicks(&w, QStringLiteral("q"));
            break;
        }
        if (change.isEmpty()) { // a Backspace at the start changes nothing
            ASSERT_EQ(w.rawText(), before);
            continue;
        }
        ASSERT_EQ(change.count(), 1);
        ASSERT_EQ(w.rawText(), w.document()->toRawText()) << "the tracked copy follows the document";
        // revertEdits() works in place, so it is given a copy of the new text and must turn it
        // into the old one.
        QString undone = w.rawText();
        zarn::revertEdits(undone, w.lastEdits());
        ASSERT_EQ(undone, before) << "step " << step;
    }
    const QString before = w.rawText();
    // Replacing the whole text has to be revertible in the same way as a single edit.
    w.setText(QStringLiteral("replaced"));
    QString undone = w.rawText();
    zarn::revertEdits(undone, w.lastEdits());
    EXPECT_EQ(undone, before);
}

TEST(RtfMainGeometry, RightMarginNarrowsTheWrapWidth)
{
    rtfMain w;
    w.resize(400, 200);
    w.show();
    const int full = w.viewport()->width();
    // At 15 twips to the pixel, 400 px are 6000 twips, which makes the margin 4500.
    w.setRightMargin(w.widthTwips() - 1500);
    EXPECT_LT(w.viewport()->width(), full);
    // The margin is read back as it was set, not rounded to whole pixels.
    EXPECT_NEAR(w.rightMargin(), w.widthTwips() - 1500, 1e-9);
}

} // namespace

namespace {

using zarntest::TempDir;

// Bytes in, the same bytes out: encoding and break style are kept.
TEST(RtfMainFiles, PlainFilesSaveBackAsTheyCame)
{
    // The BOM literal is split because the b of "bom" is a hex digit and would be read as part of
    // the escape before it. The bytes in the last case have no character in Windows-1252 and must
    // still come back unchanged.
    const QByteArray cases[] = {
        QByteArray("caf\xe9 /action {x}\r\nline two\r\n"), // Windows-1252, CR LF
        QByteArray("utf \xc3\xa9\nlf only\n"), // UTF-8, LF
        QByteArray("\xef\xbb\xbf"
                   "bom\rcr\r"), // UTF-8 with BOM, CR
        QByteArray("undefined \x81\x8d\x8f\x90\x9d bytes"),
    };
    TempDir dir;
    rtfMain w;
    // The same widget loads all the files, so the encoding and break style of one must not carry
    // over to the next.
    for (const QByteArray& bytes : cases) {
        const QString path = dir.write(QStringLiteral("in.txt"), bytes);
        ASSERT_TRUE(w.LoadFile(path).ok);
        const QString out = dir.file(QStringLiteral("out.txt"));
        ASSERT_TRUE(w.SaveFile(out, rtfMain::SaveType::Plain).ok);
        EXPECT_EQ(TempDir::read(out), bytes);
    }
}

TEST(RtfMainFiles, Cp1252DocumentGainingOtherCharactersSavesAsUtf8)
{
    TempDir dir;
    rtfMain w;
    ASSERT_TRUE(w.LoadFile(dir.write(QStringLiteral("a.txt"), "caf\xe9")).ok);
    w.setSelStart(w.textLength());
    // The euro sign exists in Windows-1252, but the character after it does not, so the whole file
    // changes to UTF-8 and the old é goes from one byte to two.
    w.setSelText(QStringLiteral(" \u20ac \u4e2d"));
    const QString out = dir.file(QStringLiteral("b.txt"));
    ASSERT_TRUE(w.SaveFile(out, rtfMain::SaveType::Plain).ok);
    EXPECT_EQ(TempDir::read(out), QByteArray("caf\xc3\xa9 \xe2\x82\xac \xe4\xb8\xad"));
}

TEST(RtfMainFiles, RichTextKeepsColoursThroughSaveAndLoad)
{
    TempDir dir;
    rtfMain w;
    w.setText(QStringLiteral("/action {x}\r\nsecond"));
    w.select(0, 7);
    w.setSelColor(zarn::colorValue(200, 10, 20));
    w.setSelBold(true);
    const QString path = dir.file(QStringLiteral("s.rtf"));
    ASSERT_TRUE(w.SaveFile(path, rtfMain::SaveType::Rich).ok);
    EXPECT_TRUE(TempDir::read(path).startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    // A second widget reads the file, so what it shows can only have come from there. LoadFile()
    // is not told that the file is rich text.
    rtfMain back;
    ASSERT_TRUE(back.LoadFile(path).ok);
    EXPECT_EQ(back.text(), w.text());
    back.select(0, 7);
    EXPECT_EQ(back.selColor(), zarn::colorValue(200, 10, 20));
    EXPECT_EQ(back.selBold(), true);
    // Offsets 7 to 10 hold " {x}", which was never made bold; the bold must end where it ended
    // before.
    back.select(7, 4);
    EXPECT_EQ(back.selBold(), false);
}

TEST(RtfMainFiles, FailuresSayWhyAndLeaveTheContentAlone)
{
    TempDir dir;
    rtfMain w;
    w.setText(QStringLiteral("keep me"));
    // The spy is attached after the text is set, so its count starts at 0 and any change made by a
    // failed load would show.
    QSignalSpy change(&w, &rtfMain::Change);
    const auto missing = w.LoadFile(dir.file(QStringLiteral("nothing.txt")));
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.isEmpty());
    // A directory exists but cannot be read as a file, a different failure from a missing name.
    const auto folder = w.LoadFile(dir.path());
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(w.text(), QStringLiteral("keep me"));
    EXPECT_EQ(change.count(), 0);
    const auto save = w.SaveFile(dir.path(), rtfMain::SaveType::Plain);
    EXPECT_FALSE(save.ok);
    EXPECT_FALSE(save.error.isEmpty());
}

} // namespace
