// The Find dialog and its commands, driven as the main window drives them.
#include "document/scriptdocument.h"
#include "fakehost.h"
#include "fakewindowhost.h"
#include "platform/richsurface.h"
#include "scriptedprompter.h"
#include "search/dlgfind.h"
#include "search/findrules.h"
#include "search/searchhost.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace zarn;

namespace {

// Drives the Find dialog through its menu commands against a fake host and registry. open() loads
// the text, sets the selection and runs mnuFind; the test then types, clicks or runs further
// commands, and reads the outcome from the host's selection, its recorded calls and the prompter's
// beeps and messages. The dialog is looked up again in the host's tool windows whenever it is
// needed, because closing it only schedules its deletion. Tests that check for that deletion must
// therefore flush deferred deletes first. The start and wrap arithmetic is also tested alone,
// without a dialog.
class FindHost : public zarntest::FakeWindowHost<SearchHost> {
public:
    int focusCalls = 0;
    int showCalls = 0;
    // Kept as a list, not a last value, so that a repeated or missing call shows up.
    QList<bool> findNextCalls;

    void focusEditor() override { ++focusCalls; }
    void showSelection() override { ++showCalls; }
    void keepSelectionClearOf(const QRect&) override { }
    void setFindNextEnabled(bool on) override { findNextCalls << on; }
};

// A null receiver delivers the pending deferred deletes of all objects. No event loop runs between
// a test's statements, so without this a closed dialog would still exist when its QPointer is
// checked.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

const QString kHint = QStringLiteral("Hey, maybe enter a string here first!");

class FindTest : public ::testing::Test {
protected:
    void SetUp() override { installFindCommands(registry, host); }
    // Runs after a failed ASSERT too. The dialog is deleted outright while the host and prompter
    // still exist, as fixture members are destroyed only after TearDown.
    void TearDown() override
    {
        if (dialog())
            delete dialog().data();
    }
    // Opens the dialog through its menu command, over `text` with [s, s + l) selected.
    dlgFind* open(const QString& text, int s, int l = 0)
    {
        // The text goes in before the selection, so that s and l refer to the new text.
        host.doc.setText(text);
        host.select(s, l);
        registry.run(QStringLiteral("mnuFind"));
        return dialog();
    }
    // Null when no Find dialog is registered, since qobject_cast passes null through. open()
    // returns that null when the command refuses.
    QPointer<dlgFind> dialog() const
    {
        return qobject_cast<dlgFind*>(host.toolWindows.value(QStringLiteral("dlgFind")).data());
    }

