// The partner highlight on a real view: what it tints, when it scans, and
// that it never reaches the document.
#include "bracers/partnerhighlight.h"
#include "changerecorder.h"
#include "document/charformat.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

using zarn::ColorValue;
using zarn::RichSurface;
using zarn::ScriptDocument;
using zarn::bracers::PartnerHighlight;

namespace {

const ColorValue kWhite = zarn::colorValue(255, 255, 255);
const ColorValue kBlack = zarn::colorValue(0, 0, 0);

// Qt position and background of each extra selection of the view, in order.
using Tints = std::vector<std::pair<int, ColorValue>>;

// Reads the tints from the view's extra selections, which is where the highlight puts them. The
// order is kept, so the tests also fix which of two tints comes first.
Tints tintsOf(const RichSurface& w)
{
    Tints out;
    for (const QTextEdit::ExtraSelection& s : w.extraSelections())
        out.emplace_back(s.cursor.selectionStart(), zarn::toColorValue(s.format.background().color()));
    return out;
}

// The members depend on each other in the order declared: the view shows the document and the
// highlight works on the view. They are destroyed in reverse, so the highlight goes first here.
class Highlight : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.setBackColor(kWhite);
        // The highlight is told the background separately from the view, and its tints are worked
        // out from that color.
        highlight.setBackground(kWhite);
        highlight.setEnabled(true);
    }
    // `marked` is CR LF text with the caret as "|".
    void place(const QString& marked)
    {
        QString text = marked;
        // Once the mark is removed, its index is the caret's offset, with CR LF counted as two.
        // The text must contain the mark, as indexOf would otherwise give -1.
        const int caret = int(text.indexOf(QLatin1Char('|')));
        text.remove(caret, 1);
        doc.setText(text);
        w.setSelStart(caret);
        // The scan waits for the event loop, so the tints are there only after this call.
        QApplication::processEvents();
    }
    ColorValue pair() const { return PartnerHighlight::pairTint(kWhite); }
    ColorValue warning() const { return PartnerHighlight::warningTint(kWhite); }

    ScriptDocument doc;
    RichSurface w { doc };
    PartnerHighlight highlight { w };
};

TEST_F(Highlight, TintsTheBracerAtTheCaretAndItsPartner)
{
    // The bracer at the caret is listed first and its partner second. With none after the caret,
    // the one before it is used: "(a)|" gives 2, then 0. In the row with breaks the caret is at 10
    // in CR LF text, but each of the two breaks is one character to Qt, so the bracer stands at 8.
    const struct {
        const char* marked;
        Tints tints; // Qt positions: a break is one character
    } cases[] = {
        { "|{a}", { { 0, pair() }, { 2, pair() } } },
        { "(a)|", { { 2, pair() }, { 0, pair() } } },
        { "{}|()", { { 2, pair() }, { 3, pair() } } }, // the bracer after the caret wins
        { "{a|{b}c}", { { 2, pair() }, { 4, pair() } } },
        { "/x {a\r\nb\r\n|}", { { 8, pair() }, { 3, pair() } } },
        { "|{{}", { { 0, warning() } } },
        { "{}}|", { { 2, warning() } } },
        { "a|b", {} },
    };
    for (const auto& c : cases) {
        place(QString::fromLatin1(c.marked));
        EXPECT_EQ(tintsOf(w), c.tints) << c.marked;
    }
}

TEST_F(Highlight, NothingPastTheScanLimit)
{
    // Lines, so the view lays out nothing unusual.
    QString text = QStringLiteral("{");
    // 100 units in the CR LF text but 99 in the scan. The 20000 added below makes up for the unit
    // lost per line.
    const QString line = QString(98, QLatin1Char('a')) + QStringLiteral("\r\n");
    while (text.size() < zarn::bracers::kPartnerScanLimit + 20000) // breaks count one in the scan
        text += line;
    doc.setText(text + QLatin1Char('}'));
    w.setSelStart(0);
    QApplication::processEvents();
    // No warning tint either: a scan that stops at the limit has not shown that the bracer lacks a
    // partner.
    EXPECT_EQ(tintsOf(w), Tints {});
    w.setSelStart(2);
    // Now the caret stands behind the closing bracer, so the same distance is tried backward.
    w.setSelStart(doc.length());
    QApplication::processEvents();
    EXPECT_EQ(tintsOf(w), Tints {});
}

