// Colour as you type and the problems shown while typing, in the window.
#include "app/frmmain.h"
#include "app/livefeatures.h"
#include "app/menucommands.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"
#include "platform/statusbar.h"
#include "tempdir.h"

#include <QAction>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace zarn;

namespace {

// Each test gets a program folder of its own, so the settings one test writes don't reach another.
// Colours are compared position by position, with what Colorize All paints as the yardstick.
class LiveTest : public ::testing::Test {
protected:
    // Builds the window on the fixture's folder, so a settings file a test needs has to be written
    // there before this is called.
    std::unique_ptr<frmMain> start(const QStringList& args = {})
    {
        auto w = std::make_unique<frmMain>(StartupOptions { dir.path(), args });
        w->show();
        return w;
    }
    // One entry per document position, with nullopt where no colour is set, so comparing two
    // results finds a difference of a single character.
    static std::vector<std::optional<ColorValue>> colorsOf(const ScriptDocument& doc)
    {
        std::vector<std::optional<ColorValue>> out;
        for (int p = 0; p < doc.colors().size(); ++p)
            out.push_back(doc.colors().colorAt(p));
        return out;
    }
    // What Colorize All paints, taken back at once so nothing else sees it.
    static std::vector<std::optional<ColorValue>> colorizedAll(frmMain& w)
    {
        const auto before = colorsOf(w.document());
        w.menus().action(QStringLiteral("mnuColorize"))->trigger();
        const auto after = colorsOf(w.document());
        // Restored one position at a time, nullopt included, so the next comparison starts from
        // the colours that typing left and not from those painted here.
        for (int p = 0; p < int(before.size()); ++p)
            w.document().recolor(p, 1, before[size_t(p)]);
        return after;
    }
    zarntest::ProgramDir dir;
    // Mixes nested braces, a command inside an argument, a brace left open in a note, a function
    // call and an escaped dollar sign.
    const QString script = QStringLiteral("/action {Joe says, '%0'} {do this;/var {yuck} {do that}}\r\n"
                                          "/~ a note {\r\n$name\r\nmore @Len($x) \\$y\r\n/echo");
};

TEST_F(LiveTest, PlainOpenIsColouredWholeAndNotMarkedChanged)
{
    dir.write(QStringLiteral("Zarn_Edit.extra.ini"), "LiveColours=True\r\n");
    QString big;
    // Five lines for each round, so the file has 15000 lines and its colouring is long work.
    for (int i = 0; i < 3000; ++i)
        big += script + QStringLiteral("\r\n");
    const QString path = dir.write(QStringLiteral("a.txt"), big.toUtf8());
    auto w = start({ path });
    w->live().colors().finish();
    // Read before colorizedAll, which recolours the document and could itself set the change mark.
    EXPECT_FALSE(w->documentChanged());
    const auto live = colorsOf(w->document());
    EXPECT_EQ(live, colorizedAll(*w));
}

// Typing with the tick on gives what Colorize All paints over the text an
// edit reached; with it off the key rules colour as before.
TEST_F(LiveTest, TypingKeepsTheColoursColorizeAllPaints)
{
    auto w = start();
    w->menus().action(QStringLiteral("mnuLiveColors"))->trigger();
    ASSERT_TRUE(w->live().colors().isEnabled());
    w->document().setText(QStringLiteral("/var {x} $a;@Len(c)\r\nnext line"));
    // Starts from a fully coloured text, so the comparisons below test what the edits did to it.
    w->menus().action(QStringLiteral("mnuColorize"))->trigger();
    w->editor().setFocus();
    w->editor().setSelStart(3);
    QTest::keyClicks(&w->editor(), QStringLiteral(" ")); // "/va r": the "r" is no longer the command's
    EXPECT_EQ(colorsOf(w->document()), colorizedAll(*w));
    w->editor().setSelStart(w->document().length());
    QTest::keyClicks(&w->editor(), QStringLiteral(" $v"));
    EXPECT_EQ(colorsOf(w->document()), colorizedAll(*w));
    // Undo changes the text without a key being typed, and the colours have to follow that too.
    w->menus().action(QStringLiteral("mnuUndo"))->trigger();
    EXPECT_EQ(colorsOf(w->document()), colorizedAll(*w));
}

TEST_F(LiveTest, ProblemsAreCountedUnderlinedAndVisited)
{
    auto w = start();
    StatusBar& bar = w->statusBarPanels();
    // With one position for each line break, the first "}" at 10 closes the "{" at 3. The "}" at
    // 11 and the "(" at 13 have no partner, which makes two problems.
    w->document().setText(QStringLiteral("/a {x\r\n(y) }}\r\n("));
    w->live().checkNow();
    ASSERT_EQ(w->live().problems().list().size(), 2u);
    EXPECT_EQ(bar.panelText(LiveFeatures::kPanel), QStringLiteral("2 problems"));
    EXPECT_EQ(bar.panel(LiveFeatures::kPanel)->accessibleName(), QStringLiteral("2 problems"));
    const auto colors = colorsOf(w->document());
    // The count of painted marks comes from a real repaint, so the window must be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->editor().viewport()->repaint();
    EXPECT_EQ(w->editor().wavyMarksPainted(), 2);
    EXPECT_EQ(colorsOf(w->document()), colors) << "the underline is the view's, not the document's";

    w->editor().setSelStart(0);
    w->live().goToProblem(true);
    EXPECT_EQ(w->editor().textCursor().position(), 11);
    EXPECT_EQ(bar.panelText(1), QStringLiteral("2:6: unmatched '}'"));
    w->live().goToProblem(true);
    EXPECT_EQ(w->editor().textCursor().position(), 13);
    w->live().goToProblem(true); // wraps
    EXPECT_EQ(w->editor().textCursor().position(), 11);
    // Going back from the first problem wraps to the last one.
    w->live().goToProblem(false);
    EXPECT_EQ(w->editor().textCursor().position(), 13);

    // Typed before them, they move with their bracers until the next check.
    w->editor().setSelStart(0);
    QTest::keyClicks(&w->editor(), QStringLiteral("ab"));
    // Two characters typed in front move the first problem from 11 to 13 with no new check.
    EXPECT_EQ(w->live().problems().list().front().position, 13);
    w->menus().action(QStringLiteral("mnuShowProblems"))->trigger();
    EXPECT_TRUE(bar.panelText(LiveFeatures::kPanel).isEmpty());
    EXPECT_TRUE(w->editor().wavyMarks().empty());
}

// The count panel is as wide as its widest count, whatever it shows.
TEST_F(LiveTest, CountPanelFitsEveryCountAndKeepsItsWidth)
{
    auto w = start();
    QLabel* panel = w->statusBarPanels().panel(LiveFeatures::kPanel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const int width = panel->width();
    // Equal minimum and maximum mean a fixed width, so neighbouring panels don't shift as the
    // count changes.
    EXPECT_EQ(panel->minimumWidth(), panel->maximumWidth());
    for (const char* text : { "", "1 problem", "99999 problems" }) {
        w->statusBarPanels().setPanelText(LiveFeatures::kPanel, QString::fromLatin1(text));
        // The size hint is the room the text needs; if it were wider than the panel, the count
        // would be cut.
        EXPECT_LE(panel->sizeHint().width(), width) << text << " is clipped";
        EXPECT_EQ(panel->width(), width);
    }
}

} // namespace
