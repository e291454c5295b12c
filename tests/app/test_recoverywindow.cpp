// Copies of unsaved work as the window keeps them: written while work is
// unsaved, offered at the next start, deleted once the work is safe or given
// up.
#include "app/frmmain.h"
#include "app/menucommands.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"
#include "scriptedprompter.h"
#include "tempdir.h"

#include <QAction>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace zarn;
using namespace std::chrono_literals;

namespace {

// The window's messages break their lines with CR LF, and the tests compare those messages as
// exact text, so the expected strings are built with the same break.
const QString kCrLf = QStringLiteral("\r\n");

// Gives each test a program folder and a separate, empty folder for copies, so the number of files
// there is the number of copies kept. The windows are locals of the test bodies and are therefore
// gone before the folders and the prompter they use.
class RecoveryWindow : public ::testing::Test {
protected:
    void SetUp() override { script = dir.write(QStringLiteral("fight.txt"), "/echo hit\r\n/echo miss"); }
    // The lock hook is set through the class and not on a window, so it would outlast the test.
    // Clearing it here also covers a test that an ASSERT ends before its own reset.
    void TearDown() override { RecoveryStore::setLockFaultForTesting({}); }

    // Opens a window as one run of the program. Answers must be queued before the call, because
    // the offers are made during the short wait at its end. Both recovery times are kept far below
    // the 3000 ms that waitForCopies allows, and the longer one, 200 ms, below the 300 ms that
    // tests wait to show that no copy comes.
    std::unique_ptr<frmMain> start(const QStringList& args = {})
    {
        StartupOptions options { dir.path(), args };
        options.recovery = true;
        options.recoveryFolder = copies.path();
        options.recoveryPause = 20ms;
        options.recoveryLongest = 200ms;
        auto w = std::make_unique<frmMain>(options);
        w->show();
        QTest::qWait(1); // the offers come once the window is up
        return w;
    }
    // Looks only at files directly in the folder and with this ending, so a copy that is renamed
    // or moved away no longer counts.
    QStringList copyFiles() const
    {
        return QDir(copies.path()).entryList({ QStringLiteral("*.zarnrecovery") }, QDir::Files);
    }
    // Polls with qWait, which keeps the event loop running so that the window's own timers can
    // fire. It returns as soon as the count fits, so waiting for 0 would succeed at once in an
    // empty folder; tests that expect no copy wait a fixed time instead.
    bool waitForCopies(int n, int ms = 3000) const
    {
        QDeadlineTimer deadline(ms);
        while (copyFiles().size() != n && !deadline.hasExpired())
            QTest::qWait(10);
        // Counts once more, so a copy that lands just as the time runs out still passes.
        return copyFiles().size() == n;
    }
    // Types into a window and leaves it as a crash would: no close, no
    // discard; the lock goes with the window.
    // Returns the document as rich text, colours and fonts included.
    QByteArray crashAfterTyping(const QStringList& args, const QString& keys, int caret)
    {
        auto w = start(args);
        w->editor().setSelStart(caret);
        QTest::keyClicks(&w->editor(), keys);
        // EXPECT and not ASSERT, since ASSERT returns without a value and this method has one to
        // return.
        EXPECT_TRUE(waitForCopies(1));
        w->recovery()->store().waitForIdle();
        // Taken before the window goes, as the text that a later recovery must reproduce byte for
        // byte.
        const QByteArray rich = w->document().textRtf();
        w.reset();
        return rich;
    }
    // Only the start of the prompt: a time follows that the tests can't predict. They compare with
    // startsWith and check the end of the prompt separately.
    QString question(const QString& name) const
    {
        return QStringLiteral("Zarn Edit was not closed properly. Recover the unsaved work in") + kCrLf + name
            + kCrLf + QStringLiteral("saved at ");
    }

