// The window side of colouring, bracer matching and compiling: what lands on
// the surface, in message boxes and on disk.
#include "app/frmmain.h"
#include "app/frmpopup.h"
#include "bracers/bracercommands.h"
#include "bracers/bracertexts.h"
#include "colorizer/colorizecommands.h"
#include "colorizer/colorscan.h"
#include "compiler/compilejob.h"
#include "document/filestore.h"
#include "platform/rtfmain.h"
#include "platform/statusbar.h"
#include "scriptedprompter.h"
#include "tempdir.h"

#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace zarn;
using zarntest::TempDir;

namespace {

// Runs commands on a shown main window, by menu action, by key or by calling the command function
// with the window, and compares what they leave with the expected state. Colour tests read the
// surface back one character at a time and hold it against colorizer::paint, the scan's own
// painting. Bracer and compile tests give the prompter its answer before the command runs, since
// the command does not return until its boxes are answered, and read the recorded messages
// afterwards. SetUp gives each test a new directory, window and colour table, so no test depends
// on another.
class CommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The help file is put in place before the window is built on this directory. The colours
        // and the command character are members of the window, so they can only be set after it
        // exists.
        QDir(dir.path()).mkpath(QStringLiteral("Help"));
        dir.write(QStringLiteral("Help/00CPhelp.txt"), "x\r\n");
        w = std::make_unique<frmMain>(StartupOptions { dir.path(), {} });
        w->show();
        // Distinct colours per slot, so the surface shows which slot painted.
        for (int k = 0; k < 8; ++k)
            w->SetColorArray(k, colorValue(10 + k, 20 + k, 30 + k));
        w->sCommandCharacter = QStringLiteral("/");
    }
    // The write fault is set through a free function and not on the window, so it would outlive
    // the test that set it. Clearing it here also covers a test that an ASSERT ended early.
    void TearDown() override { filestore::setWriteFaultForTesting({}); }

    rtfMain& rtf() { return *w->rtf(); }

    // The slot of every character on the surface, from its colour.
    std::vector<int> surfaceSlots()
    {
        std::vector<int> out;
        for (int i = 0; i < rtf().textLength(); ++i) {
            // Reading a colour moves the selection. A test that cares about the caret or the
            // selection must check them before it calls surfaceSlots().
            rtf().select(i, 1);
            const auto c = rtf().selColor();
            int slot = -1;
            // A character without a colour, or with one outside the table, keeps slot -1. The loop
            // does not stop at a match, which is harmless only while the eight colours differ, as
            // SetUp makes them.
            for (int k = 0; k < 8; ++k)
                if (c && *c == w->nColorArray[size_t(k)])
                    slot = k;
            out.push_back(slot);
        }
        return out;
    }

    // Members are destroyed in reverse order, so the window goes first, while the prompter and the
    // directory it was built on still exist.
    TempDir dir;
    ScriptedPrompter prompter;
    std::unique_ptr<frmMain> w;
};

// ---- colouring ------------------------------------------------------------

TEST_F(CommandTest, ColorizeAllPaintsTokensAndLeavesTheCaretAtTheStart)
{
    rtf().setText(QStringLiteral("/action {Joe says, '%0'} {do this;/var {yuck} {do that};do stuff} {}"));
    // A selection away from the start, so that the caret check below cannot pass just because
    // nothing moved.
    rtf().select(10, 4);
    w->sDocumentChanged = false;
    w->action(QStringLiteral("mnuColorize"))->trigger();
    EXPECT_EQ(rtf().selStart(), 0);
    EXPECT_EQ(rtf().selLength(), 0);
    EXPECT_TRUE(rtf().surfaceVisible());
    EXPECT_TRUE(w->statusBarPanels()->panelText(1).isEmpty());
    EXPECT_TRUE(w->sDocumentChanged);
    const auto painted = surfaceSlots();
    // paint() counts its start from 1, while the surface and the vector it returns count from 0.
    // Start 1 with the full length therefore covers the whole text.
    const auto expected = colorizer::paint(rtf().text(), 1, rtf().textLength(), u"/", {});
    for (size_t i = 0; i < painted.size(); ++i)
        ASSERT_EQ(painted[i], int(expected[i])) << "offset " << i;
    // These fixed slots guard against the scan and the surface being wrong in the same way, which
    // the comparison above would not notice. In the text "/action" fills offsets 0 to 6, the first
    // "{" is at 8 and "%0" starts at 20.
    EXPECT_EQ(painted[0], 1); // "/action"
    EXPECT_EQ(painted[8], 4); // "{"
    EXPECT_EQ(painted[20], 7); // "%0"
}

