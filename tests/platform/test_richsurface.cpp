/*
 * Drives a RichSurface over a ScriptDocument through program calls, key clicks, the clipboard and
 * the accessibility interface, then compares text, selection, formats and reported changes.
 * Offsets passed to select count a line break as two characters, CR and LF, while positions in the
 * Qt document count it as one. A ChangeRecorder attached to the document logs the reports: a
 * program edit logs C, a key, paste or accessible edit logs CU, and its before list holds the raw
 * text preceding each change. The last tests cover wrap width and the viewport's width during a
 * load.
 */
#include "changerecorder.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"
#include "tempdir.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <functional>
#include <gtest/gtest.h>

using zarn::RichSurface;
using zarn::ScriptDocument;
using zarntest::ChangeRecorder;

namespace {

// The document is declared first because the view is built on it, and members are destroyed in
// reverse order, so the view goes before the document it refers to.
class Surface : public ::testing::Test {
protected:
    ScriptDocument doc;
    RichSurface w { doc };
};

// ---- selection ------------------------------------------------------------------

TEST_F(Surface, SelectionInsideAPairMovesOutward)
{
    doc.setText(QStringLiteral("ab\r\ncd"));
    w.select(3, 0); // on the LF
    EXPECT_EQ(w.selStart(), 2);
    // Offsets here are a 0, b 1, CR 2, LF 3, c 4, d 5. Start 1 and length 2 end at 3, between CR
    // and LF, so the end moves to 4 and the length reads back as 3.
    w.select(1, 2); // ends on the LF: the end moves after the break
    EXPECT_EQ(w.selStart(), 1);
    EXPECT_EQ(w.selLength(), 3);
    EXPECT_EQ(w.selText(), QStringLiteral("b\r\n"));
    w.select(3, 3); // starts on the LF: the start moves before the break
    EXPECT_EQ(w.selStart(), 2);
    EXPECT_EQ(w.selText(), QStringLiteral("\r\ncd"));
    // Past the end, the offset is cut to the text's length, 6.
    w.setSelStart(100);
    EXPECT_EQ(w.selStart(), 6);
    EXPECT_EQ(w.selLength(), 0);
}

TEST_F(Surface, SelTextReplacesAndPutsTheCaretAfter)
{
    doc.setText(QStringLiteral("hello world\r\nend"));
    w.select(6, 5);
    // The lone LF is stored as CR LF, so the caret ends at 6 + 5 + 2 + 6 = 19: the kept "hello ",
    // "there", the break and "friend".
    w.setSelText(QStringLiteral("there\nfriend"));
    EXPECT_EQ(doc.text(), QStringLiteral("hello there\r\nfriend\r\nend"));
    EXPECT_EQ(w.selStart(), 19);
    EXPECT_EQ(w.selLength(), 0);
    QTest::keyClicks(&w, QStringLiteral("!"));
    EXPECT_EQ(doc.text(), QStringLiteral("hello there\r\nfriend!\r\nend"));
}

// Copying and dragging out take the document's text, written as Qt writes a
// selection's plain text: LF breaks, a line separator as a break, a
// no-break space as a space.
TEST_F(Surface, CopiedTextIsWhatQtsPlainTextCopyGave)
{
    doc.setText(QStringLiteral("a\u00a0b\tc\u2028d\r\n\r\nsecond line\r\nend"));
    struct Range {
        int start;
        int length;
    };
    // The first break is at 7 and 8, the second at 9 and 10. The ranges cover text up to a break,
    // two breaks in a row and a break alone; the last starts on an LF and runs past the end, so
    // both of its ends have to be adjusted.
    for (const Range r :
        { Range { 0, 9 }, Range { 3, 6 }, Range { 7, 4 }, Range { 9, 2 }, Range { 10, 30 } }) {
        SCOPED_TRACE(r.start);
        w.select(r.start, r.length);
        const QString qtWould = QTextDocumentFragment(w.textCursor()).toPlainText();
        ASSERT_FALSE(qtWould.isEmpty());
        // Emptied first so that text left by the previous range cannot pass for this copy.
        QGuiApplication::clipboard()->clear();
        w.copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), qtWould);
    }
}

// ---- attributes -----------------------------------------------------------------