    ScriptedPrompter prompts;
    FindHost host;
    zarntest::FakeRegistry registry;
};

// A start is kept only if the whole search text still fits behind it: position 2 with length 2 in
// 4 characters ends exactly at 4 and stays, position 3 would end at 5 and becomes 0. A negative
// position also gives 0. INT_MAX with length 3 checks that the comparison survives a sum too large
// for an int.
TEST(FindRules, StartWrapsWhenTheTextNoLongerFits)
{
    struct Case {
        int position, length, total, start;
    };
    for (const Case c : std::vector<Case> {
             { 0, 2, 4, 0 }, { 2, 2, 4, 2 }, { 3, 2, 4, 0 }, { -5, 1, 4, 0 }, { INT_MAX, 3, 4, 0 } }) {
        const search::FindState state { 0, c.position };
        EXPECT_EQ(search::startOf(state, c.length, c.total), c.start) << c.position << " " << c.length;
    }
    // Origin 7, position 3.
    search::FindState state { 7, 3 };
    // A hit at 5 of length 2 moves the position just past it, to 7.
    search::afterSearch(state, 5, 2);
    EXPECT_EQ(state.position, 7);
    // -1 stands for no match: the next search begins at 0, while the origin stays at 7.
    search::afterSearch(state, -1, 2);
    EXPECT_EQ(state.position, 0);
    EXPECT_EQ(state.origin, 7);
}

// Retype clears the box and types the same search again, which moves the next start even though
// the text ends up equal.
enum class Act { Find, Origin, Retype, Previous };
struct Step {
    Act act;
    int start; // the selection afterwards
    int length;
    int beeps; // all so far
};
struct SearchCase {
    const char* name;
    QString text;
    int caret;
    QString search;
    bool wholeWord;
    bool matchCase;
    std::vector<Step> steps;
};

TEST_F(FindTest, SearchSequences)
{
    // In "wraps to the start" the hit at 0 moves the position to 2, the hit at 2 moves it to 4,
    // and as 4 + 2 exceeds the length the third search starts at 0. In "not found, then from the
    // start" the failed search from 2 beeps and leaves the selection alone, and the next click
    // finds 0. After Retype the search starts at the selection's start, so it finds 0 again and
    // not 2. Going backwards from 0 wraps to the last match.
    const std::vector<SearchCase> cases {
        { "wraps to the start", "abab", 0, "ab", false, false,
            { { Act::Find, 0, 2, 0 }, { Act::Find, 2, 2, 0 }, { Act::Find, 0, 2, 0 } } },
        { "starts at the caret", "abxab", 3, "ab", false, false, { { Act::Find, 3, 2, 0 } } },
        { "longer than the text", "abc", 0, "abcd", false, false,
            { { Act::Find, 0, 0, 1 }, { Act::Find, 0, 0, 2 } } },
        { "case ignored", "ABC", 0, "abc", false, false, { { Act::Find, 0, 3, 0 } } },
        { "case matched", "ABC", 0, "abc", false, true, { { Act::Find, 0, 0, 1 } } },
        { "whole word", "abc ab", 0, "ab", true, false, { { Act::Find, 4, 2, 0 } } },
        { "no whole word inside", "abc", 0, "ab", true, false, { { Act::Find, 0, 0, 1 } } },
        { "not found, then from the start", "abAB", 2, "ab", false, true,
            { { Act::Find, 2, 0, 1 }, { Act::Find, 0, 2, 1 } } },
        { "origin returns to the caret", "abab", 2, "ab", false, false,
            { { Act::Find, 2, 2, 0 }, { Act::Find, 0, 2, 0 }, { Act::Origin, 2, 0, 0 },
                { Act::Find, 2, 2, 0 } } },
        { "typing starts from the selection", "abab", 0, "ab", false, false,
            { { Act::Find, 0, 2, 0 }, { Act::Retype, 0, 2, 0 }, { Act::Find, 0, 2, 0 } } },
        { "case ignored beyond ASCII", QStringLiteral("un été"), 0, QStringLiteral("ÉTÉ"), false, false,
            { { Act::Find, 3, 3, 0 } } },
        { "backwards wraps at the start", "ab ab ab", 8, "ab", false, false,
            { { Act::Previous, 6, 2, 0 }, { Act::Previous, 3, 2, 0 }, { Act::Previous, 0, 2, 0 },
                { Act::Previous, 6, 2, 0 } } },
        { "backwards, then forwards again", "abab", 0, "ab", false, false,
            { { Act::Find, 0, 2, 0 }, { Act::Previous, 2, 2, 0 }, { Act::Find, 0, 2, 0 } } },
        { "backwards whole word and case", "AB abc ab xab", 13, "AB", true, true,
            { { Act::Previous, 0, 2, 0 }, { Act::Previous, 0, 2, 0 } } },
        { "backwards finds nothing", "abc", 3, "x", false, false, { { Act::Previous, 3, 0, 1 } } },
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Step::beeps counts from the start of its own case, so the prompter's tally must be
        // cleared here.
        prompts.reset();
        host.focusCalls = 0;
        dlgFind* dlg = open(c.text, c.caret);
        ASSERT_TRUE(dlg);
        dlg->chkWholeWord()->setChecked(c.wholeWord);
        dlg->chkMatchCase()->setChecked(c.matchCase);
        QTest::keyClicks(dlg->txtFind(), c.search);
        int origins = 0;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            switch (s.act) {
            case Act::Find:
                QTest::mouseClick(dlg->btnFindNext(), Qt::LeftButton);
                break;
            case Act::Origin:
                QTest::mouseClick(dlg->btnOrigin(), Qt::LeftButton);
                ++origins;
                break;
            case Act::Previous:
                dlg->findPrevious();
                break;
            case Act::Retype:
                dlg->txtFind()->clear();
                QTest::keyClicks(dlg->txtFind(), c.search);
                break;
            }
            EXPECT_EQ(host.start, s.start) << "step " << i;
            EXPECT_EQ(host.length, s.length) << "step " << i;
            EXPECT_EQ(prompts.beeps(), s.beeps) << "step " << i;
        }
        // Origin alone hands the focus to the editor; searching leaves it with the dialog.
        EXPECT_EQ(host.focusCalls, origins);
        EXPECT_TRUE(dlg->isVisible());
        // An open dialog would be kept by the next mnuFind, with its old text and check boxes, so
        // each case removes its own.
        delete dlg;
    }
}

