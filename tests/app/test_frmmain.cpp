#include "app/frmmain.h"
#include "app/frmpopup.h"
#include "platform/rtfmain.h"
#include "platform/statusbar.h"
#include "scriptedprompter.h"
#include "tempdir.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace zarn;
using zarntest::TempDir;

namespace {

const QString kUnsaved = QStringLiteral("You have unsaved work.\r\n\r\nDo you want to Save?");

// A program folder with the help file, and a window started in it.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(dir.path()).mkpath(QStringLiteral("Help"));
        dir.write(QStringLiteral("Help/00CPhelp.txt"), "x\r\n");
    }

    std::unique_ptr<frmMain> start(const QStringList& args = {})
    {
        auto w = std::make_unique<frmMain>(StartupOptions { dir.path(), args });
        w->show();
        return w;
    }

    static void type(frmMain& w, const QString& keys)
    {
        w.rtf()->setFocus();
        QTest::keyClicks(w.rtf(), keys);
    }

    TempDir dir;
    ScriptedPrompter prompter;
};

TEST_F(MainWindowTest, StartsNamelessUnchangedAndFindsTheHelp)
{
    auto w = start();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zarn Edit - v1.1.5"));
    EXPECT_FALSE(w->sDocumentChanged);
    EXPECT_TRUE(w->sActiveFileName.isEmpty());
    EXPECT_EQ(w->sHelpDirPath, dir.path() + QStringLiteral("/Help"));
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(w->nTabWidth, 3);
}

TEST_F(MainWindowTest, MissingHelpFileIsReportedAndStartUpGoesOn)
{
    QFile::remove(dir.file(QStringLiteral("Help/00CPhelp.txt")));
    dir.write(QStringLiteral("Help/00cphelp.txt"), "wrong case\r\n");
    auto w = start();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("eep!"));
    EXPECT_TRUE(prompter.messages()[0].prompt.startsWith(QStringLiteral("Cannot locate 00CPhelp.txt\r\n")));
    EXPECT_TRUE(w->sHelpDirPath.isEmpty());
}

TEST_F(MainWindowTest, CommandLineFileIsLoadedNamedAndNotInTheHistory)
{
    const QString path = dir.write(QStringLiteral("fight.txt"), "/action {x} {y}\r\n");
    auto w = start({ QLatin1Char('"') + path + QLatin1Char('"') });
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zarn Edit - ") + path);
    EXPECT_EQ(w->sActiveFileName, path);
    EXPECT_FALSE(w->sDocumentChanged);
    EXPECT_EQ(w->rtf()->text(), QStringLiteral("/action {x} {y}\r\n"));
    // A plain document takes the regular colour and the editor font.
    w->rtf()->select(0, 5);
    EXPECT_EQ(w->rtf()->selColor(), w->nColorArray[0]);
    EXPECT_EQ(w->rtf()->selFontName(), w->sFontName);
    EXPECT_TRUE(w->vUndoRing.entry(1, w->rtf()->rawText()).isEmpty());
    w->rtf()->setSelStart(0);
    type(*w, QStringLiteral("a"));
    EXPECT_TRUE(w->sDocumentChanged);
    EXPECT_EQ(w->vUndoRing.entry(1, w->rtf()->rawText()), w->rtf()->rawText());
    EXPECT_TRUE(w->vUndoRing.entry(2, w->rtf()->rawText()).isEmpty());
}

TEST_F(MainWindowTest, CommandLineFileThatCannotBeLoadedLeavesAnEmptyNamelessEditor)
{
    const QString path = dir.file(QStringLiteral("gone.txt"));
    auto w = start({ path });
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("eep!"));
    EXPECT_TRUE(prompter.messages()[0].prompt.contains(path));
    EXPECT_TRUE(w->sActiveFileName.isEmpty());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zarn Edit - v1.1.5"));
}

enum class Command { New, Open, Recent, Close };