TEST_F(Surface, MixedTextHasNoSingleValue)
{
    doc.setText(QStringLiteral("abcdef"));
    w.select(0, 6);
    w.setSelColor(zarn::colorValue(1, 2, 3));
    w.setSelFontName(QStringLiteral("DejaVu Sans Mono"));
    w.setSelFontSize(10);
    w.select(0, 3);
    // Colour and weight now differ between the two halves while face and size stay the same
    // throughout, so the full selection must report the last two and have no value for the first
    // two.
    w.setSelBold(true);
    w.setSelColor(zarn::colorValue(200, 0, 0));
    w.select(0, 6);
    EXPECT_FALSE(w.selColor());
    EXPECT_FALSE(w.selBold());
    EXPECT_EQ(w.selFontName(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(w.selFontSize(), 10.0);
    w.select(3, 3);
    EXPECT_EQ(w.selColor(), zarn::colorValue(1, 2, 3));
    EXPECT_EQ(w.selBold(), false);
    // Sizes become 10 for the first four characters and 12 for the last two, so the whole has no
    // common size.
    w.select(4, 2);
    w.setSelFontSize(12);
    w.select(0, 6);
    EXPECT_FALSE(w.selFontSize());
}

// Replaced content starts at the top with the typing format it had.
TEST_F(Surface, TypingFormatSurvivesSetTextAndLoadFile)
{
    zarntest::TempDir dir;
    const QString path = dir.write(QStringLiteral("a.txt"), "loaded\nfile");
    QTest::keyClicks(&w, QStringLiteral("old"));
    const std::function<void()> replacements[] = {
        [this] { doc.setText(QStringLiteral("x\r\ny")); },
        [this, &path] { ASSERT_TRUE(doc.loadFile(path).ok); },
        [this] { doc.newDocument(); },
    };
    for (int i = 0; i < 3; ++i) {
        // The blue part changes each round, so a colour left over from the round before cannot
        // pass.
        const auto color = zarn::colorValue(10, 20, 30 + i);
        // This collapses the selection, so the colour set next goes to the typing format and not
        // to any text. The caret is also away from the top, which makes the return to 0 after the
        // replacement visible.
        w.setSelStart(2);
        w.setSelColor(color);
        replacements[i]();
        EXPECT_EQ(w.selStart(), 0) << i;
        EXPECT_EQ(w.selColor(), color) << i;
        QTest::keyClicks(&w, QStringLiteral("t"));
        w.select(0, 1);
        EXPECT_EQ(w.selColor(), color) << i;
    }
}

// ---- events ---------------------------------------------------------------------

TEST_F(Surface, ChangeOncePerTextChangeAndNeverForFormats)
{
    ChangeRecorder rec(doc);
    doc.setText(QStringLiteral("abc\r\ndef"));
    EXPECT_EQ(rec.log, QStringLiteral("C"));
    w.select(0, 3);
    w.setSelColor(zarn::colorValue(1, 1, 1));
    w.setSelBold(true);
    w.setSelFontName(QStringLiteral("DejaVu Serif"));
    // The run covers all 8 characters, the break counting as two, so a whole-document recolour is
    // shown to log nothing.
    doc.applyColorRuns({ { 0, 8, zarn::colorValue(9, 9, 9) } });
    w.select(8, 0);
    w.setSelItalic(true); // the typing format
    QApplication::processEvents();
    EXPECT_EQ(rec.log, QStringLiteral("C"));
    w.setSelText(QStringLiteral("X"));
    EXPECT_EQ(rec.log, QStringLiteral("CC"));
    rec.clear();
    w.setFocus();
    QTest::keyClicks(&w, QStringLiteral("yz"));
    QTest::keyClick(&w, Qt::Key_Backspace);
    QTest::keyClick(&w, Qt::Key_Left); // moving the caret changes nothing
    QApplication::processEvents();
    // Three reports for y, z and Backspace; the Left key adds none but leaves the caret between X
    // and y, which is where both pastes below go in.
    EXPECT_EQ(rec.log, QStringLiteral("CUCUCU"));
    EXPECT_EQ(doc.text(), QStringLiteral("abc\r\ndefXy"));
    QGuiApplication::clipboard()->setText(QStringLiteral("p\r\nq"));
    ASSERT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("p\r\nq"));
    QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(rec.log, QStringLiteral("CUCUCUCU")) << "a paste is one edit";
    w.paste(); // as a menu does, outside any key
    EXPECT_EQ(rec.log, QStringLiteral("CUCUCUCUCU"));
    EXPECT_EQ(doc.text(), QStringLiteral("abc\r\ndefXp\r\nqp\r\nqy"));
}

// A view taking the document gives it a new layout, which Qt reports as the
// whole text added: not an edit, so nothing to save.
TEST(SurfaceView, TakingTheDocumentIsNoEdit)
{
    ScriptDocument doc;
    doc.setText(QStringLiteral("abc\r\n\r\ndef"));
    const QString before = doc.rawText();
    ChangeRecorder rec(doc);
    {
        RichSurface w(doc);
        QApplication::processEvents();
        EXPECT_EQ(rec.log, QString());
        QTest::keyClicks(&w, QStringLiteral("x"));
        EXPECT_EQ(rec.log, QStringLiteral("CU"));
        ASSERT_EQ(rec.before.size(), 1u);
        EXPECT_EQ(rec.before[0], before);
    }
    // The first view is gone by now. A second one taking the same document, which now holds an
    // edit, must add nothing to the log either.
    RichSurface again(doc);
    QApplication::processEvents();
    EXPECT_EQ(rec.log, QStringLiteral("CU"));
}

// An edit from the accessibility bus comes outside any key event: it is
// reported once after it ends, and a key pressed before that report is a
// Change of its own.
TEST_F(Surface, AccessibleEditReportsOnceAndIsNotFoldedIntoTyping)
{
    doc.setText(QStringLiteral("abc\r\ndef"));
    w.resize(300, 200);
    w.show();
    w.setFocus();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&w);
    QAccessibleEditableTextInterface* editable = iface ? iface->editableTextInterface() : nullptr;
    // Uses the accessible editing interface where the view offers one, and otherwise edits the Qt
    // document with a cursor. Both ways bypass key events, which is what the test needs.
    const auto insert = [&](int position, const QString& s) {
        if (editable) {
            editable->insertText(position, s);
        } else {
            QTextCursor c(w.document());
            c.setPosition(position);
            c.insertText(s);
        }
    };
    ChangeRecorder rec(doc);
    const QString first = doc.rawText();
    // Position 5 counts the break once, so it falls after the d. The text changes at once, but the
    // report waits for the event loop, hence the empty log until processEvents.
    insert(5, QStringLiteral("X\nY"));
    EXPECT_EQ(rec.log, QString());
    EXPECT_EQ(doc.text(), QStringLiteral("abc\r\ndX\r\nYef"));
    QApplication::processEvents();
    ASSERT_EQ(rec.log, QStringLiteral("CU"));
    EXPECT_EQ(rec.before[0], first);

    rec.clear();
    const QString second = doc.rawText();
    insert(0, QStringLiteral("Z"));
    const QString third = doc.rawText();
    w.select(doc.length(), 0);
    // The insertion of Z is still unreported when this key arrives. Its report has to go out
    // first, with the text before Z, and the key then gets its own, with the text before k.
    // Merging them would leave one entry and lose the state between.
    QTest::keyClick(&w, Qt::Key_K);
    EXPECT_EQ(rec.log, QStringLiteral("CUCU"));
    ASSERT_EQ(rec.before.size(), 2u);
    EXPECT_EQ(rec.before[0], second);
    EXPECT_EQ(rec.before[1], third);
    // The report already sent early must not be sent again when the event loop runs.
    QApplication::processEvents();
    EXPECT_EQ(rec.log, QStringLiteral("CUCU"));
    EXPECT_EQ(doc.text(), QStringLiteral("Zabc\r\ndX\r\nYefk"));
}