TEST_F(FindTest, OpensEmptyWithCloseAsDefaultAndEnterCloses)
{
    QWidget main;
    main.move(100, 80);
    main.show();
    host.window = &main;
    QPointer<dlgFind> dlg = open(QStringLiteral("some text"), 2);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->parentWidget(), &main);
    // The offset from the main window's frame is given in twips: at 15 twips per pixel, 400 and
    // 1600 round to 27 and 107 pixels.
    EXPECT_EQ(dlg->pos(),
        main.frameGeometry().topLeft()
            + QPoint(
                qRound(400 / RichSurface::twipsPerPixelX()), qRound(1600 / RichSurface::twipsPerPixelY())));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Zarn Edit -- Find"));
    EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());
    EXPECT_TRUE(dlg->txtFind()->text().isEmpty());
    EXPECT_FALSE(dlg->chkWholeWord()->isChecked());
    EXPECT_FALSE(dlg->chkMatchCase()->isChecked());
    // The window's own focusWidget() names the child that would get the keyboard, so this holds
    // even if the dialog is not active.
    EXPECT_EQ(dlg->focusWidget(), dlg->txtFind());
    EXPECT_TRUE(dlg->btnCancelButton()->isDefault());
    EXPECT_FALSE(dlg->btnFindNext()->isDefault());
    EXPECT_EQ(host.findNextCalls, QList<bool> { true });

    const QList<QWidget*> order { dlg->txtFind(), dlg->btnCancelButton(), dlg->chkWholeWord(),
        dlg->chkMatchCase(), dlg->btnFindNext(), dlg->btnOrigin() };
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        EXPECT_EQ(order[i]->nextInFocusChain(), order[i + 1]) << i;
    for (QWidget* w : order)
        EXPECT_EQ(dlg->findChild<QWidget*>(w->objectName()), w);

    // Return in the line edit presses the default button, which is Close while there is nothing to
    // search for.
    QTest::keyClick(dlg->txtFind(), Qt::Key_Return);
    flushDeletes();
    EXPECT_TRUE(dlg.isNull());
    EXPECT_EQ(host.findNextCalls, (QList<bool> { true, false }));
    EXPECT_EQ(host.start, 2);
}

// With a selection, the box is filled up to the line break and Find Next becomes the default, so
// Return searches. The search starts at the selection's start, not after it, and so finds the same
// "needle" at 4.
TEST_F(FindTest, OpensWithTheFirstLineOfTheSelection)
{
    dlgFind* dlg = open(QStringLiteral("hay needle\nhay"), 4, 11);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->txtFind()->text(), QStringLiteral("needle"));
    EXPECT_TRUE(dlg->btnFindNext()->isDefault());
    EXPECT_FALSE(dlg->btnCancelButton()->isDefault());
    QTest::keyClick(dlg->txtFind(), Qt::Key_Return);
    EXPECT_EQ(host.start, 4);
    EXPECT_EQ(host.length, 6);
    EXPECT_EQ(host.showCalls, 1);
}

