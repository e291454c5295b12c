// The open file changed, replaced or deleted by another program: a bar above
// the text tells it, which no key typed for the text can answer; Reload or
// Keep there, and never a save over another program's work without asking.
#include "app/filechangebar.h"
#include "app/frmmain.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"
#include "scriptedprompter.h"
#include "tempdir.h"

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <utime.h>

using namespace zarn;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Each test gets a real window over a two-line script in a folder of its own. The file is changed
// behind the window's back, and waitForBar then runs the event loop, since the bar can only appear
// while events are handled.
class ExternalChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.write(QStringLiteral("script.txt"), "/echo one\r\n/echo two");
        start({});
    }
    void start(FileWatch::Options watch)
    {
        // The path goes in as a command-line argument, so the window opens script.txt by itself as
        // it starts.
        StartupOptions options { dir.path(), { path } };
        // Short times keep the tests quick. The waits of 200 and 300 ms below are several times
        // these, long enough for an unwanted notice to turn up.
        watch.settleMs = 30;
        watch.typingPauseMs = 30;
        watch.retryMs = 20;
        options.fileWatch = watch;
        w = std::make_unique<frmMain>(options);
        w->show();
        ASSERT_EQ(w->document().text(), QStringLiteral("/echo one\r\n/echo two"));
    }
    // Another program writes the file: a new file renamed over it.
    void writeAsAnother(const QByteArray& bytes)
    {
        // The temporary file lies beside the target, so the rename stays within one file system
        // and puts the whole new content in place at once, under a new inode.
        const QString temp = path + QStringLiteral(".new");
        QFile f(temp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // std::rename replaces an existing target on POSIX systems; QFile::rename would refuse to.
        ASSERT_TRUE(
            std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0);
    }
    // The bar must exist from the start, even while hidden, because the result is dereferenced
    // unchecked.
    FileChangeBar& bar() const { return *w->findChild<FileChangeBar*>(QStringLiteral("fileChangeBar")); }
    // Runs the event loop until the bar shows or `ms` pass.
    bool waitForBar(int ms = 3000)
    {
        // isHidden asks for the widget's own hide flag, not whether it can be seen on screen, so a
        // bar behind a dialog counts as shown.
        QDeadlineTimer deadline(ms);
        while (bar().isHidden() && !deadline.hasExpired())
            QTest::qWait(10);
        return !bar().isHidden();
    }
    // With `unsaved` the text also warns of the loss, so tests compare both the change and whether
    // the bar knows of unsaved work.
    QString changedText(bool unsaved = false) const
    {
        return QStringLiteral("The file ") + path + QStringLiteral(" was changed by another program.")
            + (unsaved ? QStringLiteral(" Your unsaved changes would be lost.") : QString());
    }

    // Members go in reverse order: the window is destroyed first, while the prompter and the
    // folder it may still use are there.
    zarntest::ProgramDir dir;
    ScriptedPrompter prompter;
    QString path;
    std::unique_ptr<frmMain> w;
};

TEST_F(ExternalChange, ReloadOnTheBarReloadsInPlaceAsOneUndoStep)
{
    // The first line with its CR LF takes 11 characters, so offset 12 is one character into the
    // second line. The new first line is as long, so the offset means the same place after the
    // reload.
    w->editor().setSelStart(12);
    writeAsAnother("/echo ONE\r\n/echo TWO\r\n/echo three");
    ASSERT_TRUE(waitForBar());
    EXPECT_EQ(bar().text(), changedText());
    EXPECT_TRUE(prompter.messages().isEmpty()) << "no modal question";
    EXPECT_TRUE(w->editor().hasFocus()) << "the text keeps the keyboard";
    EXPECT_GE(w->editor().y(), bar().geometry().bottom()) << "the text moves down below the bar";
    bar().reloadButton()->click();
    EXPECT_TRUE(bar().isHidden());
    EXPECT_EQ(w->document().text(), QStringLiteral("/echo ONE\r\n/echo TWO\r\n/echo three"));
    EXPECT_EQ(w->editor().selStart(), 12) << "the caret stays where it still is inside the text";
    EXPECT_FALSE(w->documentChanged());

    // A single Ctrl+Z brings the whole former text back, and since that is not what the disk holds
    // now, the document counts as changed.
    QTest::keyClick(&w->editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("/echo one\r\n/echo two"));
    EXPECT_TRUE(w->documentChanged());

    // Told once: looking again at the same file shows nothing.
    w->fileWatch().check();
    EXPECT_FALSE(waitForBar(200));
}

