// The open file changed, replaced or deleted by another program: the
// window asks at the right moment, reloads or keeps, and never saves over
// another program's work without asking.
#include "app/frmmain.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"
#include "scriptedprompter.h"
#include "tempdir.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <utime.h>

using namespace zarn;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

class ExternalChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.write(QStringLiteral("script.txt"), "/echo one\r\n/echo two");
        start({});
    }
    void start(FileWatch::Options watch)
    {
        StartupOptions options { dir.path(), { path } };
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
        const QString temp = path + QStringLiteral(".new");
        QFile f(temp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ASSERT_TRUE(
            std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0);
    }
    // Runs the event loop until a message is asked or `ms` pass.
    QList<ScriptedPrompter::Record> waitForMessages(int ms = 3000)
    {
        QDeadlineTimer deadline(ms);
        while (prompter.messages().isEmpty() && !deadline.hasExpired())
            QTest::qWait(10);
        return prompter.messages();
    }
    QString changedPrompt() const
    {
        return QStringLiteral("The file") + kCrLf + path + kCrLf
            + QStringLiteral("has been changed by another program. Reload it?");
    }

    zarntest::ProgramDir dir;
    ScriptedPrompter prompter;
    QString path;
    std::unique_ptr<frmMain> w;
};

TEST_F(ExternalChange, AnUnchangedDocumentIsReloadedAsOneUndoStep)
{
    w->editor().setSelStart(12);
    prompter.answer(MsgAnswer::Yes);
    writeAsAnother("/echo ONE\r\n/echo TWO\r\n/echo three");
    const auto asked = waitForMessages();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].prompt, changedPrompt());
    EXPECT_EQ(asked[0].style, MsgStyle::YesNo);
    EXPECT_EQ(asked[0].title, QStringLiteral("Zarn_Edit"));
    EXPECT_EQ(w->document().text(), QStringLiteral("/echo ONE\r\n/echo TWO\r\n/echo three"));
    EXPECT_EQ(w->editor().selStart(), 12) << "the caret stays where it still is inside the text";
    EXPECT_FALSE(w->documentChanged());

    QTest::keyClick(&w->editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("/echo one\r\n/echo two"));
    EXPECT_TRUE(w->documentChanged());

    // Told once: looking again at the same file asks nothing.
    prompter.reset();
    w->fileWatch().check();
    EXPECT_TRUE(waitForMessages(200).isEmpty());
}

TEST_F(ExternalChange, UnsavedWorkMakesNoTheDefaultAndNoKeepsIt)
{
    QTest::keyClicks(&w->editor(), QStringLiteral("x"));
    ASSERT_TRUE(w->documentChanged());
    const QString mine = w->document().text();
    prompter.answer(MsgAnswer::No);
    writeAsAnother("theirs");
    const auto asked = waitForMessages();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].prompt,
        changedPrompt() + kCrLf + kCrLf + QStringLiteral("Your unsaved changes would be lost."));
    EXPECT_EQ(asked[0].style, MsgStyle::YesNoDefaultNo);
    EXPECT_EQ(w->document().text(), mine);
    EXPECT_TRUE(w->documentChanged());

    // Saving now would overwrite their file: asked, and No writes nothing.
    prompter.reset();
    prompter.answer(MsgAnswer::No);
    w->mnuSaveIt_Click();
    const auto save = prompter.messages();
    ASSERT_EQ(save.size(), 1);
    EXPECT_EQ(save[0].prompt,
        QStringLiteral("The file") + kCrLf + path + kCrLf
            + QStringLiteral("has been changed by another program since it was opened. Overwrite it?"));
    EXPECT_EQ(save[0].style, MsgStyle::YesNoDefaultNo);
    EXPECT_EQ(zarntest::TempDir::read(path), QByteArray("theirs"));
    EXPECT_TRUE(w->documentChanged());

    prompter.reset();
    prompter.answer(MsgAnswer::Yes);
    w->mnuSaveIt_Click();
    EXPECT_EQ(QString::fromUtf8(zarntest::TempDir::read(path)), mine);
    EXPECT_FALSE(w->documentChanged());
}

TEST_F(ExternalChange, ADeleteAndRecreateIsOneChange)
{
    prompter.answer(MsgAnswer::No);
    ASSERT_TRUE(QFile::remove(path));
    QTest::qWait(5);
    dir.write(QStringLiteral("script.txt"), "/echo back");
    const auto asked = waitForMessages();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].prompt, changedPrompt());
    EXPECT_TRUE(waitForMessages(200).size() == 1) << "asked once";
}

TEST_F(ExternalChange, ADeletedFileIsToldOnceAndLeavesTheDocumentChanged)
{
    ASSERT_TRUE(QFile::remove(path));
    const auto asked = waitForMessages();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].prompt,
        QStringLiteral("The file") + kCrLf + path + kCrLf + QStringLiteral("no longer exists on disk."));
    EXPECT_EQ(asked[0].style, MsgStyle::Ok);
    EXPECT_EQ(w->document().text(), QStringLiteral("/echo one\r\n/echo two"));
    EXPECT_TRUE(w->documentChanged());
    w->fileWatch().check();
    QTest::qWait(200);
    EXPECT_EQ(prompter.messages().size(), 1);

    // Save writes it again, asking nothing.
    w->mnuSaveIt_Click();
    EXPECT_EQ(zarntest::TempDir::read(path), QByteArray("/echo one\r\n/echo two"));
    EXPECT_EQ(prompter.messages().size(), 1);
}

TEST_F(ExternalChange, OurSavesTouchingAndModesAskNothing)
{
    QTest::keyClicks(&w->editor(), QStringLiteral("x"));
    w->mnuSaveIt_Click();
    ASSERT_FALSE(w->documentChanged());
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(utime(name.constData(), nullptr), 0); // touch
    ASSERT_EQ(chmod(name.constData(), 0600), 0);
    w->fileWatch().check();
    EXPECT_TRUE(waitForMessages(300).isEmpty());
    QTest::keyClicks(&w->editor(), QStringLiteral("y"));
    w->mnuSaveIt_Click();
    EXPECT_TRUE(waitForMessages(300).isEmpty());
}

// Never inside a dialog: the question waits until it closes.
TEST_F(ExternalChange, NoQuestionWhileAModalDialogIsOpen)
{
    QDialog modal(w.get());
    modal.setModal(true);
    modal.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);
    prompter.answer(MsgAnswer::No);
    writeAsAnother("theirs");
    EXPECT_TRUE(waitForMessages(400).isEmpty());
    modal.close();
    EXPECT_EQ(waitForMessages().size(), 1);
}

} // namespace
