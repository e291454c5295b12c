// The bracer commands on a document and a fake host, without any window:
// the selection they leave, the viewer and message boxes they show, and the
// lock around the selected-text check.
#include "bracers/bracercommands.h"
#include "bracers/bracertexts.h"
#include "fakehost.h"
#include "platform/richsurface.h"
#include "scriptedprompter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace zarn;
using zarntest::FakeHost;
using zarntest::FakeRegistry;

namespace {

// Records what the host showed while each message box was up, and can act
// (type a key, say) before answering.
class WatchingPrompter : public ScriptedPrompter {
public:
    // These are copies taken when a box opens, because the command goes on to move the selection
    // and release the lock before the test can look.
    struct Seen {
        int start;
        int length;
        bool locked;
    };
    explicit WatchingPrompter(const FakeHost& host)
        : m_host(host)
    {
    }
    // The order matters: the host's state is stored first, then the hook runs, then the base class
    // supplies the scripted answer. A hook that moved the selection would not alter the entry for
    // its own box.
    MsgAnswer message(const QString& prompt, MsgStyle style, const QString& title) override
    {
        seen.push_back({ m_host.start, m_host.length, m_host.locked });
        if (whileAsking)
            whileAsking();
        return ScriptedPrompter::message(prompt, style, title);
    }

    // Holds one entry for each box in the order they open, so seen[i] belongs to messages()[i]
    // while both are cleared together. The inherited reset() does not clear it, so a test that
    // loops and reads it must do that itself.
    std::vector<Seen> seen;
    std::function<void()> whileAsking;

private:
    const FakeHost& m_host;
};

class BracerCommandTest : public ::testing::Test {
protected:
    void SetUp() override { installBracerCommands(registry, host); }

    // The prompter keeps a reference to the host and so must be declared after it. Nothing hands
    // the prompter to the host or the commands; its presence in the fixture is enough for their
    // boxes to reach it.
    FakeHost host;
    FakeRegistry registry;
    WatchingPrompter prompter { host };
};

// ---- matching and stepping ------------------------------------------------

TEST_F(BracerCommandTest, MatchingBracerIsSelectedOrReported)
{
    struct Case {
        const char* text;
        int caret;
        int start; // the selection after
        bool reported;
    };
    // The reported rows expect the caret's own bracer. In the last one the "{" at 3 meets a second
    // "{" and then a single "}", so one level stays open and the selection remains at 3.
    const Case cases[] = {
        { "{a{b}c}", 0, 6, false }, { "{a{b}c}", 2, 4, false },
        { "{a{b}c}", 6, 0, false }, // back from the closing one
        { "(a{)}", 0, 3, false }, // only the pair being matched counts
        { "{\r\na}", 0, 4, false }, // a break counts two
        { "x\r\n{a\r\n}", 3, 7, false }, { "{{}", 0, 0, true },
        { "a\r\n{{}", 3, 3, true }, // reported in offsets
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.caret);
        prompter.reset();
        host.doc.setText(QString::fromLatin1(c.text));
        host.select(c.caret, 0);
        ASSERT_TRUE(registry.run(QStringLiteral("mnuMatchBracers")));
        EXPECT_EQ(host.start, c.start);
        // One character is selected in each row: the partner if there is one, otherwise the bracer
        // that was being matched.
        EXPECT_EQ(host.length, 1);
        const auto msgs = prompter.messages();
        ASSERT_EQ(msgs.size(), c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_EQ(msgs[0].prompt, QStringLiteral("Unable to find a matching bracer!"));
            EXPECT_EQ(msgs[0].title, QStringLiteral("Zarn_Edit"));
            EXPECT_EQ(msgs[0].style, MsgStyle::Ok);
        }
        EXPECT_FALSE(host.viewer);
    }
}