struct FlowCase {
    const char* name;
    Command command;
    bool changed;
    MsgAnswer answer;
    bool carriedOut; // the command went ahead
    enum class SaveAs { Cancelled, Succeeds, Fails } saveAs = SaveAs::Cancelled; // after Yes
};

TEST_F(MainWindowTest, UnsavedWorkQuestionFlows)
{
    const FlowCase cases[] = {
        { "new unchanged", Command::New, false, MsgAnswer::Cancel, true },
        { "new no", Command::New, true, MsgAnswer::No, true },
        { "new cancel", Command::New, true, MsgAnswer::Cancel, false },
        { "new yes", Command::New, true, MsgAnswer::Yes, false },
        { "new yes saved", Command::New, true, MsgAnswer::Yes, false, FlowCase::SaveAs::Succeeds },
        { "new yes save fails", Command::New, true, MsgAnswer::Yes, false, FlowCase::SaveAs::Fails },
        { "open no", Command::Open, true, MsgAnswer::No, true },
        { "open cancel", Command::Open, true, MsgAnswer::Cancel, false },
        { "open yes", Command::Open, true, MsgAnswer::Yes, false },
        { "recent no", Command::Recent, true, MsgAnswer::No, true },
        { "recent cancel", Command::Recent, true, MsgAnswer::Cancel, false },
        { "recent yes", Command::Recent, true, MsgAnswer::Yes, false },
        { "close unchanged", Command::Close, false, MsgAnswer::Cancel, true },
        { "close no", Command::Close, true, MsgAnswer::No, true },
        { "close cancel", Command::Close, true, MsgAnswer::Cancel, false },
        { "close yes", Command::Close, true, MsgAnswer::Yes, false },
        { "close yes saved", Command::Close, true, MsgAnswer::Yes, false, FlowCase::SaveAs::Succeeds },
        { "close yes save fails", Command::Close, true, MsgAnswer::Yes, false, FlowCase::SaveAs::Fails },
    };
    const QString other = dir.write(QStringLiteral("other.txt"), "other text");
    for (const auto& c : cases) {
        const QString mine = dir.write(QStringLiteral("mine.txt"), "mine");
        auto w = start({ mine });
        w->fncRecentFiles(other);
        if (c.changed)
            type(*w, QStringLiteral("x"));
        prompter.reset();
        prompter.answer(c.answer);
        const QString savedAs = dir.file(QStringLiteral("saved.txt"));
        QFile::remove(savedAs);
        if (!(c.changed && c.answer == MsgAnswer::Yes))
            prompter.answerFile(FileDialogAnswer { other, 3 });
        else if (c.saveAs == FlowCase::SaveAs::Succeeds)
            prompter.answerFile(FileDialogAnswer { savedAs, 1 });
        else if (c.saveAs == FlowCase::SaveAs::Fails)
            prompter.answerFile(FileDialogAnswer { dir.path(), 1 }); // a folder cannot be written
        else
            prompter.answerFile(std::nullopt);
        bool closed = false;
        switch (c.command) {
        case Command::New:
            w->mnuNew_Click();
            break;
        case Command::Open:
            w->mnuOpen_Click();
            break;
        case Command::Recent:
            w->mnuRecentFiles_Click(0);
            break;
        case Command::Close:
            closed = w->close();
            break;
        }
        const auto msgs = prompter.messages();
        const bool failureShown = c.saveAs == FlowCase::SaveAs::Fails;
        EXPECT_EQ(msgs.size(), c.changed ? (failureShown ? 2 : 1) : 0) << c.name;
        EXPECT_EQ(!msgs.isEmpty() && msgs[0].prompt == kUnsaved, c.changed) << c.name;
        if (failureShown && msgs.size() == 2)
            EXPECT_TRUE(msgs[1].prompt.startsWith(QStringLiteral("Unable to save the file"))) << c.name;
        if (c.saveAs == FlowCase::SaveAs::Succeeds) {
            EXPECT_EQ(TempDir::read(savedAs), QByteArray("xmine")) << c.name;
            EXPECT_FALSE(w->sDocumentChanged) << c.name << ": saved, though the command was not carried out";
            EXPECT_EQ(w->sActiveFileName, savedAs) << c.name;
        }
        if (failureShown)
            EXPECT_TRUE(w->sDocumentChanged) << c.name;
        if (c.changed) {
            EXPECT_EQ(msgs[0].style, MsgStyle::YesNoCancelWarning) << c.name;
            EXPECT_EQ(msgs[0].title, QStringLiteral("eep!")) << c.name;
        }
        if (c.answer == MsgAnswer::Yes && c.changed)
            EXPECT_TRUE(prompter.records()[1].file.save) << c.name << ": Yes runs Save As";
        switch (c.command) {
        case Command::New:
            EXPECT_EQ(w->rtf()->text().isEmpty(), c.carriedOut) << c.name;
            break;
        case Command::Open:
        case Command::Recent:
            EXPECT_EQ(w->sActiveFileName == other, c.carriedOut) << c.name;
            if (!c.carriedOut)
                EXPECT_EQ(w->rtf()->text(), QStringLiteral("xmine")) << c.name << ": nothing emptied";
            break;
        case Command::Close:
            EXPECT_EQ(closed, c.carriedOut) << c.name;
            break;
        }
        if (c.carriedOut && c.command != Command::Close)
            EXPECT_FALSE(w->sDocumentChanged) << c.name;
    }
}