TEST_F(CommandTest, ColorizeSelectionMayPaintTheCharacterAfterIt)
{
    rtf().setText(QStringLiteral("x @Len(y) z"));
    w->action(QStringLiteral("mnuColorize"))->trigger();
    rtf().setText(QStringLiteral("x @Len(y) z")); // back to one colour: the typing colour
    // The selection covers offsets 2 to 4. The "n" at offset 5 lies outside it and is still
    // expected in slot 2, because the run is painted one character further than the range.
    rtf().select(2, 3); // "@Le"
    w->action(QStringLiteral("mnuColorizeSelection"))->trigger();
    EXPECT_EQ(rtf().selStart(), 2);
    EXPECT_EQ(rtf().selLength(), 0);
    const auto painted = surfaceSlots();
    EXPECT_EQ(painted[2], 2);
    EXPECT_EQ(painted[4], 2);
    EXPECT_EQ(painted[5], 2) << "the procedure run ends one past the range";
}

TEST_F(CommandTest, LongRunShowsItsProgressThenClearsIt)
{
    rtf().setText(QStringLiteral("{x").repeated(30000)); // one run per bracer
    // Connected before the command is triggered, because the progress texts come and go while
    // trigger() is still running.
    QStringList shown;
    QObject::connect(
        w->statusBarPanels(), &StatusBar::PanelTextChanged, [&shown](int index, const QString& text) {
            if (index == 1)
                shown << text;
        });
    w->action(QStringLiteral("mnuColorize"))->trigger();
    // At least two progress texts and the empty one that clears the panel, so there is a rise to
    // check.
    ASSERT_GE(shown.size(), 3);
    EXPECT_TRUE(shown.last().isEmpty());
    // Starting below zero lets the first text be 0%.
    int last = -1;
    // The last entry is the clearing text, already checked, so the loop stops one before it.
    for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
        ASSERT_TRUE(shown[i].startsWith(QStringLiteral("Colorizing... "))) << shown[i].toStdString();
        ASSERT_TRUE(shown[i].endsWith(QLatin1Char('%')));
        // "Colorizing... " is 14 characters long. From "Colorizing... 37%" mid(14) leaves "37%"
        // and chopped(1) leaves "37".
        const int percent = shown[i].mid(14).chopped(1).toInt();
        // Strictly greater: the same percentage must not be shown twice.
        EXPECT_GT(percent, last);
        last = percent;
    }
    EXPECT_LE(last, 100);
}

TEST_F(CommandTest, ColorizeWithNothingToDoChangesNothing)
{
    rtf().setText(QStringLiteral("abc"));
    rtf().select(1, 1);
    w->sDocumentChanged = false;
    w->action(QStringLiteral("mnuColorizeSelection"))->trigger(); // one character: nLength 0
    EXPECT_FALSE(w->sDocumentChanged);
    // A real run would have moved the caret and dropped the selection, so finding both as they
    // were shows that the command stopped early.
    EXPECT_EQ(rtf().selStart(), 1);
    EXPECT_EQ(rtf().selLength(), 1);
    rtf().setText(QString());
    w->action(QStringLiteral("mnuColorize"))->trigger();
    EXPECT_FALSE(w->sDocumentChanged);
}