TEST_F(Highlight, ScansOncePerTurnAfterCaretMovesAndEdits)
{
    QSignalSpy scans(&highlight, &PartnerHighlight::scanned);
    doc.setText(QStringLiteral("(x)"));
    w.show();
    w.setFocus();
    QApplication::processEvents();
    // Forgets the scans caused by setting the text and showing the view, so the count starts at 0.
    scans.clear();
    w.setSelStart(0);
    QTest::keyClicks(&w, QStringLiteral("{{{{ab"));
    w.setSelStart(1);
    w.setSelStart(0);
    EXPECT_EQ(scans.count(), 0) << "nothing is scanned inside the events";
    QApplication::processEvents();
    // Three caret moves and six typed characters lead to one scan. It sees the final text
    // "{{{{ab(x)" with the caret at 0, where the first bracer has no partner.
    EXPECT_EQ(scans.count(), 1);
    EXPECT_EQ(tintsOf(w), (Tints { { 0, warning() } }));

    // A deletion after the caret changes the partner without moving it.
    doc.setText(QStringLiteral("{ab}"));
    w.setSelStart(0);
    QApplication::processEvents();
    ASSERT_EQ(tintsOf(w), (Tints { { 0, pair() }, { 3, pair() } }));
    // The caret stays at 0, so only the change of text can bring about the new scan.
    doc.replace(3, 1, QString());
    ASSERT_EQ(w.selStart(), 0);
    QApplication::processEvents();
    EXPECT_EQ(tintsOf(w), (Tints { { 0, warning() } }));

    // An insertion at the bracer moves the tinted cursors while the scan
    // finds the same offsets again: the tints go back where they belong.
    doc.setText(QStringLiteral("a{}b"));
    w.setSelStart(1);
    QApplication::processEvents();
    // The text becomes "a{}{}b". The old tints are pushed along to 3 and 4, while the scan finds 1
    // and 2 as before, so comparing offsets alone would wrongly leave them there.
    doc.replace(1, 0, QStringLiteral("{}"));
    w.setSelStart(1);
    QApplication::processEvents();
    EXPECT_EQ(tintsOf(w), (Tints { { 1, pair() }, { 2, pair() } }));
}

TEST_F(Highlight, TintsFollowTheBackgroundAndTheSwitch)
{
    place(QStringLiteral("|(a)"));
    highlight.setBackground(kBlack);
    const ColorValue dark = PartnerHighlight::pairTint(kBlack);
    // Checked without running events: a new background recolors the present tints at once, and
    // switching off below clears them just as directly.
    EXPECT_EQ(tintsOf(w), (Tints { { 0, dark }, { 2, dark } }));
    highlight.setEnabled(false);
    EXPECT_EQ(tintsOf(w), Tints {});
    w.setSelStart(3);
    QApplication::processEvents();
    EXPECT_EQ(tintsOf(w), Tints {}) << "off: caret moves show nothing";
    highlight.setEnabled(true);
    QApplication::processEvents();
    EXPECT_EQ(tintsOf(w), (Tints { { 2, dark }, { 0, dark } }));
}

TEST_F(Highlight, TintsShowOnLightAndDarkSchemes)
{
    for (const ColorValue back :
        { kWhite, kBlack, zarn::colorValue(0, 0, 128), zarn::colorValue(255, 255, 192),
            zarn::colorValue(128, 128, 128), zarn::colorValue(255, 0, 0) }) {
        const QColor b = zarn::toQColor(back);
        const QColor p = zarn::toQColor(PartnerHighlight::pairTint(back));
        const QColor warn = zarn::toQColor(PartnerHighlight::warningTint(back));
        // Sums the differences of the three channels, from 0 to 765. Black and (30, 30, 30), for
        // example, are exactly 90 apart.
        const auto apart = [](QColor x, QColor y) {
            return std::abs(x.red() - y.red()) + std::abs(x.green() - y.green())
                + std::abs(x.blue() - y.blue());
        };
        EXPECT_GE(apart(b, p), 90) << b.name().toStdString();
        EXPECT_GE(apart(b, warn), 90) << b.name().toStdString();
        EXPECT_GE(apart(p, warn), 90) << b.name().toStdString();
    }
}

