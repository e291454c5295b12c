// The line-number gutter of the surface: its place among the viewport
// margins, its width, and what it paints.
#include "document/charformat.h"
#include "document/scriptdocument.h"
#include "glyphink.h"
#include "platform/richsurface.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>
#include <set>

using zarn::ColorValue;
using zarn::RichSurface;
using zarn::ScriptDocument;
using zarntest::colorDistance;

namespace {

// The two colours lie far enough apart for a distance of 60 to tell ink from background.
const ColorValue kInk = zarn::colorValue(200, 0, 0);
const ColorValue kBack = zarn::colorValue(230, 240, 255);

// Joining puts breaks between the lines only, so the text has exactly count blocks: lines(20)
// holds 19 breaks. A count of 0 gives an empty text, which is still one block.
QString lines(int count, const QString& each = QStringLiteral("line"))
{
    QStringList l;
    for (int i = 0; i < count; ++i)
        l << each;
    return l.join(QStringLiteral("\r\n"));
}

// The top of a block's first line in the viewport.
int topOf(const RichSurface& w, const QTextBlock& block)
{
    // A cursor made from a block stands at its start, so the rectangle is that of the first line.
    // It is in viewport coordinates and changes with scrolling.
    QTextCursor c(block);
    return w.cursorRect(c).top();
}

class Gutter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed family and pixel size keep line heights independent of the desktop's font
        // settings.
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(16);
        doc.setDefaultFont(font);
        w.setGutterColors(kInk, kBack);
        w.resize(400, 300);
        w.show();
        QApplication::processEvents();
    }
    // The whole gutter, painted now; paintedNumbers() tells of this paint.
    void paint()
    {
        // Waiting paints are delivered first; the direct repaint() then covers the full height, so
        // the numbers reported are not those of a partial update.
        QApplication::processEvents();
        w.gutter()->repaint();
    }
    // The rows of the gutter holding any ink, as bands [top, bottom].
    std::vector<std::pair<int, int>> inkBands()
    {
        // grab() paints the gutter too, so it also counts as a paint for anything that watches
        // them.
        const QImage image = w.gutter()->grab().toImage();
        std::vector<std::pair<int, int>> bands;
        for (int y = 0; y < image.height(); ++y) {
            bool ink = false;
            for (int x = 0; x < image.width() && !ink; ++x)
                ink = colorDistance(image.pixelColor(x, y), zarn::toQColor(kBack)) > 60;
            // A row joins the last band only if it follows it directly: ink on rows 3, 4, 5 and 9
            // gives [3, 5] and [9, 9]. The gap between text lines thus makes one band per number.
            if (ink && !bands.empty() && bands.back().second == y - 1)
                bands.back().second = y;
            else if (ink)
                bands.emplace_back(y, y);
        }
        return bands;
    }

    // The surface takes the document by reference, so doc must be declared first: it is then built
    // before w and destroyed after it.
    ScriptDocument doc;
    RichSurface w { doc };
};

TEST_F(Gutter, TakesItsWidthFromTheLeftAndLeavesTheWrapWidth)
{
    doc.setText(lines(20));
    QApplication::processEvents(); // the scroll bar comes with the layout
    const QRect bare = w.viewport()->geometry();
    EXPECT_EQ(w.gutterWidth(), 0);
    EXPECT_FALSE(w.gutter()->isVisible());
    w.setLineNumbers(true);
    const int gutter = w.gutterWidth();
    EXPECT_GT(gutter, 0);
    // Only the left edge moves; the right edge stays, so the viewport loses exactly the gutter's
    // width.
    EXPECT_EQ(w.viewport()->geometry(), bare.adjusted(gutter, 0, 0, 0));
    EXPECT_TRUE(w.gutter()->isVisible());
    EXPECT_EQ(w.gutter()->geometry(), QRect(bare.left(), bare.top(), gutter, bare.height()));

    // Margins are in twips, 1440 to the inch. At 96 dpi a pixel is 15 twips, so 1500 twips wrap at
    // 100 px; the tolerance of 1 allows for rounding.
    const double wrapPx = 1500 / RichSurface::twipsPerPixelX();
    w.setRightMargin(1500);
    EXPECT_NEAR(w.viewport()->width(), wrapPx, 1) << "the text keeps its wrap width";
    EXPECT_EQ(w.viewport()->x(), bare.left() + gutter);
    w.resize(600, 300);
    EXPECT_NEAR(w.viewport()->width(), wrapPx, 1);
    EXPECT_EQ(w.gutter()->height(), w.viewport()->height());
    // With a wrap width set, hiding the gutter shifts the text left without widening it.
    w.setLineNumbers(false);
    EXPECT_NEAR(w.viewport()->width(), wrapPx, 1);
    EXPECT_EQ(w.viewport()->x(), bare.left());
    // A right margin of 0 lifts the fixed width, so the viewport fills the window again.
    w.setRightMargin(0);
    w.resize(400, 300);
    QApplication::processEvents();
    EXPECT_EQ(w.viewport()->geometry(), bare);
}