// The batch path on the surface leaves what the scan's own painting leaves,
// for every command character that makes runs overlap.
TEST_F(CommandTest, SurfaceColoursAgreeWithThePaintedSlots)
{
    // Single characters and short pieces that start, end or interrupt runs. The command characters
    // tried below are all in this list, so they also turn up in the middle of other runs.
    const char* const tokens[] = { "/", "#", "(", ")", " ", "5", "\\", "@", "$", "{", "}", ";", "%", "~", "&",
        "*", "=", "x", "ab", "\r\n" };
    // A fixed seed gives the same texts and ranges on each run, so a failure can be repeated from
    // the round number it prints.
    QRandomGenerator rng(5);
    for (const char* cmd : { "/", "(", " ", "5", "\\" }) {
        w->sCommandCharacter = QString::fromLatin1(cmd);
        for (int round = 0; round < 8; ++round) {
            QString text;
            for (int i = 0; i < 40; ++i)
                text += QString::fromLatin1(tokens[rng.bounded(int(std::size(tokens)))]);
            rtf().setText(text);
            const int len = rtf().textLength();
            // The start counts from 1 and falls in 1 to len. Forty tokens never make an empty
            // text, so bounded() always has a positive limit.
            const int start = 1 + int(rng.bounded(len));
            // The length runs from 0, which paints nothing, up to the end of the text. With len 40
            // and start 38 it is 0 to 3, and 3 reaches exactly the last character.
            const int length = int(rng.bounded(len - start + 2));
            // Before: everything in slot 5, so untouched characters show.
            rtf().applyColorRuns({ { 0, len, w->nColorArray[5] } });
            // Called directly and not through the menu, so that any start and length can be tried
            // without making a selection.
            ColorizeIt(*w, start, length);
            // The model's counterpart of the slot 5 painting above. The comparison counts on
            // Background having the value 5: characters the scan leaves alone must come out equal
            // on both sides.
            std::vector<colorizer::Slot> base(size_t(len), colorizer::Slot::Background);
            const auto expected = colorizer::paint(rtf().text(), start, length, w->sCommandCharacter, base);
            const auto painted = surfaceSlots();
            const QString t = rtf().text();
            for (int i = 0; i < len; ++i) {
                if (t[i] == QLatin1Char('\n') || t[i] == QLatin1Char('\r'))
                    continue; // a break is one character on the surface and shows no colour
                ASSERT_EQ(painted[size_t(i)], int(expected[size_t(i)]))
                    << "cmd '" << cmd << "' round " << round << " offset " << i << " in "
                    << QString(text).replace(QLatin1String("\r\n"), QLatin1String("|")).toStdString()
                    << " range " << start << "+" << length;
            }
        }
    }
}

// ---- bracers --------------------------------------------------------------

TEST_F(CommandTest, MatchingBracerIsSelectedOrReported)
{
    // The bracers stand at offsets 0, 2, 4 and 6. The one at 0 must skip the inner pair 2 and 4
    // and find 6.
    rtf().setText(QStringLiteral("{a{b}c}"));
    rtf().setSelStart(0);
    MatchBracer(*w);
    EXPECT_EQ(rtf().selStart(), 6);
    EXPECT_EQ(rtf().selLength(), 1);
    // The first bracer opens level one and the second level two, and the single closing one only
    // brings it back to level one. The bracer at 0 therefore stays unmatched and is selected
    // itself.
    rtf().setText(QStringLiteral("{{}"));
    rtf().setSelStart(0);
    MatchBracer(*w);
    // Exactly one message also shows that the successful match before it reported nothing.
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].prompt, QStringLiteral("Unable to find a matching bracer!"));
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("Zarn_Edit"));
    EXPECT_EQ(rtf().selStart(), 0);
    EXPECT_EQ(rtf().selLength(), 1);
}