    zarntest::ProgramDir dir;
    zarntest::TempDir copies;
    ScriptedPrompter prompter;
    QString script;
};

TEST_F(RecoveryWindow, YesBringsTheWorkBackInFrontOfTheCommandLineFile)
{
    const QString other = dir.write(QStringLiteral("other.txt"), "other");
    // Caret 4 lies behind "/ech", so the keys turn the first line into "/echzzo hit". The caret
    // ends at 4 + 2 = 6, which the recovered window must show too.
    const QByteArray before = crashAfterTyping({ script }, QStringLiteral("zz"), 4);
    ASSERT_EQ(copyFiles().size(), 1) << "kept after the crash";

    prompter.answer(MsgAnswer::Yes);
    // A different file is named here, so the checks on text and file name below can only pass if
    // the recovered work took its place.
    auto w = start({ other });
    const auto asked = prompter.messages();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].prompt.startsWith(question(script))) << asked[0].prompt.toStdString();
    EXPECT_TRUE(asked[0].prompt.endsWith(QLatin1Char('?')));
    EXPECT_EQ(asked[0].style, MsgStyle::YesNoCancel);
    EXPECT_EQ(asked[0].title, QStringLiteral("Zarn_Edit"));
    EXPECT_EQ(w->document().text(), QStringLiteral("/echzzo hit\r\n/echo miss"));
    EXPECT_EQ(w->document().textRtf(), before) << "the same colours and fonts";
    // The recovered work keeps the name it was edited under, so the save further down writes to
    // that script and not to the file given at this start.
    EXPECT_EQ(w->activeFileName(), script);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zarn Edit - ") + script);
    EXPECT_EQ(w->editor().selStart(), 6);
    EXPECT_TRUE(w->documentChanged());
    EXPECT_EQ(copyFiles().size(), 1) << "this run's now";

    // Saved: the work is safe and the copy goes.
    w->mnuSaveIt_Click();
    EXPECT_EQ(zarntest::TempDir::read(script), QByteArray("/echzzo hit\r\n/echo miss"));
    EXPECT_TRUE(copyFiles().isEmpty());
}

TEST_F(RecoveryWindow, NoDeletesTheCopyAndCancelKeepsItForLater)
{
    // Started without a file, so the work has no name and the prompt must use its wording for
    // unnamed documents.
    crashAfterTyping({}, QStringLiteral("draft"), 0);
    prompter.answer(MsgAnswer::Cancel);
    {
        // The inner block ends this window before the next start, which makes the two starts
        // separate runs over the same copy.
        auto w = start({ script });
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_TRUE(
            prompter.messages()[0].prompt.startsWith(question(QStringLiteral("an unnamed document"))));
        EXPECT_EQ(w->document().text(), QStringLiteral("/echo hit\r\n/echo miss"))
            << "the command line's file";
        EXPECT_EQ(copyFiles().size(), 1);
        // Nothing was typed in this run, so the close succeeds although no answer is queued for
        // it.
        EXPECT_TRUE(w->close());
    }
    EXPECT_EQ(copyFiles().size(), 1) << "a clean close leaves another run's copy alone";
    // Drops the first run's messages, so the count of 1 below belongs to the second start alone.
    prompter.reset();
    prompter.answer(MsgAnswer::No);
    auto w = start();
    EXPECT_EQ(prompter.messages().size(), 1) << "offered again";
    EXPECT_TRUE(copyFiles().isEmpty());
    EXPECT_TRUE(w->document().text().isEmpty());
}

// A full disk at start: the copy cannot be locked but is offered, and the
// question says so.
TEST_F(RecoveryWindow, ACopyOnAFullDiskIsOfferedAndKeptUntilItCanBeLocked)
{
    crashAfterTyping({ script }, QStringLiteral("zz"), 0);
    // Installed after the copy was written normally, so only the later starts meet the error. The
    // hook returns an errno value, and ENOSPC is what the prompt words as a full disk.
    RecoveryStore::setLockFaultForTesting([](const QString&) { return ENOSPC; });
    prompter.answer(MsgAnswer::No);
    {
        auto w = start();
        ASSERT_EQ(prompter.messages().size(), 1);
        const QString prompt = prompter.messages()[0].prompt;
        EXPECT_TRUE(prompt.startsWith(question(script))) << prompt.toStdString();
        EXPECT_TRUE(prompt.endsWith(QStringLiteral("?") + kCrLf + kCrLf
            + QStringLiteral("It could not be locked: the disk is full.")))
            << prompt.toStdString();
        EXPECT_EQ(copyFiles().size(), 1) << "No deletes only a copy it holds";
    }
    prompter.reset();
    // The lock error is still in force here: Yes must bring the work back even from a copy that
    // can't be locked.
    prompter.answer(MsgAnswer::Yes);
    auto w = start();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(w->document().text(), QStringLiteral("zz/echo hit\r\n/echo miss"));
    // Space again: the saved work's copy can be locked, and goes.
    RecoveryStore::setLockFaultForTesting({});
    w->mnuSaveIt_Click();
    EXPECT_TRUE(copyFiles().isEmpty());
}