// Typing goes on into the text while the bar shows: "y", "n", Enter or an
// Alt+letter answer nothing, and the unsaved work stays.
TEST_F(ExternalChange, KeysTypedForTheTextNeverAnswerTheBar)
{
    // The caret is at the start of the text, so the typed letter lands before "/echo one".
    QTest::keyClicks(&w->editor(), QStringLiteral("x"));
    writeAsAnother("theirs");
    ASSERT_TRUE(waitForBar());
    EXPECT_EQ(bar().text(), changedText(true));
    QTest::keyClicks(&w->editor(), QStringLiteral("yn"));
    QTest::keyClick(&w->editor(), Qt::Key_Return);
    QApplication::processEvents();
    // Qt makes an Alt shortcut of a letter marked with '&' in a button's text, so no caption may
    // hold one.
    for (QPushButton* b : bar().findChildren<QPushButton*>())
        EXPECT_FALSE(b->text().contains(QLatin1Char('&')))
            << "no Alt+letter answers " << b->text().toStdString();
    EXPECT_EQ(w->document().text(), QStringLiteral("xyn\r\n/echo one\r\n/echo two"));
    EXPECT_FALSE(bar().isHidden());
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(ExternalChange, KeepLeavesTheWorkAndSavingAsksBeforeOverwriting)
{
    writeAsAnother("theirs");
    ASSERT_TRUE(waitForBar());
    EXPECT_EQ(bar().text(), changedText());
    QTest::keyClicks(&w->editor(), QStringLiteral("x"));
    EXPECT_EQ(bar().text(), changedText(true)) << "the bar follows the unsaved work";
    const QString mine = w->document().text();
    bar().keepButton()->click();
    EXPECT_TRUE(bar().isHidden());
    EXPECT_EQ(w->document().text(), mine);
    EXPECT_TRUE(w->documentChanged());

    // Saving now would overwrite their file: asked, and No writes nothing.
    prompter.answer(MsgAnswer::No);
    // Keep only put the bar away. The file still differs from the one that was opened, so Save has
    // to ask.
    w->mnuSaveIt_Click();
    const auto save = prompter.messages();
    ASSERT_EQ(save.size(), 1);
    EXPECT_EQ(save[0].prompt,
        QStringLiteral("The file") + kCrLf + path + kCrLf
            + QStringLiteral("has been changed by another program since it was opened. Overwrite it?"));
    // No is the default, so an Enter pressed without reading does not overwrite the other
    // program's file.
    EXPECT_EQ(save[0].style, MsgStyle::YesNoDefaultNo);
    EXPECT_EQ(zarntest::TempDir::read(path), QByteArray("theirs"));
    EXPECT_TRUE(w->documentChanged());

    prompter.reset();
    prompter.answer(MsgAnswer::Yes);
    w->mnuSaveIt_Click();
    EXPECT_EQ(QString::fromUtf8(zarntest::TempDir::read(path)), mine);
    EXPECT_FALSE(w->documentChanged());
}

// F6 takes the keyboard to the bar and back; Escape there goes back too.
TEST_F(ExternalChange, F6AndEscapeMoveTheKeyboardBetweenTheBarAndTheText)
{
    // A widget has the focus only in the active window, so the window is activated before any
    // focus is checked.
    w->activateWindow();
    w->editor().setFocus();
    writeAsAnother("theirs");
    ASSERT_TRUE(waitForBar());
    QTest::keyClick(&w->editor(), Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), bar().reloadButton());
    QTest::keyClick(bar().reloadButton(), Qt::Key_F6);
    EXPECT_TRUE(w->editor().hasFocus());
    QTest::keyClick(&w->editor(), Qt::Key_F6);
    QTest::keyClick(bar().reloadButton(), Qt::Key_Escape);
    EXPECT_TRUE(w->editor().hasFocus());
    EXPECT_FALSE(bar().isHidden()) << "Escape leaves the bar, not its question";
    QTest::keyClick(&w->editor(), Qt::Key_F6);
    // Space presses the focused button. Reload hides the bar and the button with it, so the focus
    // has to go back to the text.
    QTest::keyClick(bar().reloadButton(), Qt::Key_Space);
    EXPECT_EQ(w->document().text(), QStringLiteral("theirs"));
    EXPECT_TRUE(w->editor().hasFocus());
}