TEST_F(CommandTest, CaretBeforeNoBracerShowsTheHelpWithItsHappyCursor)
{
    rtf().setText(QStringLiteral("abc"));
    // The selected "b" is not a bracer, so there is nothing to match and the help appears instead.
    rtf().select(1, 1);
    MatchBracer(*w);
    EXPECT_EQ(rtf().selStart(), 1) << "the selection is not touched";
    EXPECT_EQ(rtf().selLength(), 1);
    frmPopUp& pop = w->popUp();
    EXPECT_EQ(pop.windowTitle(), QStringLiteral("Zarn Edit - Elementary Cursor Positioning 101"));
    const QPlainTextEdit* txt = pop.txtMain();
    const QString shown = txt->toPlainText();
    // The popup's caret is checked by reading the six characters that follow it, so the test does
    // not depend on how long the text before them is.
    EXPECT_EQ(shown.mid(txt->textCursor().position(), 6), QStringLiteral("{yuck}"));
    EXPECT_FALSE(txt->font().bold());
    EXPECT_EQ(txt->font().pointSize(), 9);
}

TEST_F(CommandTest, BracerKeysInTheEditorStepAndMatch)
{
    rtf().setText(QStringLiteral("a{b}c"));
    rtf().setSelStart(0);
    // The keys must reach the editor itself, as they would when a user types there.
    rtf().setFocus();
    // The bracers are at 1 and 3. Forward from 0 stops at 1, matching jumps to 3, and the reverse
    // step returns to 1.
    QTest::keyClick(&rtf(), Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_EQ(rtf().selStart(), 1);
    QTest::keyClick(&rtf(), Qt::Key_Backslash, Qt::ControlModifier);
    EXPECT_EQ(rtf().selStart(), 3);
    QTest::keyClick(&rtf(), Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(rtf().selStart(), 1);
    EXPECT_EQ(rtf().text(), QStringLiteral("a{b}c")) << "the keys type nothing";
}

TEST_F(CommandTest, SelectionCheckReportsThenSummarises)
{
    w->setChecked(QStringLiteral("mnuSelTxtBracerCheckFlag"), false);
    // The ten digits push the bracers away from offset 0, so a position counted from the start of
    // the selection could not pass for one counted from the start of the text.
    rtf().setText(QStringLiteral("0123456789{{}"));
    rtf().select(10, 3);
    // Ok at the report lets the check go on to its summary, which makes two messages. Cancel would
    // leave only the first, as the next test shows.
    prompter.answer(MsgAnswer::Ok);
    CheckSelectedBracers(*w);
    const auto msgs = prompter.messages();
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_EQ(msgs[0].title, QStringLiteral("Mis-Matched Bracer!"));
    EXPECT_EQ(msgs[0].style, MsgStyle::OkCancelCritical);
    EXPECT_EQ(msgs[1].title, QStringLiteral("Mismatched Bracer Checker"));
    EXPECT_EQ(msgs[1].prompt, bracers::summaryText(3, 0));
    // A finished check leaves the caret at the start of the former selection with nothing
    // selected, and the editor open for typing again.
    EXPECT_EQ(rtf().selStart(), 10);
    EXPECT_EQ(rtf().selLength(), 0);
    EXPECT_FALSE(rtf().locked());
}

TEST_F(CommandTest, CancelAtAReportEndsTheCheckUnlockedWithTheBracerSelected)
{
    // Both ways of running the check, with and without visible progress, must end alike. The value
    // is streamed into the failure messages to tell the rounds apart.
    for (bool progress : { false, true }) {
        w->setChecked(QStringLiteral("mnuSelTxtBracerCheckFlag"), progress);
        // Drops the messages of the first round, otherwise the second would count two.
        prompter.reset();
        rtf().setText(QStringLiteral("ab(c}d"));
        // The selection covers offsets 1 to 5, and its first mismatched bracer is "(" at offset 2
        // of the text, which is 1 within the selection. The expected caret is the text offset.
        rtf().select(1, 5);
        prompter.answer(MsgAnswer::Cancel);
        CheckSelectedBracers(*w);
        ASSERT_EQ(prompter.messages().size(), 1) << progress;
        EXPECT_EQ(rtf().selStart(), 2) << progress;
        EXPECT_EQ(rtf().selLength(), 1) << progress;
        EXPECT_FALSE(rtf().locked()) << progress;
    }
}

TEST_F(CommandTest, EscapeEndsAShownCheckLikeCancel)
{
    w->setChecked(QStringLiteral("mnuSelTxtBracerCheckFlag"), true);
    // Two thousand bracers that are never closed: if the check ran to its end, it would have
    // something to report.
    rtf().setText(QString(2000, QLatin1Char('(')) + QStringLiteral("x"));
    rtf().select(0, rtf().textLength());
    // CheckSelectedBracers() does not return until it is done, so the key is queued beforehand and
    // is only seen if the check handles events while it works. The event is made with new because
    // postEvent() takes ownership of it.
    QCoreApplication::postEvent(&rtf(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    CheckSelectedBracers(*w);
    EXPECT_TRUE(prompter.messages().isEmpty()) << "no report and no summary";
    EXPECT_FALSE(rtf().locked());
}

// A report box shown during a shown check must still get the user's keys.
class TypingPrompter : public ScriptedPrompter {
public:
    // Must be set before the first message, since message() sends a key to it without testing for
    // null.
    QWidget* target = nullptr;
    bool keyArrived = false;
    MsgAnswer message(const QString& prompt, MsgStyle style, const QString& title) override
    {
        // The key is sent while the check is waiting for its answer, which is the moment when
        // input could be blocked. Recording and answering are left to the base class afterwards.
        QTest::keyClick(target, Qt::Key_Z);
        QCoreApplication::processEvents();
        return ScriptedPrompter::message(prompt, style, title);
    }
};

// Takes the place of the report box as a window that should receive keys. It reports through a
// pointer, so the flag can live in the prompter that sends the key.
class KeyCatcher : public QWidget {
public:
    bool* arrived = nullptr;

protected:
    void keyPressEvent(QKeyEvent*) override { *arrived = true; }
};

TEST_F(CommandTest, ReportBoxesOfAShownCheckStillGetInput)
{
    // Nothing hands a prompter to the window: building one is enough. This later one receives the
    // report instead of the fixture's, as the message count below confirms.
    TypingPrompter typing;
    KeyCatcher box;
    box.arrived = &typing.keyArrived;
    typing.target = &box;
    w->setChecked(QStringLiteral("mnuSelTxtBracerCheckFlag"), true);
    rtf().setText(QStringLiteral("a(b"));
    rtf().select(0, 3);
    // Cancel ends the check at its first report, so the key is sent only once and no summary
    // follows.
    typing.answer(MsgAnswer::Cancel);
    CheckSelectedBracers(*w);
    ASSERT_EQ(typing.messages().size(), 1);
    EXPECT_TRUE(typing.keyArrived);
}

TEST_F(CommandTest, CheckWithoutSelectionAsksForOne)
{
    rtf().setText(QStringLiteral("{"));
    // The caret stands right before a bracer, which would be enough for MatchBracer(). The check
    // needs a real selection and asks for one.
    rtf().setSelStart(0);
    CheckSelectedBracers(*w);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].prompt, QStringLiteral("Select some text first!"));
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("Bracer Checker"));
    EXPECT_FALSE(rtf().locked());
}

TEST_F(CommandTest, ProgressToggleConfirmsEachNewState)
{
    QAction* flag = w->action(QStringLiteral("mnuSelTxtBracerCheckFlag"));
    ASSERT_TRUE(flag->isChecked());
    // The box must name the state just reached: the first trigger switches the flag off and
    // reports false, the second reports true.
    flag->trigger();
    flag->trigger();
    const auto msgs = prompter.messages();
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_EQ(msgs[0].prompt, bracers::progressToggleText(false));
    EXPECT_EQ(msgs[1].prompt, bracers::progressToggleText(true));
    EXPECT_EQ(msgs[0].title, QStringLiteral("Bracer Check Visuals"));
    EXPECT_EQ(msgs[0].style, MsgStyle::OkInformation);
    EXPECT_TRUE(flag->isChecked());
    EXPECT_EQ(flag->shortcut(), QKeySequence(QStringLiteral("Shift+F12")));
}

// ---- compiling --------------------------------------------------------------

TEST_F(CommandTest, CompileRefusesEmptyTextThenAPathlessDocument)
{
    // Each of the two calls lacks one thing only: first the text while a path is set, then the
    // path while there is text. That ties each message to its own cause.
    w->sActiveFileName = dir.file(QStringLiteral("s.txt"));
    rtf().setText(QString());
    w->action(QStringLiteral("mnuCompile"))->trigger();
    w->sActiveFileName.clear();
    rtf().setText(QStringLiteral("/x\r\n/*"));
    w->action(QStringLiteral("mnuCompile"))->trigger();
    const auto msgs = prompter.messages();
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_EQ(msgs[0].prompt, compiler::kEmptyTextMessage);
    EXPECT_EQ(msgs[1].prompt, compiler::noPathMessage());
    EXPECT_EQ(msgs[1].title, QStringLiteral("eep!"));
    // A refusal must come before anything is written.
    EXPECT_TRUE(QDir(dir.path()).entryList({ QStringLiteral("*.zarne") }).isEmpty());
}

TEST_F(CommandTest, CompileWritesFromTheEditorAndKeepsTheDocumentAsItIs)
{
    // The file's content differs from the editor's text, so the output shows which of the two was
    // compiled.
    const QString path = dir.write(QStringLiteral("fight.txt"), "on disk");
    w->sActiveFileName = path;
    rtf().setText(QStringLiteral("/action {a} {\r\n    b}\r\n/*"));
    // Set beforehand, because compiling is not saving: the document must still count as changed
    // afterwards.
    w->sDocumentChanged = true;
    // Set explicitly, because the expected bytes depend on this option.
    w->setChecked(QStringLiteral("mnuCompileLineFeeds"), false);
    w->action(QStringLiteral("mnuCompile"))->trigger();
    EXPECT_EQ(TempDir::read(path + QStringLiteral(".zarne")), QByteArray("/action {a} {b}\r\n\r\n"));
    EXPECT_EQ(TempDir::read(path), QByteArray("on disk"));
    EXPECT_TRUE(w->sDocumentChanged);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("Compiled!"));
    EXPECT_EQ(prompter.messages()[0].prompt, compiler::compiledMessage(path + QStringLiteral(".zarne")));
}