TEST_F(Gutter, WidensOnlyWhenTheCountGainsADigit)
{
    w.setLineNumbers(true);
    doc.setText(QString());
    std::set<int> widened;
    int width = w.gutterWidth();
    for (int blocks = 2; blocks <= 120; ++blocks) {
        // An empty text is already one block, and each round adds one break at the end, so the
        // block count equals the loop variable.
        doc.replace(doc.length(), 0, QStringLiteral("\r\nx"));
        ASSERT_EQ(w.document()->blockCount(), blocks);
        if (w.gutterWidth() != width)
            widened.insert(blocks);
        ASSERT_GE(w.gutterWidth(), width);
        width = w.gutterWidth();
        // QRect::right() is left + width - 1, so the viewport must begin one pixel after it, with
        // no gap or overlap.
        ASSERT_EQ(w.viewport()->x(), w.gutter()->geometry().right() + 1);
    }
    // The steps come as 9 blocks become 10 and 99 become 100.
    EXPECT_EQ(widened, (std::set<int> { 10, 100 }));
    doc.setText(lines(5));
    EXPECT_LT(w.gutterWidth(), width) << "and narrows again";

    QFont big = doc.defaultFont();
    big.setPixelSize(32);
    const int small = w.gutterWidth();
    w.setGutterFont(big);
    EXPECT_GT(w.gutterWidth(), small) << "the digits of the editor font";
}

TEST_F(Gutter, PaintsTheNumbersOfTheVisibleBlocksOnly)
{
    w.setLineNumbers(true);
    doc.setText(lines(500));
    w.verticalScrollBar()->setValue(200);
    paint();
    const RichSurface::PaintedNumbers n = w.paintedNumbers();
    // Block numbers count from 0, painted numbers from 1.
    EXPECT_EQ(n.first, w.cursorForPosition(QPoint(1, 1)).blockNumber() + 1);
    // No number is skipped: a paint from 201 to 218 would have to count 18.
    EXPECT_EQ(n.count, n.last - n.first + 1);
    // The last one drawn starts inside the viewport, the next one below it.
    const QTextBlock last = w.document()->findBlockByNumber(n.last - 1);
    EXPECT_LE(topOf(w, last), w.viewport()->height());
    EXPECT_GT(topOf(w, last.next()), w.viewport()->height());
    EXPECT_EQ(int(inkBands().size()), n.count);

    // Scrolling one line repaints only the strip the scroll uncovers.
    paint();
    // The scroll bar counts lines, so this moves on by one. The strip holds at most the line that
    // was cut off at the bottom and the new one. The full paint just before makes sure that a
    // small count comes from this scroll.
    w.verticalScrollBar()->setValue(201);
    QApplication::processEvents();
    EXPECT_LE(w.paintedNumbers().count, 2);
    EXPECT_GE(w.paintedNumbers().last, n.last);
}

TEST_F(Gutter, NumbersAWrappedParagraphOnceAtItsFirstLine)
{
    w.setLineNumbers(true);
    // The 300 letters have no space to break at and must wrap inside the word, giving one block
    // several lines.
    doc.setText(QStringLiteral("one\r\n") + QString(300, QLatin1Char('w')) + QStringLiteral("\r\nthree"));
    paint();
    const QTextBlock wrapped = w.document()->findBlockByNumber(1);
    ASSERT_GE(wrapped.layout()->lineCount(), 3);
    EXPECT_EQ(w.paintedNumbers().count, 3);
    const auto bands = inkBands();
    ASSERT_EQ(bands.size(), 3u);
    const int top = topOf(w, wrapped);
    const int lineHeight = int(wrapped.layout()->lineAt(0).height());
    // Band 1 belongs to the second block. Its ink must lie between the top of the block's first
    // line and the top of its second, and band 2 must start no higher than the next block.
    EXPECT_GE(bands[1].first, top);
    EXPECT_LT(bands[1].second, top + lineHeight) << "the number stands beside the first line only";
    const int next = topOf(w, wrapped.next());
    EXPECT_GE(bands[2].first, next);
}

// Counts the paints a widget receives.
struct PaintCounter : QObject {
    // The counter filters the events of the widget it is given and must stay alive while it
    // counts.
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        // Returning false passes the event on, so the widget still paints.
        return false;
    }
    int paints = 0;
};

TEST_F(Gutter, PaintsInItsColoursAndAgainWhenTheyOrTheFontChange)
{
    w.setLineNumbers(true);
    doc.setText(lines(300));
    paint();
    const QImage image = w.gutter()->grab().toImage();
    EXPECT_EQ(zarn::toColorValue(image.pixelColor(1, 1)), kBack);
    QColor ink = image.pixelColor(1, 1);
    // Smoothed digit edges blend ink and background, so the pixel farthest from the background is
    // taken as the true ink colour.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (colorDistance(image.pixelColor(x, y), zarn::toQColor(kBack))
                > colorDistance(ink, zarn::toQColor(kBack)))
                ink = image.pixelColor(x, y);
    EXPECT_LE(colorDistance(ink, zarn::toQColor(kInk)), 60) << ink.name().toStdString();

    PaintCounter counter(w.gutter());
    // The colours are swapped, so the corner pixel, background before, must now show the former
    // ink. The count is read before grab(), which would add a paint of its own, and is reset
    // afterwards.
    w.setGutterColors(kBack, kInk);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(zarn::toColorValue(w.gutter()->grab().toImage().pixelColor(1, 1)), kInk);
    counter.paints = 0;
    QFont font = doc.defaultFont();
    font.setPixelSize(20);
    w.setGutterFont(font);
    QApplication::processEvents();
    // A larger font can also change the gutter's width, so more than one paint is accepted here.
    EXPECT_GE(counter.paints, 1);
}

TEST_F(Gutter, WaitsWhileTheSurfaceIsSuspended)
{
    w.setLineNumbers(true);
    doc.setText(lines(300));
    paint();
    PaintCounter counter(w.gutter());
    w.setSurfaceVisible(false);
    // Both an edit and a scroll fall into the suspended time; neither may paint, and showing the
    // surface again makes up for both in a single paint.
    doc.replace(0, 0, QStringLiteral("new\r\n"));
    w.verticalScrollBar()->setValue(100);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    w.setSurfaceVisible(true);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(w.paintedNumbers().first, 101);
}

} // namespace