TEST_F(Highlight, KeepsTheViewsOtherExtraSelections)
{
    QTextEdit::ExtraSelection other;
    other.cursor = QTextCursor(doc.textDocument());
    doc.setText(QStringLiteral("ab {c}"));
    // Positioned only after setText, which replaces the content the cursor was created in.
    other.cursor.setPosition(0);
    other.cursor.setPosition(2, QTextCursor::KeepAnchor);
    const ColorValue mark = zarn::colorValue(10, 200, 10);
    other.format.setBackground(zarn::toQColor(mark));
    w.setExtraSelections({ other });
    w.setSelStart(3);
    QApplication::processEvents();
    // The foreign selection keeps its place in front, and the highlight's own two follow it.
    EXPECT_EQ(tintsOf(w), (Tints { { 0, mark }, { 3, pair() }, { 5, pair() } }));
    w.setSelStart(1);
    QApplication::processEvents();
    EXPECT_EQ(tintsOf(w), (Tints { { 0, mark } }));
    w.setSelStart(5);
    // Switched off while the scan for the last caret move is still due; the other selection must
    // survive this too.
    highlight.setEnabled(false);
    EXPECT_EQ(tintsOf(w), (Tints { { 0, mark } }));
}

TEST_F(Highlight, IsPaintedBehindTheGlyphs)
{
    // A fixed-width font of a set pixel size gives cells large enough for the sampled pixel to
    // miss the glyphs.
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(22);
    doc.setDefaultFont(font);
    w.resize(400, 200);
    w.show();
    place(QStringLiteral("x|(y) z"));
    // The top-left pixel of a character's cell, where no glyph reaches.
    const auto ground = [this](int offset) {
        // Grabs the viewport and not the whole view, because cursorRect gives viewport
        // coordinates.
        const QImage image = w.viewport()->grab().toImage();
        QTextCursor c(doc.textDocument());
        c.setPosition(offset);
        return zarn::toColorValue(image.pixelColor(w.cursorRect(c).topLeft() + QPoint(2, 1)));
    };
    EXPECT_EQ(ground(1), pair());
    EXPECT_EQ(ground(3), pair());
    EXPECT_EQ(ground(2), kWhite);
    EXPECT_EQ(ground(5), kWhite);
}

TEST(HighlightLife, OutlivesAViewDeletedWhole)
{
    ScriptDocument doc;
    auto view = std::make_unique<RichSurface>(doc);
    PartnerHighlight highlight(*view);
    highlight.setEnabled(true);
    doc.setText(QStringLiteral("{}"));
    view->setSelStart(0);
    QApplication::processEvents();
    // Makes sure that tints are present when the view goes, so the highlight's destructor runs
    // with something it once placed.
    ASSERT_EQ(tintsOf(*view).size(), 2u);
    view.reset(); // the highlight is destroyed after it and leaves it alone
}

// ---- the document ---------------------------------------------------------

TEST_F(Highlight, NeverReachesTheDocument)
{
    doc.setText(QStringLiteral("/action {Joe says, '%0'} {do this;/var {yuck} {do that}} {(x}"));
    // Gives the document colors of its own, so the rich text compared below has formatting in it.
    doc.applyColorRuns({ { 0, 7, zarn::colorValue(200, 0, 0) }, { 8, 1, zarn::colorValue(0, 0, 200) } });
    highlight.setEnabled(false);
    QApplication::processEvents();
    // The reference is taken with the highlight off, and the recorder is attached after the setup,
    // so it logs only what the highlight causes.
    const QByteArray plain = doc.textRtf();
    zarntest::ChangeRecorder changes(doc);
    highlight.setEnabled(true);
    // 8 and 39 are openers with a partner, 58 is the "(" without one, and 61 is the end of the
    // text, where the "}" before the caret counts. Both kinds of tint are covered.
    for (const int caret : { 8, 39, 58, 61 }) {
        w.setSelStart(caret);
        QApplication::processEvents();
        // Without a tint in place, the comparison that follows would prove nothing.
        ASSERT_FALSE(tintsOf(w).empty()) << caret;
        EXPECT_EQ(doc.textRtf(), plain) << "caret " << caret;
    }
    EXPECT_TRUE(changes.log.isEmpty());
}

} // namespace