// Others could plant a copy in the folder or read what is written there:
// the start says so once, offers nothing and keeps no copies.
TEST_F(RecoveryWindow, AFolderOthersCanWriteIsRefusedAtStart)
{
    // The copy is made while the folder is still private, so there is something to offer when the
    // next start refuses the folder.
    crashAfterTyping({ script }, QStringLiteral("zz"), 0);
    // Qt's permission flags use one hex digit each for owner, user, group and others, and 7 is
    // read, write and execute. The last 7 is what opens the folder to other users.
    ASSERT_TRUE(QFile::setPermissions(copies.path(), QFileDevice::Permissions(0x7777)));
    auto w = start({ script });
    QDeadlineTimer deadline(3000);
    // The message may come later than the 1 ms that start() waits, so it is polled for.
    while (prompter.messages().isEmpty() && !deadline.hasExpired())
        QTest::qWait(10);
    // New unsaved work, then a wait longer than the 20 ms pause. The single message counted
    // afterwards shows that the refusal is not repeated for it, and the single file that no second
    // copy was written.
    QTest::keyClicks(&w->editor(), QStringLiteral("a"));
    QTest::qWait(100);
    const auto told = prompter.messages();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].title, QStringLiteral("eep!"));
    EXPECT_EQ(told[0].prompt,
        QStringLiteral("Unable to keep a copy of the unsaved work in") + kCrLf + copies.path() + kCrLf + kCrLf
            + QStringLiteral("the folder can be written by other users"));
    EXPECT_EQ(w->document().text(), QStringLiteral("a/echo hit\r\n/echo miss"));
    EXPECT_EQ(copyFiles().size(), 1) << "the old copy, untouched";
}

// Takes one window through four rounds of typing, ended by a save, a save with the write still
// due, New and close. The first, third and fourth wait for the copy first, so its absence
// afterwards means that it was removed.
TEST_F(RecoveryWindow, SavedNewAndCleanlyClosedWorkLeavesNoCopy)
{
    auto w = start({ script });
    QTest::keyClicks(&w->editor(), QStringLiteral("a"));
    ASSERT_TRUE(waitForCopies(1));
    w->mnuSaveIt_Click();
    // Checked without a wait: the copy has to be gone by the time the save returns.
    EXPECT_TRUE(copyFiles().isEmpty());

    // A write still due when the work is saved never lands.
    QTest::keyClicks(&w->editor(), QStringLiteral("b"));
    w->mnuSaveIt_Click();
    // Longer than the 200 ms set as recoveryLongest, so a write that was still scheduled would
    // have shown up by now.
    QTest::qWait(300);
    EXPECT_TRUE(copyFiles().isEmpty());

    QTest::keyClicks(&w->editor(), QStringLiteral("c"));
    ASSERT_TRUE(waitForCopies(1));
    // Queued beforehand, because New asks about the changes before it returns.
    prompter.answer(MsgAnswer::No); // drop the changes
    w->mnuNew_Click();
    EXPECT_TRUE(copyFiles().isEmpty());

    QTest::keyClicks(&w->editor(), QStringLiteral("d"));
    ASSERT_TRUE(waitForCopies(1));
    prompter.answer(MsgAnswer::No);
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(copyFiles().isEmpty());
}

// An undo changes a saved document as typing does: a copy is due.
TEST_F(RecoveryWindow, AnUndoAfterASaveIsUnsavedWorkToo)
{
    auto w = start({ script });
    QTest::keyClicks(&w->editor(), QStringLiteral("a"));
    w->mnuSaveIt_Click();
    ASSERT_TRUE(copyFiles().isEmpty());
    QTest::keyClick(&w->editor(), Qt::Key_Z, Qt::ControlModifier);
    // This is the text the file had at the start, but the save has since put "a" in front of it on
    // disk. The undone text therefore differs from the saved file and counts as unsaved.
    ASSERT_EQ(w->document().text(), QStringLiteral("/echo hit\r\n/echo miss"));
    EXPECT_TRUE(w->documentChanged());
    EXPECT_TRUE(waitForCopies(1));
}