TEST_F(BracerCommandTest, CaretBeforeNoBracerShowsTheHelpWithItsHappyCursor)
{
    host.doc.setText(QStringLiteral("abc"));
    // With "b" selected, a command that collapsed the selection would show up; an empty selection
    // could not reveal that.
    host.select(1, 1);
    mnuMatchBracers_Click(host);
    EXPECT_EQ(host.start, 1) << "the selection is not touched";
    EXPECT_EQ(host.length, 1);
    EXPECT_TRUE(prompter.messages().isEmpty());
    ASSERT_TRUE(host.viewer);
    EXPECT_EQ(host.viewer->caption, QStringLiteral("Zarn Edit - Elementary Cursor Positioning 101"));
    EXPECT_EQ(host.viewer->fontName, QStringLiteral("Courier New"));
    EXPECT_EQ(host.viewer->pointSize, 9);
    EXPECT_FALSE(host.viewer->bold);
    // The caret counts one per line break, as the viewer does.
    const QString shown = QString(host.viewer->text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    EXPECT_EQ(shown.mid(host.viewer->caret, 6), QStringLiteral("{yuck}"));
}

// The menu items (the editor's keys run the same commands), over a text
// with a break.
TEST_F(BracerCommandTest, StepAndMatchFromItems)
{
    struct Case {
        const char* name;
        int caret;
        const char* item;
        int start; // the selection after
        int length;
    };
    // The break fills offsets 1 and 2, so "{" is at 3 and "}" at 5. A step in either direction
    // passes over the bracer at the caret, and one that finds nothing leaves the empty selection
    // where it was, hence length 0 in two rows.
    const Case cases[] = {
        { "forward", 0, "mnuFindBracer1", 3, 1 },
        { "forward skips the bracer after the caret", 3, "mnuFindBracer1", 5, 1 },
        { "forward finds nothing", 5, "mnuFindBracer1", 5, 0 },
        { "reverse", 5, "mnuFindBracer0", 3, 1 },
        { "reverse finds nothing", 3, "mnuFindBracer0", 3, 0 },
        { "match", 3, "mnuMatchBracers", 5, 1 },
    };
    host.doc.setText(QStringLiteral("a\r\n{b}c"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.select(c.caret, 0);
        ASSERT_TRUE(registry.run(QString::fromLatin1(c.item)));
        EXPECT_EQ(host.start, c.start);
        EXPECT_EQ(host.length, c.length);
    }
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(host.doc.text(), QStringLiteral("a\r\n{b}c"));
}

// ---- the selected-text check ------------------------------------------------

TEST_F(BracerCommandTest, SelectionCheckReportsWhileLockedThenSummarises)
{
    // The outcome must be the same with progress shown or not. SetUp runs once per test, so the
    // second pass has to clear what the first left in the host and the prompter.
    for (bool progress : { false, true }) {
        SCOPED_TRACE(progress);
        host.activeProgress = progress;
        host.lockCalls.clear();
        prompter.reset();
        prompter.seen.clear();
        // The selection covers offsets 10 to 16. The "{" at 10 has no partner, 11 and 12 pair up,
        // the break fills 13 and 14, and the "(" at 15 is alone. That gives two reports, then
        // three curly and one round in the summary.
        host.doc.setText(QStringLiteral("0123456789{{}\r\n(x"));
        host.select(10, 7);
        prompter.answer(MsgAnswer::Ok);
        prompter.answer(MsgAnswer::Ok);
        ASSERT_TRUE(registry.run(QStringLiteral("mnuSelTxtBracerCheck")));
        const auto msgs = prompter.messages();
        ASSERT_EQ(msgs.size(), 3);
        for (int i : { 0, 1 }) {
            EXPECT_EQ(msgs[i].title, QStringLiteral("Mis-Matched Bracer!"));
            EXPECT_EQ(msgs[i].prompt, bracers::mismatchText());
            EXPECT_EQ(msgs[i].style, MsgStyle::OkCancelCritical);
        }
        EXPECT_EQ(msgs[2].title, QStringLiteral("Mismatched Bracer Checker"));
        EXPECT_EQ(msgs[2].prompt, bracers::summaryText(3, 1));
        // Each report shows its bracer selected, the editor locked; the
        // summary goes back to the start of the selection.
        ASSERT_EQ(prompter.seen.size(), 3u);
        EXPECT_EQ(prompter.seen[0].start, 10);
        EXPECT_EQ(prompter.seen[1].start, 15) << "after the break, in offsets";
        for (int i : { 0, 1 }) {
            EXPECT_EQ(prompter.seen[size_t(i)].length, 1);
            EXPECT_TRUE(prompter.seen[size_t(i)].locked);
        }
        EXPECT_EQ(prompter.seen[2].start, 10);
        EXPECT_EQ(prompter.seen[2].length, 0);
        EXPECT_EQ(host.start, 10);
        EXPECT_EQ(host.length, 0);
        // The whole check takes one lock and one unlock, not a pair for each report.
        EXPECT_EQ(host.lockCalls, (QList<bool> { true, false }));
    }
}

TEST_F(BracerCommandTest, CancelAtAReportEndsTheCheckUnlockedWithTheBracerSelected)
{
    for (bool progress : { false, true }) {
        SCOPED_TRACE(progress);
        host.activeProgress = progress;
        host.lockCalls.clear();
        prompter.reset();
        // The check sees "b(c}d", which starts at offset 1. Its first lone bracer has index 1
        // there, so offset 2 in the document. The "}" at 4 is alone too, but Cancel comes before
        // its report.
        host.doc.setText(QStringLiteral("ab(c}d"));
        host.select(1, 5);
        prompter.answer(MsgAnswer::Cancel);
        mnuSelTxtBracerCheck_Click(host);
        ASSERT_EQ(prompter.messages().size(), 1) << "no summary";
        EXPECT_EQ(host.start, 2);
        EXPECT_EQ(host.length, 1);
        EXPECT_EQ(host.lockCalls, (QList<bool> { true, false }));
    }
}

TEST_F(BracerCommandTest, EscapeEndsAShownCheckLikeCancel)
{
    host.activeProgress = true;
    // No "(" here has a partner, so the first one's search has 2000 characters to cross before a
    // report is due. The key must be noticed within that stretch, or a box would appear.
    host.doc.setText(QString(2000, QLatin1Char('(')) + QStringLiteral("x"));
    host.select(0, host.doc.length());
    QWidget anywhere;
    // The key is posted and not sent, so it waits in the queue until the running check processes
    // events. The queue takes ownership of the event.
    QCoreApplication::postEvent(&anywhere, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    mnuSelTxtBracerCheck_Click(host);
    EXPECT_TRUE(prompter.messages().isEmpty()) << "no report and no summary";
    EXPECT_EQ(host.lockCalls, (QList<bool> { true, false }));
}

class KeyCatcher : public QWidget {
public:
    bool arrived = false;

protected:
    void keyPressEvent(QKeyEvent*) override { arrived = true; }
};

// A report box shown during a shown check must still get the user's keys,
// while other keys are held back.
TEST_F(BracerCommandTest, ReportBoxesOfAShownCheckStillGetInput)
{
    KeyCatcher box;
    // The hook refers to a local widget while the prompter lives on in the fixture, so no box may
    // be raised after the test body ends.
    prompter.whileAsking = [&box] {
        QTest::keyClick(&box, Qt::Key_Z);
        QCoreApplication::processEvents();
    };
    host.activeProgress = true;
    host.doc.setText(QStringLiteral("a(b"));
    host.select(0, 3);
    prompter.answer(MsgAnswer::Cancel);
    mnuSelTxtBracerCheck_Click(host);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(box.arrived);
}

TEST_F(BracerCommandTest, CheckWithoutSelectionAsksForOne)
{
    // The lone "{" would give a mismatch report if the check fell back to the whole text when
    // nothing is selected.
    host.doc.setText(QStringLiteral("{"));
    host.select(0, 0);
    mnuSelTxtBracerCheck_Click(host);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].prompt, QStringLiteral("Select some text first!"));
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("Bracer Checker"));
    EXPECT_TRUE(host.lockCalls.isEmpty()) << "never locked";
}

// The item's tick has flipped when its command runs: the box confirms the
// new state.
TEST_F(BracerCommandTest, ProgressToggleConfirmsEachNewState)
{
    for (bool now : { false, true }) {
        SCOPED_TRACE(now);
        prompter.reset();
        host.activeProgress = now;
        ASSERT_TRUE(registry.run(QStringLiteral("mnuSelTxtBracerCheckFlag")));
        const auto msgs = prompter.messages();
        ASSERT_EQ(msgs.size(), 1);
        EXPECT_EQ(msgs[0].prompt, bracers::progressToggleText(now));
        EXPECT_EQ(msgs[0].title, QStringLiteral("Bracer Check Visuals"));
        EXPECT_EQ(msgs[0].style, MsgStyle::OkInformation);
    }
}

} // namespace