TEST_F(MainWindowTest, CancelledOpenLeavesTheDocumentAsItWas)
{
    const QString mine = dir.write(QStringLiteral("mine.txt"), "mine");
    auto w = start({ mine });
    type(*w, QStringLiteral("x"));
    prompter.answer(MsgAnswer::No);
    prompter.answerFile(std::nullopt);
    w->mnuOpen_Click();
    EXPECT_EQ(w->rtf()->text(), QStringLiteral("xmine"));
    EXPECT_TRUE(w->sDocumentChanged);
    EXPECT_EQ(w->sActiveFileName, mine);
    EXPECT_EQ(prompter.records()[1].file.filter,
        QStringLiteral("Rich Text (*.rtf)|*.rtf|Plain Text (*.txt)|*.txt|All Files|*.*"));
    EXPECT_EQ(prompter.records()[1].file.filterIndex, 3);
}

TEST_F(MainWindowTest, SaveAsWritesNamesAndListsTheFile)
{
    auto w = start();
    type(*w, QStringLiteral("hello"));
    const QString path = dir.file(QStringLiteral("new.txt"));
    prompter.answerFile(FileDialogAnswer { path, 1 });
    w->mnuSaveIt_Click(); // unnamed: Save As
    EXPECT_EQ(TempDir::read(path), QByteArray("hello"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zarn Edit - ") + path);
    EXPECT_FALSE(w->sDocumentChanged);
    EXPECT_EQ(w->recentFiles().at(0), path);
    type(*w, QStringLiteral("!"));
    w->mnuSaveIt_Click(); // named: no dialog
    EXPECT_EQ(prompter.records().size(), 1);
    EXPECT_EQ(TempDir::read(path), QByteArray("hello!"));
}

TEST_F(MainWindowTest, FailedSaveKeepsTheDocumentChangedAndTheOldFileWhole)
{
    const QString path = dir.write(QStringLiteral("keep.txt"), "old content");
    auto w = start({ path });
    type(*w, QStringLiteral("new "));
    QDir(dir.path()).mkdir(QStringLiteral("adir"));
    prompter.answerFile(FileDialogAnswer { dir.file(QStringLiteral("adir")), 1 });
    EXPECT_FALSE(w->mnuSaveAs_Click());
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("eep!"));
    EXPECT_TRUE(prompter.messages()[0].prompt.contains(dir.file(QStringLiteral("adir"))));
    EXPECT_TRUE(w->sDocumentChanged);
    EXPECT_EQ(w->sActiveFileName, path);
    EXPECT_TRUE(w->recentFiles().at(0).isEmpty());
    EXPECT_EQ(TempDir::read(path), QByteArray("old content"));
}

TEST_F(MainWindowTest, DocumentKindComesFromTheNameAlone)
{
    const QString upper = dir.write(QStringLiteral("script.RTF"), "{\\rtf1\\ansi plain words\\par}");
    auto w = start({ upper });
    // ".RTF" is a plain-text name: the file opens by its content but saves as plain text.
    EXPECT_EQ(w->rtf()->text(), QStringLiteral("plain words"));
    w->mnuSaveIt_Click();
    EXPECT_EQ(TempDir::read(upper), QByteArray("plain words"));
    EXPECT_TRUE(frmMain::isRichTextName(QStringLiteral("a.rtf")));
    EXPECT_FALSE(frmMain::isRichTextName(QStringLiteral("a.Rtf")));
}

TEST_F(MainWindowTest, RecentEntryWhoseFileIsGoneIsReportedBeforeAnyQuestion)
{
    auto w = start();
    w->fncRecentFiles(dir.file(QStringLiteral("deleted.txt")));
    type(*w, QStringLiteral("work"));
    w->mnuRecentFiles_Click(0);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(
        prompter.messages()[0].prompt, QStringLiteral("The file you're trying to open does not exist!"));
    EXPECT_EQ(w->recentFiles().at(0), dir.file(QStringLiteral("deleted.txt")));
    EXPECT_EQ(w->rtf()->text(), QStringLiteral("work"));
    QAction* entry = w->action(QStringLiteral("mnuRecentFiles0"));
    EXPECT_TRUE(entry->isVisible());
    EXPECT_FALSE(w->action(QStringLiteral("mnuRecentFiles1"))->isVisible());
}

TEST_F(MainWindowTest, CloseWritesTheSettingsFile)
{
    auto w = start();
    w->fncRecentFiles(QStringLiteral("/tmp/a&b.txt"));
    EXPECT_EQ(w->action(QStringLiteral("mnuRecentFiles0"))->text(), QStringLiteral("/tmp/a&&b.txt"));
    w->mnuHelp_Click();
    ASSERT_TRUE(w->popUp().isVisible());
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->popUp().isVisible()) << "the viewer closes with the main window";
    const QByteArray ini = TempDir::read(dir.file(QStringLiteral("Zarn_Edit.ini")));
    EXPECT_TRUE(ini.startsWith("[Colors]\r\n"));
    EXPECT_TRUE(ini.contains("RecentFileName=/tmp/a&b.txt\r\n"));
    // The next start reads it back.
    auto again = start();
    EXPECT_EQ(again->recentFiles().at(0), QStringLiteral("/tmp/a&b.txt"));
}