// Every first change to a clean document that marks it changed is unsaved
// work with a copy due, whether typed, cut, pasted or formatted; a format on
// a named plain-text document is no change and gets none.
TEST_F(RecoveryWindow, EveryChangeThatMarksTheDocumentGetsACopy)
{
    // An RTF file, so a format applied to it is part of what would be saved.
    const QString rich = dir.write(QStringLiteral("fight.rtf"), "{\\rtf1\\ansi /echo hit}");
    using Run = std::function<void(frmMain&)>;
    const auto item = [](const char* name) -> Run {
        // Captures the name by value, since the returned function runs long after this call has
        // ended.
        return [name](frmMain& w) { w.menus().action(QString::fromLatin1(name))->trigger(); };
    };
    const auto keys = [](Qt::Key key, Qt::KeyboardModifiers mods) -> Run {
        return [key, mods](frmMain& w) { QTest::keyClick(&w.editor(), key, mods); };
    };
    enum Doc { Plain, Rich, Unnamed };
    const struct {
        const char* name;
        Doc doc;
        Run run;
        // Serves for two checks: whether the document must count as changed after the run, and
        // whether a copy must appear.
        bool copy;
    } cases[] = {
        { "cut", Plain, item("mnuCutCopyPaste1"), true },
        { "ctrl+x", Plain, keys(Qt::Key_X, Qt::ControlModifier), true },
        { "shift+delete", Plain, keys(Qt::Key_Delete, Qt::ShiftModifier), true },
        { "popup cut", Plain, item("mnuPopUpCut"), true },
        { "paste", Plain, item("mnuCutCopyPaste3"), true },
        { "ctrl+v", Plain, keys(Qt::Key_V, Qt::ControlModifier), true },
        { "shift+insert", Plain, keys(Qt::Key_Insert, Qt::ShiftModifier), true },
        { "popup paste", Plain, item("mnuPopUpPaste"), true },
        { "bold, unnamed", Unnamed, item("mnuBold"), true },
        { "italic, rich", Rich, item("mnuItalic"), true },
        { "underline, unnamed", Unnamed, item("mnuUnderline"), true },
        { "font, rich", Rich, item("mnuFont"), true },
        { "bold, named plain", Plain, item("mnuBold"), false },
        { "font, named plain", Plain, item("mnuFont"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.reset();
        // Set again in each case, because a cut in an earlier case replaces the clipboard's text.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        auto w = c.doc == Unnamed ? start() : start({ c.doc == Rich ? rich : script });
        if (c.doc == Unnamed)
            w->document().setText(QStringLiteral("/echo hit"));
        // Setting the text of the unnamed document must not mark it changed, or the case would not
        // test a first change.
        ASSERT_FALSE(w->documentChanged());
        // Leaves a non-empty selection, so that cut and the formats have text to work on.
        w->editor().select(1, 3);
        prompter.answerFont(FontChoice { QStringLiteral("DejaVu Serif"), 14, true, false });
        c.run(*w);
        EXPECT_EQ(w->documentChanged(), c.copy);
        if (c.copy) {
            EXPECT_TRUE(waitForCopies(1));
        } else {
            QTest::qWait(300);
            EXPECT_TRUE(copyFiles().isEmpty());
        }
        prompter.answer(MsgAnswer::No); // drop the changes: the copy goes
        EXPECT_TRUE(w->close());
        // ASSERT, because a copy left behind would be offered at the next case's start and upset
        // the cases that follow.
        ASSERT_TRUE(copyFiles().isEmpty());
    }
}

TEST_F(RecoveryWindow, AnUnreadableCopyIsSetAsideAndTheStartGoesOn)
{
    // The ending makes the start pick the file up, while its content is no complete copy.
    copies.write(QStringLiteral("torn.zarnrecovery"), "ZARN but not whole");
    auto w = start({ script });
    const auto told = prompter.messages();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].title, QStringLiteral("eep!"));
    EXPECT_TRUE(told[0].prompt.startsWith(QStringLiteral("The unsaved work in") + kCrLf))
        << told[0].prompt.toStdString();
    // Only the fixed words are compared, as the paths before and after them vary from run to run.
    EXPECT_TRUE(told[0].prompt.contains(kCrLf + QStringLiteral("could not be read. It is kept in") + kCrLf));
    EXPECT_EQ(w->document().text(), QStringLiteral("/echo hit\r\n/echo miss"));
    EXPECT_TRUE(copyFiles().isEmpty()) << "moved aside, never offered again";
    prompter.reset();
    // A further start over the same folder stays silent, so the file that was set aside is not
    // found again under its new place or name.
    auto again = start();
    EXPECT_TRUE(prompter.messages().isEmpty());
}

} // namespace