TEST_F(Surface, ShiftEnterBreaksTheParagraph)
{
    doc.setText(QStringLiteral("ab"));
    w.setSelStart(1);
    // Qt's own handling of this key puts a line separator inside the same block; the block count
    // of 2 shows that a real paragraph break was made instead.
    QTest::keyClick(&w, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&w, QStringLiteral("x"));
    EXPECT_EQ(doc.text(), QStringLiteral("a\r\nxb"));
    EXPECT_EQ(w.document()->blockCount(), 2);
}

TEST_F(Surface, KeyHandlersCanDropAKey)
{
    QObject::connect(&w, &RichSurface::KeyDown, [](zarn::KeyDownArgs& a) {
        if (a.key == Qt::Key_Q)
            a.drop = true;
    });
    QObject::connect(&w, &RichSurface::KeyPress, [](zarn::KeyPressArgs& a) {
        if (a.character == QLatin1Char('z'))
            a.drop = true;
    });
    ChangeRecorder rec(doc);
    // q is dropped at KeyDown and z at KeyPress, so both hooks are tried. A dropped key leaves
    // neither text nor a report: the log holds a and b alone.
    QTest::keyClicks(&w, QStringLiteral("aqzb"));
    EXPECT_EQ(doc.text(), QStringLiteral("ab"));
    EXPECT_EQ(rec.log, QStringLiteral("CUCU"));
}