// The first click only fills the box with the hint and focuses it: nothing is selected and nothing
// beeps. The second click treats the hint as ordinary search text and finds it at 4, behind "so:
// ".
TEST_F(FindTest, EmptySearchGivesAHintThatIsThenSearched)
{
    const QString text = QStringLiteral("so: ") + kHint;
    dlgFind* dlg = open(text, 0);
    ASSERT_TRUE(dlg);
    QTest::mouseClick(dlg->btnFindNext(), Qt::LeftButton);
    EXPECT_EQ(dlg->txtFind()->text(), kHint);
    EXPECT_EQ(dlg->focusWidget(), dlg->txtFind());
    EXPECT_TRUE(dlg->btnFindNext()->isDefault());
    EXPECT_EQ(host.length, 0);
    EXPECT_EQ(prompts.beeps(), 0);
    QTest::mouseClick(dlg->btnFindNext(), Qt::LeftButton);
    EXPECT_EQ(host.start, 4);
    EXPECT_EQ(host.length, int(kHint.size()));
}

TEST_F(FindTest, MenuCommandsKeepAnOpenDialogAndResetANewOne)
{
    registry.run(QStringLiteral("mnuFindNext")); // none open: nothing
    QPointer<dlgFind> dlg = open(QStringLiteral("abab"), 0);
    ASSERT_TRUE(dlg);
    dlg->chkMatchCase()->setChecked(true);
    QTest::keyClicks(dlg->txtFind(), QStringLiteral("ab"));
    registry.run(QStringLiteral("mnuFindNext"));
    EXPECT_EQ(host.start, 0);
    EXPECT_EQ(host.length, 2);

    // Running mnuFind again keeps the dialog, its options and its position, so the following
    // mnuFindNext goes on to 2.
    registry.run(QStringLiteral("mnuFind"));
    EXPECT_EQ(dialog(), dlg);
    EXPECT_TRUE(dlg->chkMatchCase()->isChecked());
    registry.run(QStringLiteral("mnuFindNext"));
    EXPECT_EQ(host.start, 2);

    QTest::keyClick(dlg->txtFind(), Qt::Key_Escape);
    flushDeletes();
    ASSERT_TRUE(dlg.isNull());
    // With the dialog gone the command does nothing, and the selection stays on the match at 2.
    registry.run(QStringLiteral("mnuFindNext"));
    EXPECT_EQ(host.start, 2);

    registry.run(QStringLiteral("mnuFind"));
    dlg = dialog();
    ASSERT_TRUE(dlg);
    EXPECT_FALSE(dlg->chkMatchCase()->isChecked());
    EXPECT_EQ(dlg->txtFind()->text(), QStringLiteral("ab")); // from the selection
    dlg->close();
    flushDeletes();
    EXPECT_TRUE(dlg.isNull());
    // One true per dialog opened and one false per dialog closed. The mnuFind over the open dialog
    // adds no entry.
    EXPECT_EQ(host.findNextCalls, (QList<bool> { true, false, true, false }));
}

TEST_F(FindTest, EmptyDocumentGivesAMessageAndNoDialog)
{
    EXPECT_FALSE(open(QString(), 0));
    ASSERT_EQ(prompts.messages().size(), 1);
    const auto m = prompts.messages().first();
    EXPECT_EQ(
        m.prompt, QStringLiteral("Hard to find anything at the moment. Perhaps find a file to load first!"));
    EXPECT_EQ(m.title, QStringLiteral("eep!"));
    EXPECT_EQ(m.style, MsgStyle::Ok);
    // The refusal comes before Find Next is enabled.
    EXPECT_TRUE(host.findNextCalls.isEmpty());
}

} // namespace
