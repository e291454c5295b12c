// The colours a user sees and types with: the document's colour layer as the
// view paints it, kept in step with every edit, the typing colour, the
// selection over colours and input-method compositions.
#include "document/charformat.h"
#include "document/scriptdocument.h"
#include "glyphink.h"
#include "platform/richsurface.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

using zarn::ColorValue;
using zarn::RichSurface;
using zarn::ScriptDocument;

namespace {

// Tests text colour by reading pixels from the view and by comparing the document's colour layer
// with a model. A colour goes from the layer into the layouts of the blocks being shown, and from
// there onto the screen; the tests look at each of these stages. Two ways of counting meet here:
// offsets into the text count a line break as two characters, while the layer's positions count it
// as one. The palette colours lie far apart, so that a tolerant pixel comparison can still tell
// them from each other, from black and from the white ground.
const ColorValue kRed = zarn::colorValue(230, 0, 0);
const ColorValue kGreen = zarn::colorValue(0, 200, 0);
const ColorValue kBlue = zarn::colorValue(0, 0, 240);
const ColorValue kYellow = zarn::colorValue(240, 220, 0);
const ColorValue kCyan = zarn::colorValue(0, 210, 220);
const ColorValue kMagenta = zarn::colorValue(220, 0, 220);
const ColorValue kBackground = zarn::colorValue(255, 255, 255);

using zarntest::colorDistance;

// A shown view with large glyphs on a white background, black auto text.
class Painted : public ::testing::Test {
protected:
    // The palette is set explicitly, so the expected colours of plain and selected text do not
    // depend on the desktop's theme.
    void SetUp() override
    {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(22);
        font.setBold(true);
        doc.setDefaultFont(font);
        w.setBackColor(kBackground);
        QPalette p = w.palette();
        p.setColor(QPalette::Text, Qt::black);
        p.setColor(QPalette::Highlight, QColor(0, 0, 120));
        p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
        w.setPalette(p);
        w.resize(700, 400);
        w.show();
    }

    // Whether the glyph at `offset` is painted in `color` (antialiased edges
    // aside, a bold glyph's core pixels are the colour itself).
    ::testing::AssertionResult paintedIn(int offset, ColorValue color)
    {
        // The offset counts a line break as two characters, as the view's selection calls do.
        const QColor ink = zarntest::glyphInk(w, offset);
        if (colorDistance(ink, zarn::toQColor(color)) <= 40)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "offset " << offset << " painted " << ink.name().toStdString()
                                             << ", expected " << zarn::toQColor(color).name().toStdString();
    }