TEST_F(MainWindowTest, WindowPlaceSurvivesSaveLoadSave)
{
    const auto lines = [](const QByteArray& ini) {
        QList<QByteArray> out;
        for (const QByteArray& l : ini.split('\n'))
            if (l.startsWith("Main"))
                out << l;
        return out;
    };
    dir.write(QStringLiteral("Zarn_Edit.ini"),
        "MainTop=1234\r\nMainLeft=2000\r\nMainHeight=6007\r\nMainWidth=9001\r\n");
    start()->close();
    const QByteArray first = TempDir::read(dir.file(QStringLiteral("Zarn_Edit.ini")));
    start()->close();
    const QByteArray second = TempDir::read(dir.file(QStringLiteral("Zarn_Edit.ini")));
    ASSERT_EQ(lines(first).size(), 4);
    EXPECT_EQ(lines(first), lines(second));
    EXPECT_TRUE(first.contains("MainLeft=1995\r\n")) << "2000 twips is 133.3 pixels";
}

TEST_F(MainWindowTest, UnwritableSettingsFileIsReportedAndTheCloseGoesOn)
{
    QDir(dir.path()).mkdir(QStringLiteral("Zarn_Edit.ini"));
    auto w = start();
    prompter.clear();
    EXPECT_TRUE(w->close());
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("eep!"));
    EXPECT_TRUE(prompter.messages()[0].prompt.contains(QStringLiteral("Zarn_Edit.ini")));
}