TEST_F(CommandTest, FailedCompileWriteSaysSoAndKeepsTheEarlierOutput)
{
    const QString path = dir.file(QStringLiteral("fight.txt"));
    // An output from before, so that a failed write has something to lose.
    dir.write(QStringLiteral("fight.txt.zarne"), "earlier output\r\n");
    w->sActiveFileName = path;
    rtf().setText(QStringLiteral("/x\r\n/*"));
    // The text returned here is the error the write fails with, and it must reach the user in the
    // message, together with the output's path.
    filestore::setWriteFaultForTesting(
        [](const QString&) { return QStringLiteral("No space left on device"); });
    w->action(QStringLiteral("mnuCompile"))->trigger();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("eep!"));
    EXPECT_TRUE(prompter.messages()[0].prompt.contains(path + QStringLiteral(".zarne")));
    EXPECT_TRUE(prompter.messages()[0].prompt.contains(QStringLiteral("No space left on device")));
    // The earlier output must survive whole, neither emptied nor cut short.
    EXPECT_EQ(TempDir::read(path + QStringLiteral(".zarne")), QByteArray("earlier output\r\n"));
}

TEST_F(CommandTest, ToolsMenuHoldsTheItemsInOrder)
{
    QStringList captions;
    // Separators have no caption of their own, so "-" marks them and their places are checked
    // along with the items.
    for (QAction* a : w->menu(QStringLiteral("mnuTools"))->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The key names are part of some captions, set off by runs of spaces, so a change in spacing
    // alone fails this test.
    EXPECT_EQ(captions,
        (QStringList { "-", "Find Next Bracer (reverse)     Ctrl+[", "Find Next Bracer (forward)     Ctrl+]",
            "Find Matching Bracer              Ctrl+\\", "Show Active Progress (slower)",
            "Selected Text Bracer Check", "-", "Add Notes to Compiled Output", "Add Cr/Lf Between Commands",
            "Compile \"ZarnSC\" style Script", "-" }));
}

} // namespace