    // The view refers to the document, so the document is declared first and outlives it.
    ScriptDocument doc;
    RichSurface w { doc };
};

// ---- painting ---------------------------------------------------------------------

TEST_F(Painted, ColoursShowAsTheLayerHoldsThemAndTheSelectionWins)
{
    doc.setText(QStringLiteral("MWM#MW\r\nWWMM"));
    // Offsets, with the break at 6 and 7: the blue run covers "MW" and that break, 4 to 7, and the
    // magenta one starts at 9. Offset 8, the first letter of the second line, is left without a
    // colour.
    doc.applyColorRuns({ { 0, 2, kRed }, { 2, 2, kGreen }, { 4, 4, kBlue }, { 9, 2, kMagenta } });
    EXPECT_TRUE(paintedIn(0, kRed));
    EXPECT_TRUE(paintedIn(1, kRed));
    EXPECT_TRUE(paintedIn(2, kGreen));
    EXPECT_TRUE(paintedIn(5, kBlue));
    EXPECT_TRUE(paintedIn(8, zarn::colorValue(0, 0, 0))) << "auto: the view's text colour";
    EXPECT_TRUE(paintedIn(10, kMagenta));

    // Selects offsets 1 to 3, which cross from the red run into the green one; 0 and 4 on either
    // side must keep their own colours.
    w.select(1, 3);
    EXPECT_TRUE(paintedIn(0, kRed));
    for (int o = 1; o < 4; ++o)
        EXPECT_TRUE(paintedIn(o, zarn::colorValue(255, 255, 255)))
            << "selected text in the selection's colour";
    EXPECT_TRUE(paintedIn(4, kBlue));
    w.setSelColor(kYellow);
    // The selection has to leave the text first, because selected glyphs are painted white
    // whatever their own colour is.
    w.setSelStart(0);
    EXPECT_TRUE(paintedIn(2, kYellow)) << "a recolour repaints without any edit";
}

TEST_F(Painted, ABlockNeverShownBeforeIsColouredWhenScrolledTo)
{
    QString text;
    // The number is padded to three digits, so each line takes exactly nine characters, break
    // included, and line i starts at i * 9.
    for (int i = 0; i < 600; ++i)
        text += QStringLiteral("MM%1WW\r\n").arg(i, 3, 10, QLatin1Char('0'));
    doc.setText(text);
    std::vector<zarn::ColorSpan> runs;
    for (int i = 0; i < 600; ++i)
        runs.push_back({ i * 9, 2, i % 2 ? kRed : kGreen });
    doc.applyColorRuns(runs);
    // Painting the top first shows that the view works before the far end, not yet shown, is asked
    // for.
    ASSERT_TRUE(paintedIn(0, kGreen));
    w.verticalScrollBar()->setValue(w.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(paintedIn(598 * 9, kGreen));
    EXPECT_TRUE(paintedIn(599 * 9 + 1, kRed));
    EXPECT_TRUE(paintedIn(599 * 9 + 6, zarn::colorValue(0, 0, 0)));
}

TEST_F(Painted, TypedTextTakesTheTypingColourAndSplitLinesKeepTheirs)
{
    doc.setText(QStringLiteral("MMWW"));
    doc.applyColorRuns({ { 0, 2, kRed }, { 2, 2, kBlue } });
    w.setFocus();
    // The caret goes between red and blue before the colour is set, as a colour set at the caret
    // is dropped when the caret moves.
    w.setSelStart(2);
    w.setSelColor(kGreen);
    QTest::keyClicks(&w, QStringLiteral("MM"));
    EXPECT_EQ(doc.text(), QStringLiteral("MMMMWW"));
    EXPECT_TRUE(paintedIn(2, kGreen));
    EXPECT_TRUE(paintedIn(3, kGreen)) << "the second key takes the first one's colour";
    EXPECT_TRUE(paintedIn(4, kBlue));
    // The break goes in at offset 4 and takes two, so the blue letters move from 4 to 6, and back
    // to 4 once Backspace removes it.
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_TRUE(paintedIn(0, kRed));
    EXPECT_TRUE(paintedIn(3, kGreen));
    EXPECT_TRUE(paintedIn(6, kBlue)) << "the new line keeps its colours";
    QTest::keyClick(&w, Qt::Key_Backspace);
    EXPECT_TRUE(paintedIn(4, kBlue)) << "joined again";
}

TEST_F(Painted, CompositionKeepsTheColoursAroundItAndItsCommitTakesTheTypingColour)
{
    doc.setText(QStringLiteral("MMWW"));
    doc.applyColorRuns({ { 0, 2, kRed }, { 2, 2, kBlue } });
    w.setFocus();
    w.setSelStart(1);
    // A fresh cursor stands at position 0, so this is the left edge of the first cell, measured
    // before the composition adds text behind it.
    const QRect origin = w.cursorRect(QTextCursor(doc.textDocument()));
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    // The cursor attribute puts the caret after both composed characters; its length of 1 makes it
    // visible.
    QInputMethodEvent compose(QStringLiteral("WW"),
        { { QInputMethodEvent::TextFormat, 0, 2, underline }, { QInputMethodEvent::Cursor, 2, 1, {} } });
    QApplication::sendEvent(&w, &compose);
    ASSERT_EQ(doc.text(), QStringLiteral("MMWW")) << "a composition is no edit yet";
    // The layout's text is "MWWMWW" now: the shown cells are the layout's,
    // one advance wide each.
    const QImage image = w.viewport()->grab().toImage();
    const QTextLayout* layout = doc.textDocument()->firstBlock().layout();
    ASSERT_EQ(layout->preeditAreaText(), QStringLiteral("WW"));
    const double advance = QFontMetricsF(doc.defaultFont()).horizontalAdvance(QLatin1Char('M'));
    // Returns the pixel in a cell that differs most from the ground, which is the core of a
    // stroke. The cell is inset by a pixel or two, so that a neighbour's edge does not count. At
    // 4, for example, it reads the first blue letter, two cells to the right of its place in the
    // document.
    auto cellInk = [&](int at) {
        const QColor ground = zarn::toQColor(kBackground);
        QColor ink = ground;
        for (int y = origin.top() + 2; y < origin.bottom() - 2; ++y)
            for (int x = int(origin.left() + at * advance) + 2;
                 x < int(origin.left() + (at + 1) * advance) - 1; ++x)
                if (colorDistance(image.pixelColor(x, y), ground) > colorDistance(ink, ground))
                    ink = image.pixelColor(x, y);
        return ink;
    };
    // Cells 1 and 2 hold the composition itself and are not checked; only the colours around it
    // are.
    EXPECT_LE(colorDistance(cellInk(0), zarn::toQColor(kRed)), 40);
    EXPECT_LE(colorDistance(cellInk(3), zarn::toQColor(kRed)), 40)
        << "the rest of the run moved past the composition";
    EXPECT_LE(colorDistance(cellInk(4), zarn::toQColor(kBlue)), 40);
    EXPECT_LE(colorDistance(cellInk(5), zarn::toQColor(kBlue)), 40);

    QInputMethodEvent commit;
    // The caret is still at 1, behind a red character and with no typing colour set, so the two
    // committed letters become red. The resulting text equals what the layout showed while
    // composing.
    commit.setCommitString(QStringLiteral("WW"));
    QApplication::sendEvent(&w, &commit);
    ASSERT_EQ(doc.text(), QStringLiteral("MWWMWW"));
    EXPECT_TRUE(paintedIn(1, kRed)) << "committed text takes the colour before it";
    EXPECT_TRUE(paintedIn(2, kRed));
    EXPECT_TRUE(paintedIn(3, kRed));
    EXPECT_TRUE(paintedIn(4, kBlue));
}

// ---- the layer in step with the text --------------------------------------------

// Every styled block's layout holds exactly the layer's colours.
::testing::AssertionResult layoutsMatchTheLayer(const ScriptDocument& doc)
{
    for (QTextBlock b = doc.textDocument()->firstBlock(); b.isValid(); b = b.next()) {
        // Meant for a view that shows the whole document: a block out of sight need not be styled
        // and would fail here.
        if (!doc.isStyled(b))
            return ::testing::AssertionFailure() << "block " << b.blockNumber() << " shown but not styled";
        if (b.layout()->lineCount() == 0 || b.layout()->lineCount() != b.lineCount())
            return ::testing::AssertionFailure() << "block " << b.blockNumber() << " shown but not laid out";
        // A block's length counts its separator, which the layout does not paint, so one is taken
        // off. An entry left empty means that no format covers the character.
        std::vector<std::optional<ColorValue>> shown(size_t(b.length() - 1));
        // Ranges are relative to the block, and the inner loop stops at its last character even if
        // a range reaches beyond it.
        for (const QTextLayout::FormatRange& r : b.layout()->formats())
            for (int i = r.start; i < r.start + r.length && i < int(shown.size()); ++i)
                shown[size_t(i)] = zarn::toColorValue(r.format.foreground().color());
        // The block's position turns the index into a place in the layer. Empty must match empty,
        // so a colour that lingers on plain text fails as well.
        for (int i = 0; i < int(shown.size()); ++i)
            if (shown[size_t(i)] != doc.colors().colorAt(b.position() + i))
                return ::testing::AssertionFailure() << "block " << b.blockNumber() << " character " << i;
    }
    return ::testing::AssertionSuccess();
}

// Random typing, deleting, line splits and joins, replacements and recolours:
// the layer follows the rules of an insertion and the shown blocks follow the
// layer.
TEST_F(Painted, RandomEditsKeepTheLayerAndTheShownBlocksInStep)
{
    w.resize(700, 2000); // every block stays in view
    doc.setText(QStringLiteral("ab\r\ncd\r\n\r\nef"));
    const ColorValue palette[] = { kRed, kGreen, kBlue, kYellow };
    // The model: one colour per raw character.
    std::vector<std::optional<ColorValue>> model(size_t(doc.colors().size()));
    // The typing colour set at `typingAt`, until the caret leaves it.
    std::optional<std::optional<ColorValue>> typing;
    // No caret can be at -1, so this stands for no typing colour set.
    int typingAt = -1;
    // A fixed seed gives the same sequence in each run, so a step number in a failure can be
    // reproduced.
    QRandomGenerator rng(7);
    w.setFocus();
    for (int step = 0; step < 400; ++step) {
        const QString raw = doc.rawText();
        const int len = doc.length();
        const int start = int(rng.bounded(len + 1));
        // Up to five characters and not beyond the end: with a length of 10 and a start of 8 the
        // count is 0, 1 or 2.
        const int count = int(rng.bounded(std::min(5, len - start) + 1));
        w.select(start, count);
        // The chosen offsets may fall in the middle of a break. The model counts a break as one,
        // so it takes its range from the cursor and not from start and count.
        const QTextCursor c = w.textCursor();
        const int from = c.selectionStart();
        const int to = c.selectionEnd();
        if (c.position() != typingAt)
            typing.reset();
        // The rule for inserted text: a colour set at this caret wins, else the character before
        // gives it, and at the very start the document is asked. The nested optional separates
        // "nothing set" from "set to no colour", and only its outer layer is unwrapped here.
        auto ruled = [&](int p) -> std::optional<ColorValue> {
            if (typing && p == typingAt)
                return *typing;
            return p > 0 ? model[size_t(p - 1)] : doc.insertionColor(0);
        };
        // Replacing text takes the colour of the first character removed; a plain insertion
        // follows the rule above. The colour is copied before the erase, which would otherwise
        // destroy it.
        auto edit = [&](int removed, int added) {
            const auto color = removed > 0 ? model[size_t(from)] : ruled(from);
            model.erase(model.begin() + from, model.begin() + from + removed);
            model.insert(model.begin() + from, size_t(added), color);
        };
        // Steps 49, 99 and so on up to 399 replace the whole content, eight times in all; the
        // others draw one of six edits, with 5 going to the default branch.
        switch (step % 50 == 49 ? 6 : rng.bounded(6)) {
        case 6: {
            // A whole new content, in the typing colour at the caret.
            const auto color = ruled(c.position());
            doc.setText(QStringLiteral("ab\r\n\r\ncd\r\ne"));
            model.assign(size_t(doc.colors().size()), color);
            typing = color; // kept at the top, where the caret goes
            typingAt = 0;
            break;
        }
        case 0:
            // Three characters in the layer's counting: the letter, one break and the second
            // letter.
            edit(to - from, 3);
            w.setSelText(QStringLiteral("i\nx"));
            break;
        case 1:
            // With a selection Backspace removes just that; without one it removes the character
            // before the caret, where a whole break counts as one. At the very start nothing
            // happens.
            if (to > from) {
                edit(to - from, 0);
            } else if (from > 0) {
                model.erase(model.begin() + from - 1);
            }
            QTest::keyClick(&w, Qt::Key_Backspace);
            break;
        case 2:
            edit(to - from, 1);
            QTest::keyClick(&w, Qt::Key_Return);
            break;
        case 3: {
            const ColorValue color = palette[rng.bounded(4)];
            // On a selection the colour is applied at once, breaks included; at a bare caret it
            // only waits for the next insertion.
            if (to > from) {
                std::fill(model.begin() + from, model.begin() + to, color);
            } else {
                typing = color;
                typingAt = from;
            }
            w.setSelColor(color);
            break;
        }
        case 4: {
            const ColorValue color = palette[rng.bounded(4)];
            // The typing colour has to be noted in the model before edit() asks for it. With text
            // selected no colour is set, since the replaced text decides.
            if (to == from) {
                w.setSelColor(color);
                typing = color;
                typingAt = from;
                edit(0, 1);
            } else {
                edit(to - from, 1);
            }
            QTest::keyClicks(&w, QStringLiteral("q"));
            break;
        }
        default:
            // Changes the document directly and not through the view, so the shown blocks must
            // follow without any key or selection call.
            doc.replaceAll({ { start, count, QStringLiteral("R") } });
            {
                const auto color = to > from ? model[size_t(from)] : ruled(from);
                model.erase(model.begin() + from, model.begin() + to);
                model.insert(model.begin() + from, color);
            }
            break;
        }
        // An edit usually moves the caret, and a typing colour set at the old place is then
        // forgotten, in the model as in the view.
        if (w.textCursor().position() != typingAt)
            typing.reset();
        ASSERT_EQ(doc.colors().size(), doc.rawText().size()) << "step " << step;
        // The sizes are compared first, because the loop below reads both sides by the same index.
        ASSERT_EQ(int(model.size()), doc.colors().size()) << "step " << step;
        for (int p = 0; p < int(model.size()); ++p)
            ASSERT_EQ(doc.colors().colorAt(p), model[size_t(p)]) << "step " << step << " position " << p;
        // Painting is what brings the shown blocks up to date, so it must come before their
        // layouts are compared.
        w.viewport()->grab();
        ASSERT_TRUE(layoutsMatchTheLayer(doc)) << "step " << step;
    }
}

// Paging through a long script styles every page and keeps colours on only
// a bounded number of blocks.
TEST_F(Painted, PagingKeepsStylesOnABoundedNumberOfBlocks)
{
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("MW\r\n");
    doc.setText(text);
    // A single run over the whole text, so that each line has a colour to put on its layout when
    // it is shown.
    doc.applyColorRuns({ { 0, int(text.size()), kRed } });
    w.viewport()->grab();
    int styled = 0;
    for (QTextBlock b = doc.textDocument()->firstBlock(); b.isValid(); b = b.next())
        styled += doc.isStyled(b);
    // The view is 400 pixels high and the glyphs are 22, so about 18 lines fit; 40 leaves room for
    // some beyond the edge but not for the whole script.
    EXPECT_LE(styled, 40) << "only what is shown is styled";
    QScrollBar* bar = w.verticalScrollBar();
    for (int v = 0; v <= bar->maximum(); v += bar->pageStep()) {
        bar->setValue(v);
        // Grabbing paints the page at once, so no page is skipped for want of a paint event.
        w.viewport()->grab();
    }
    int withFormats = 0;
    for (QTextBlock b = doc.textDocument()->firstBlock(); b.isValid(); b = b.next())
        if (b.layout() && !b.layout()->formats().isEmpty())
            ++withFormats;
    // All of the script's 20001 blocks have been paged through by now, so the bound holds only if
    // earlier blocks gave up their formats.
    EXPECT_LE(withFormats, 4096 + 100);
    bar->setValue(0);
    EXPECT_TRUE(paintedIn(0, kRed)) << "a block whose colours were dropped gets them back when shown";
}

// ---- the typing colour ------------------------------------------------------------

// "MW" "" "" "WM" with every character and break its own colour.
TEST(TypingColour, FollowsTheCharacterBeforeTheCaretABreakAtALineStart)
{
    ScriptDocument doc;
    RichSurface w(doc);
    doc.setText(QStringLiteral("MW\r\n\r\nWM"));
    // Positions: M0 W1 break2 break3 W4 M5.
    const ColorValue colors[] = { kRed, kGreen, kBlue, kYellow, kCyan, kMagenta };
    // Positions count a break as one, so the six colours go to four letters and two breaks.
    for (int p = 0; p < 6; ++p)
        doc.recolor(p, 1, colors[p]);
    struct Case {
        int offset;
        ColorValue expected;
        const char* why;
    };
    // These offsets count a break as two: 4 is position 3 and takes the colour of position 2, the
    // first break, while 6 is position 4 and takes that of the second. Cyan, on the "W" of the
    // last line, is expected nowhere, so it would show up the mistake of taking the character
    // after the caret.
    const Case cases[] = {
        { 1, kRed, "the character before" },
        { 2, kGreen, "end of line: the character before" },
        { 4, kBlue, "an empty line: the break before it" },
        { 6, kYellow, "start of a line: the break before it, not the line's first character" },
        { 8, kMagenta, "end of the text" },
    };
    w.setSelStart(3); // away from where the new content put the caret
    for (const Case& k : cases) {
        w.setSelStart(k.offset);
        EXPECT_EQ(w.selColor(), k.expected) << k.why;
        const int position = doc.toPosition(k.offset);
        EXPECT_EQ(doc.insertionColor(position), k.expected) << k.why;
    }
    w.setSelStart(1);
    w.setSelColor(kBlue);
    EXPECT_EQ(w.selColor(), kBlue) << "set since the caret moved";
    // Going away and coming back to the same offset is the point: returning must not revive the
    // blue that was set there.
    w.setSelStart(2);
    w.setSelStart(1);
    EXPECT_EQ(w.selColor(), kRed) << "forgotten once the caret moved";

    w.setSelColor(kCyan);
    // Emptying the text leaves no character to take a colour from, so cyan can come only from the
    // typing colour that was kept.
    doc.setText(QString());
    EXPECT_EQ(w.selColor(), kCyan) << "a new content keeps the typing colour";
    QTest::keyClicks(&w, QStringLiteral("x"));
    EXPECT_EQ(doc.colors().colorAt(0), kCyan);
}

TEST(TypingColour, SelectionOverMixedTextAndOverBreaks)
{
    ScriptDocument doc;
    RichSurface w(doc);
    doc.setText(QStringLiteral("ab\r\ncd"));
    doc.recolor(0, 2, kRed);
    doc.recolor(2, 1, kBlue); // the break
    doc.recolor(3, 2, kRed);
    w.select(0, 6);
    EXPECT_EQ(w.selColor(), kRed) << "breaks are left out";
    w.select(2, 2);
    EXPECT_EQ(w.selColor(), kBlue) << "only a break selected";
    // Covers "b" and the first half of the break. The break's blue must not make the answer mixed.
    w.select(1, 2);
    EXPECT_EQ(w.selColor(), kRed) << "half a break is still the break, left out";
    // Only "d" turns green, so the selection now holds two letter colours and has no single one to
    // report.
    doc.recolor(4, 1, kGreen);
    w.select(0, 6);
    EXPECT_EQ(w.selColor(), std::nullopt);
    // Typing over a selection takes the first replaced character's colour.
    w.select(4, 2);
    w.setFocus();
    QTest::keyClicks(&w, QStringLiteral("z"));
    EXPECT_EQ(doc.text(), QStringLiteral("ab\r\nz"));
    // Offsets 4 and 5 were "c" and "d", red and green. The "z" stands at position 3, as the break
    // counts as one there, and has the red of "c".
    EXPECT_EQ(doc.colors().colorAt(3), kRed);
}

} // namespace