TEST_F(MainWindowTest, HelpAndInfoShowsTheHelpFileOrTheNotice)
{
    dir.write(QStringLiteral("Help/Zarn_Edit_HELP.txt"), "line one\r\nline two");
    auto w = start();
    w->mnuHelp_Click();
    EXPECT_EQ(w->popUp().windowTitle(), QStringLiteral("Zarn Edit -- About"));
    EXPECT_EQ(w->popUp().txtMain()->toPlainText(), QStringLiteral("line one\nline two"));
    EXPECT_TRUE(w->popUp().isVisible());
    QFile::remove(dir.file(QStringLiteral("Help/Zarn_Edit_HELP.txt")));
    w->mnuHelp_Click();
    EXPECT_TRUE(w->popUp().txtMain()->toPlainText().startsWith(QStringLiteral(
        "This should have opened up a file in your 'help' directory called 'Zarn_Edit_HELP.txt'.")));
    EXPECT_FALSE(w->popUp().txtMain()->toPlainText().contains(QLatin1Char('\n')));
}

TEST_F(MainWindowTest, MenusHaveMnemonicsAndPlainAccessibleNames)
{
    auto w = start();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(w->menuBar());
    ASSERT_TRUE(bar);
    QStringList names;
    for (int i = 0; i < bar->childCount(); ++i)
        names << bar->child(i)->text(QAccessible::Name);
    EXPECT_EQ(names, (QStringList { "File", "Edit", "Tools", "Options", "About" }));
    EXPECT_EQ(w->menu(QStringLiteral("mnuFile"))->title(), QStringLiteral("&File"));
    QStringList file;
    for (QAction* a : w->menu(QStringLiteral("mnuFile"))->actions())
        if (!a->isSeparator() && a->isVisible())
            file << a->text() + QLatin1Char('|') + a->shortcut().toString();
    EXPECT_EQ(
        file, (QStringList { "New|Ctrl+N", "Open File...|Ctrl+O", "Save|Ctrl+S", "Save As...|", "Exit|" }));
}

TEST_F(MainWindowTest, StatusPanelsFollowTheToggles)
{
    auto w = start();
    StatusBar& s = *w->statusBarPanels();
    EXPECT_EQ(s.panelText(2), QStringLiteral("{}"));
    EXPECT_TRUE(s.panelEnabled(2));
    EXPECT_EQ(s.panelText(3), QStringLiteral("WR"));
    emit s.PanelClick(2);
    EXPECT_EQ(s.panelText(2), QStringLiteral("{ "));
    EXPECT_FALSE(s.panelEnabled(2));
    EXPECT_FALSE(w->isChecked(QStringLiteral("mnuAutoCompleteBracers")));
    emit s.PanelClick(2);
    EXPECT_EQ(s.panelText(2), QStringLiteral("{}"));
    emit s.PanelClick(3);
    EXPECT_FALSE(s.panelEnabled(3));
    emit s.PanelClick(1);
    emit s.PanelClick(4);
    EXPECT_TRUE(w->isChecked(QStringLiteral("mnuAutoCompleteBracers")));
}

TEST_F(MainWindowTest, SurfaceFillsTheClientBetweenToolbarAndStatusBar)
{
    auto w = start();
    w->resize(600, 400);
    QCoreApplication::processEvents();
    const double ty = rtfMain::twipsPerPixelY();
    const QWidget* client = w->centralWidget();
    EXPECT_NEAR(w->rtf()->y() * ty, 430, ty);
    EXPECT_EQ(w->rtf()->width(), client->width());
    EXPECT_NEAR(w->rtf()->height() * ty, client->height() * ty - 685, 2 * ty);
    const QRect before = w->rtf()->geometry();
    w->resize(600, w->height() - client->height() + 20); // shorter than 685 twips
    QCoreApplication::processEvents();
    EXPECT_EQ(w->rtf()->geometry().height(), before.height());
}

} // namespace