TEST_F(ExternalChange, TheBarIsAnAlertNamedByItsTextWithButtons)
{
    writeAsAnother("theirs");
    ASSERT_TRUE(waitForBar());
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&bar());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::AlertMessage);
    EXPECT_EQ(a->text(QAccessible::Name), changedText());
    QStringList buttons;
    // Children marked invisible are skipped, so the list holds just the buttons offered for a
    // changed file.
    for (int i = 0; i < a->childCount(); ++i)
        if (a->child(i)->role() == QAccessible::Button && !a->child(i)->state().invisible)
            buttons << a->child(i)->text(QAccessible::Name);
    EXPECT_EQ(buttons, QStringList({ QStringLiteral("Reload"), QStringLiteral("Keep") }));
}

TEST_F(ExternalChange, ADeleteAndRecreateIsOneChange)
{
    // The file is gone for about 5 ms, well under the 30 ms settle time, so its absence must not
    // be judged by itself.
    ASSERT_TRUE(QFile::remove(path));
    QTest::qWait(5);
    dir.write(QStringLiteral("script.txt"), "/echo back");
    ASSERT_TRUE(waitForBar());
    // A late removal notice would replace the bar's text, so it gets time to arrive before the
    // text is read.
    QTest::qWait(200);
    EXPECT_EQ(bar().text(), changedText()) << "told as one change, not a removal";
}

TEST_F(ExternalChange, ADeletedFileIsToldOnceAndLeavesTheDocumentChanged)
{
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(waitForBar());
    EXPECT_EQ(bar().text(),
        QStringLiteral("The file ") + path + QStringLiteral(" was removed or renamed by another program."));
    // With the file gone there is nothing to reload, and the text in the editor no longer matches
    // anything on disk, hence unsaved.
    EXPECT_TRUE(bar().reloadButton()->isHidden());
    EXPECT_EQ(w->document().text(), QStringLiteral("/echo one\r\n/echo two"));
    EXPECT_TRUE(w->documentChanged());
    bar().closeButton()->click();
    w->fileWatch().check();
    EXPECT_FALSE(waitForBar(200)) << "told once";

    // Save writes it again, asking nothing.
    w->mnuSaveIt_Click();
    EXPECT_EQ(zarntest::TempDir::read(path), QByteArray("/echo one\r\n/echo two"));
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(ExternalChange, OurSavesTouchingAndModesTellNothing)
{
    QTest::keyClicks(&w->editor(), QStringLiteral("x"));
    w->mnuSaveIt_Click();
    ASSERT_FALSE(w->documentChanged());
    // Neither utime, which sets the times to now, nor chmod alters a byte of the content.
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(utime(name.constData(), nullptr), 0); // touch
    ASSERT_EQ(chmod(name.constData(), 0600), 0);
    w->fileWatch().check();
    EXPECT_FALSE(waitForBar(300));
    // A second save over the touched file must not be taken for another program's change either.
    QTest::keyClicks(&w->editor(), QStringLiteral("y"));
    w->mnuSaveIt_Click();
    EXPECT_FALSE(waitForBar(300));
}

// A modal dialog open meanwhile keeps it: the bar answers nothing by itself.
TEST_F(ExternalChange, TheBarShowsBehindAModalDialogAndWaitsForTheUser)
{
    // The dialog blocks input to the window beneath it. The bar may show there, but closing the
    // dialog must not count as an answer to it.
    QDialog modal(w.get());
    modal.setModal(true);
    modal.show();
    writeAsAnother("theirs");
    ASSERT_TRUE(waitForBar());
    modal.close();
    EXPECT_EQ(w->document().text(), QStringLiteral("/echo one\r\n/echo two"));
    EXPECT_FALSE(bar().isHidden());
}

} // namespace