TEST_F(Surface, LockedRefusesEditsButMovesTheCaret)
{
    doc.setText(QStringLiteral("abc"));
    w.setSelStart(0);
    w.setLocked(true);
    ChangeRecorder rec(doc);
    QTest::keyClicks(&w, QStringLiteral("zz"));
    QTest::keyClick(&w, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(&w, Qt::Key_Right);
    EXPECT_EQ(doc.text(), QStringLiteral("abc"));
    EXPECT_EQ(w.selStart(), 1);
    EXPECT_EQ(rec.log, QString());
    w.setLocked(false);
    QTest::keyClicks(&w, QStringLiteral("z"));
    EXPECT_EQ(doc.text(), QStringLiteral("azbc"));
}

// The edits that come with each Change undo it exactly, for typing as for
// program edits.
TEST_F(Surface, RandomEditsRevertToThePreviousText)
{
    doc.setText(QStringLiteral("first line\r\nsecond\r\nthird"));
    ChangeRecorder rec(doc);
    // The fixed seed repeats the same edits on every run, so a failing step number can be
    // reproduced.
    QRandomGenerator rng(11);
    for (int step = 0; step < 300; ++step) {
        const QString before = doc.rawText();
        rec.clear();
        const int len = doc.length();
        const int start = int(rng.bounded(len + 1));
        // Picks up to 6 characters without passing the end. Either end may land between CR and LF,
        // so the outward move of the selection is exercised as well.
        w.select(start, int(rng.bounded(std::min(6, len - start) + 1)));
        switch (rng.bounded(5)) {
        case 0:
            w.setSelText(QStringLiteral("ins\nx"));
            break;
        case 1:
            QTest::keyClick(&w, Qt::Key_Backspace);
            break;
        case 2:
            QTest::keyClick(&w, Qt::Key_Delete);
            break;
        case 3:
            QTest::keyClick(&w, Qt::Key_Return, rng.bounded(2) ? Qt::ShiftModifier : Qt::NoModifier);
            break;
        default:
            QTest::keyClicks(&w, QStringLiteral("q"));
            break;
        }
        ASSERT_EQ(doc.rawText(), w.document()->toRawText()) << "the tracked copy follows the document";
        // Delete at the very end with nothing selected comes here too.
        if (rec.log.isEmpty()) { // a Backspace at the start changes nothing
            ASSERT_EQ(doc.rawText(), before);
            continue;
        }
        ASSERT_EQ(rec.before.size(), 1u) << step;
        ASSERT_EQ(rec.before[0], before) << "step " << step;
    }
}

// ---- geometry -------------------------------------------------------------------

TEST_F(Surface, RightMarginSetsTheWrapWidth)
{
    doc.setText(QString(300, QLatin1Char('x')));
    w.resize(400, 200);
    w.show();
    // Block layouts are made when needed, so asking for the bounding rectangle first makes the
    // line count current for the present width.
    const auto lines = [this] {
        const QTextBlock b = w.document()->firstBlock();
        w.document()->documentLayout()->blockBoundingRect(b);
        return b.layout()->lineCount();
    };
    const int full = w.viewport()->width();
    const int unwrapped = lines();
    // The margin is given in twips and the viewport is measured in pixels: at 15 twips a pixel,
    // 1500 would be 100 pixels. The checks allow one pixel for rounding.
    const double wrapPx = 1500 / RichSurface::twipsPerPixelX();
    w.setRightMargin(1500);
    EXPECT_NEAR(w.viewport()->width(), wrapPx, 1);
    EXPECT_GT(lines(), unwrapped);
    w.resize(600, 200);
    EXPECT_NEAR(w.viewport()->width(), wrapPx, 1) << "the wrap width stays as the window grows";
    // Zero removes the margin. The window also goes back to 400 so that width and line count can
    // be compared with the first measurements.
    w.setRightMargin(0);
    w.resize(400, 200);
    EXPECT_EQ(w.viewport()->width(), full);
    EXPECT_EQ(lines(), unwrapped);
}

// Qt lays out every line again when the viewport's width changes, and keeps
// a layout for each: after a load of many lines, the view must not change
// width. The scroll bar and the gutter take their room while the document is
// empty, before the text goes in. From `before` lines to `after`, line
// numbers on or off, with and without the window's wrap margin.
struct WidthCase {
    const char* name;
    int before;
    int after;
    bool numbers;
    bool margin;
};

class WidthOnLoad : public ::testing::TestWithParam<WidthCase> { };

TEST_P(WidthOnLoad, TheViewTakesItsWidthBeforeTheTextGoesIn)
{
    const WidthCase& c = GetParam();
    // Each line ends in a break, so n lines make n + 1 blocks, the last one empty.
    const auto lines = [](int n) { return QStringLiteral("/echo {line}\r\n").repeated(n); };
    ScriptDocument doc;
    RichSurface w { doc };
    w.resize(400, 300);
    w.setLineNumbers(c.numbers);
    if (c.margin)
        w.setRightMargin(w.widthTwips() - 500);
    // The starting text is loaded and shown before the watch is armed, so the width changes of the
    // first layout are not counted.
    doc.setText(lines(c.before));
    w.show();
    QApplication::processEvents();

    // Width changes over text: each lays out all of it again.
    struct WidthWatch : QObject {
        const QTextDocument* doc = nullptr;
        int changes = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // An empty document still has one block, so a resize while it is empty costs nothing
            // and is not counted. Changes in height alone add 0, as the comparison of widths is
            // false.
            if (doc && e->type() == QEvent::Resize && doc->blockCount() > 1) {
                const auto* r = static_cast<QResizeEvent*>(e);
                changes += r->oldSize().width() != r->size().width();
            }
            return false;
        }
    } watch;
    w.viewport()->installEventFilter(&watch);
    watch.doc = w.document();
    doc.setText(lines(c.after));
    QApplication::processEvents();
    // Paints the gutter now, so that the numbers read below belong to the new text.
    w.gutter()->repaint();

    // The cases load either 5 lines or at least 20000, so 100 just separates those that fit in the
    // window from those that need the scroll bar. With 5 lines the bar goes away and the width may
    // change, at little cost.
    const bool scrolls = c.after > 100;
    EXPECT_EQ(w.verticalScrollBar()->isVisible(), scrolls);
    if (scrolls)
        EXPECT_EQ(watch.changes, 0) << "the text would be laid out again";
    if (c.numbers) {
        EXPECT_EQ(w.paintedNumbers().first, 1);
        const QFontMetrics fm(w.document()->defaultFont());
        // The empty last block is numbered too, hence the + 1: 120000 lines end at 120001, so the
        // gutter needs room for six digits.
        const int digits = int(QString::number(c.after + 1).size());
        EXPECT_GE(w.gutterWidth(), digits * fm.horizontalAdvance(QLatin1Char('9')));
    }
}

// The numbered loads make the gutter grow at different points: from an empty document, from 501 to
// 20001 under a wrap margin, and from 20001 to 120001, where one more digit is needed although the
// scroll bar is already there. The last case shrinks the text.
INSTANTIATE_TEST_SUITE_P(Loads, WidthOnLoad,
    ::testing::Values(WidthCase { "EmptyToMany", 0, 20000, false, false },
        WidthCase { "EmptyToManyNumbered", 0, 20000, true, false },
        WidthCase { "FewToManyNumberedWithMargin", 500, 20000, true, true },
        WidthCase { "ManyToManyNumbered", 20000, 120000, true, false },
        WidthCase { "ManyToFew", 20000, 5, true, true }),
    [](const ::testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

} // namespace
