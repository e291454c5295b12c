// The main window: start-up, the unsaved-work question, files, settings,
// help, menus, toolbar, panels and layout, and checks that its menu items,
// keys and ticks reach the commands.
#include "app/frmmain.h"
#include "app/frmpopup.h"
#include "app/lockkeys.h"
#include "app/menucommands.h"
#include "bracers/bracercommands.h"
#include "bracers/bracertexts.h"
#include "bracers/partnerhighlight.h"
#include "colorizer/colorizecommands.h"
#include "colorizer/colorscan.h"
#include "compiler/compilecommand.h"
#include "document/charformat.h"
#include "document/scriptdocument.h"
#include "fakehost.h"
#include "glyphink.h"
#include "platform/richsurface.h"
#include "platform/statusbar.h"
#include "scriptedprompter.h"
#include "tempdir.h"
#include "viewtext.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QToolBar>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace zarn;
using zarntest::ProgramDir;
using zarntest::TempDir;
using zarntest::viewText;

namespace {

// Compared in full, line breaks included, so no other message box passes for this question.
const QString kUnsaved = QStringLiteral("You have unsaved work.\r\n\r\nDo you want to Save?");

// Runs a hook while each message box is up, before answering.
class WatchingPrompter : public ScriptedPrompter {
public:
    // The hook runs before the scripted answer is given, so it sees the window just as it is while
    // the user is being asked.
    MsgAnswer message(const QString& prompt, MsgStyle style, const QString& title) override
    {
        if (whileAsking)
            whileAsking();
        return ScriptedPrompter::message(prompt, style, title);
    }
    // Empty unless a test sets it. A hook that refers to a test's locals has to be cleared before
    // those locals go.
    std::function<void()> whileAsking;
};

// Calls `painted` at each paint event of a widget.
class PaintWatch : public QObject {
public:
    // Qt drops an event filter when its object is destroyed, so a watch may be a plain local that
    // goes before the widget.
    PaintWatch(QWidget* widget, std::function<void()> painted)
        : m_painted(std::move(painted))
    {
        widget->installEventFilter(this);
    }
    // The callback runs before the widget handles the paint event; false then lets the event
    // through, so the widget still paints.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            m_painted();
        return false;
    }

private:
    std::function<void()> m_painted;
};

// A program folder with the help file, and a window started in it.
// Counts the events of one type a widget receives.
class EventCount : public QObject {
public:
    EventCount(QWidget* widget, QEvent::Type type, int* count)
        : m_type(type)
        , m_count(count)
    {
        widget->installEventFilter(this);
    }
    // The comparison adds one for a matching event and nothing for others. Returning false passes
    // each event on, so counting changes nothing in the widget.
    bool eventFilter(QObject*, QEvent* e) override
    {
        *m_count += e->type() == m_type;
        return false;
    }

private:
    QEvent::Type m_type;
    // Points at a counter in the test, which has to be declared before this object so that it
    // outlives it.
    int* m_count;
};

// The fixture owns the program folder and the scripted prompter but no window. Tests call start
// themselves, some of them twice, so that a second window reads the files the first one wrote on
// closing.
class MainWindowTest : public ::testing::Test {
protected:
    // `args` stands for the command line. Settings, help and document files have to be written
    // into the folder before this call, as the window looks for them while it starts.
    std::unique_ptr<frmMain> start(const QStringList& args = {})
    {
        auto w = std::make_unique<frmMain>(StartupOptions { dir.path(), args });
        w->show();
        return w;
    }

    // Types at the caret. In a freshly loaded file that is the start of the text, so "x" typed
    // into "mine" gives "xmine".
    static void type(frmMain& w, const QString& keys)
    {
        w.editor().setFocus();
        QTest::keyClicks(&w.editor(), keys);
    }

    // Sends one key with its modifiers straight to the editor, for shortcuts and editing keys that
    // have no plain character.
    static void key(frmMain& w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(&w.editor(), k, m);
    }

    // Looks an item up by its name in the menu table. A missing one is only noted here and null is
    // returned, so the failure names the item before the caller uses the pointer.
    static QAction* action(const frmMain& w, const char* name)
    {
        QAction* a = w.menus().action(QString::fromLatin1(name));
        EXPECT_TRUE(a) << name;
        return a;
    }

    // Windows are locals of the test bodies, so they are gone before the folder and the prompter
    // are.
    ProgramDir dir;
    WatchingPrompter prompter;
};

// ---- start-up ---------------------------------------------------------------

TEST_F(MainWindowTest, StartsNamelessUnchangedAndFindsTheHelp)
{
    auto w = start();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zarn Edit - v1.1.5"));
    EXPECT_FALSE(w->documentChanged());
    EXPECT_TRUE(w->activeFileName().isEmpty());
    EXPECT_EQ(w->helpDirPath(), dir.path() + QStringLiteral("/Help"));
    EXPECT_TRUE(prompter.messages().isEmpty());
    // The tab width with no settings file present.
    EXPECT_EQ(w->tabWidth(), 3);
    // Nothing pending from start-up turns into unsaved work later.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->documentChanged());
    // Closing an unchanged document asks nothing, so no answer was scripted.
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(MainWindowTest, MissingHelpFileIsReportedAndStartUpGoesOn)
{
    // Only the case of the name differs. On a file system that tells cases apart the file must
    // count as missing, or the message would not come.
    QFile::remove(dir.file(QStringLiteral("Help/00CPhelp.txt")));
    dir.write(QStringLiteral("Help/00cphelp.txt"), "wrong case\r\n");
    auto w = start();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("eep!"));
    EXPECT_TRUE(prompter.messages()[0].prompt.startsWith(QStringLiteral("Cannot locate 00CPhelp.txt\r\n")));
    // Without the help file there is no help folder to offer, yet the window has started.
    EXPECT_TRUE(w->helpDirPath().isEmpty());
}

TEST_F(MainWindowTest, CommandLineFileIsLoadedNamedAndNotInTheHistory)
{
    const QString path = dir.write(QStringLiteral("fight.txt"), "/action {x} {y}\r\n");
    // The path is passed in double quotes, as some launchers do, and the quotes must be gone from
    // the title and the file name.
    auto w = start({ QLatin1Char('"') + path + QLatin1Char('"') });
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zarn Edit - ") + path);
    EXPECT_EQ(w->activeFileName(), path);
    EXPECT_FALSE(w->documentChanged());
    EXPECT_EQ(w->document().text(), QStringLiteral("/action {x} {y}\r\n"));
    // A plain document takes the regular colour and the editor font.
    w->editor().select(0, 5);
    EXPECT_EQ(w->editor().selColor(), w->colorSlot(0));
    EXPECT_EQ(w->editor().selFontName(), w->fontName());
    // The history is asked with the text as it is at that moment, so this is a function and not a
    // stored copy.
    const auto raw = [&w] { return w->document().rawText(); };
    // Loading leaves no history entry. The first typed key makes entry 1, equal to the whole
    // current text, and entry 2 stays empty.
    EXPECT_TRUE(w->undoRing().entry(1, raw()).isEmpty());
    // The five characters selected above are let go first, or the typed letter would replace them.
    w->editor().select(0, 0);
    type(*w, QStringLiteral("a"));
    EXPECT_TRUE(w->documentChanged());
    EXPECT_EQ(w->undoRing().entry(1, raw()), raw());
    EXPECT_TRUE(w->undoRing().entry(2, raw()).isEmpty());
}

TEST_F(MainWindowTest, CommandLineFileThatCannotBeLoadedLeavesAnEmptyNamelessEditor)
{
    // Only the name is made up here; no file is written, so loading has to fail.
    const QString path = dir.file(QStringLiteral("gone.txt"));
    auto w = start({ path });
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("eep!"));
    EXPECT_TRUE(prompter.messages()[0].prompt.contains(path));
    EXPECT_TRUE(w->activeFileName().isEmpty());
    // The title falls back to the nameless form, so the path that failed is not shown as if it
    // were open.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zarn Edit - v1.1.5"));
}

// ---- unsaved work, open and save ---------------------------------------------

enum class Command { New, Open, Recent, Close };

// One row of the table of commands and answers. Where the document is unchanged no question may
// come; those rows hold Cancel, which would stop the command if it were asked after all.
struct FlowCase {
    const char* name;
    Command command;
    bool changed;
    MsgAnswer answer;
    // False in each row with Yes, even where the save succeeds: Yes saves, and the user then gives
    // the command again.
    bool carriedOut; // the command went ahead
    // Decides what the Save As dialog brings after Yes. Rows with other answers leave it at its
    // default, where it has no effect.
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
    // Serves both as the file the Open dialog returns and as the first recent entry, so the two
    // commands can be checked alike.
    const QString other = dir.write(QStringLiteral("other.txt"), "other text");
    for (const auto& c : cases) {
        const QString mine = dir.write(QStringLiteral("mine.txt"), "mine");
        auto w = start({ mine });
        // Puts the other file at index 0 of the recent list, the entry clicked below.
        w->fncRecentFiles(other);
        if (c.changed)
            type(*w, QStringLiteral("x"));
        prompter.reset();
        prompter.answer(c.answer);
        const QString savedAs = dir.file(QStringLiteral("saved.txt"));
        // An earlier row may have written this file; without the removal its old content could
        // pass for this row's save.
        QFile::remove(savedAs);
        // One file dialog is answered per row. After Yes it is Save As, which gets a path, a
        // folder or a cancel; otherwise it is Open, which gets the other file.
        if (!(c.changed && c.answer == MsgAnswer::Yes))
            prompter.answerFile(FileDialogAnswer { other, 3 });
        else if (c.saveAs == FlowCase::SaveAs::Succeeds)
            prompter.answerFile(FileDialogAnswer { savedAs, 1 });
        else if (c.saveAs == FlowCase::SaveAs::Fails)
            prompter.answerFile(FileDialogAnswer { dir.path(), 1 }); // a folder cannot be written
        else
            prompter.answerFile(std::nullopt);
        // Stays false for the commands that do not close the window; only the Close rows look at
        // it.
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
        // An unchanged document brings no message, a changed one brings the question, and a failed
        // save adds its own report, making two.
        EXPECT_EQ(msgs.size(), c.changed ? (failureShown ? 2 : 1) : 0) << c.name;
        EXPECT_EQ(!msgs.isEmpty() && msgs[0].prompt == kUnsaved, c.changed) << c.name;
        // The size is tested again here because EXPECT_EQ above goes on after a mismatch, and
        // index 1 would then be out of range.
        if (failureShown && msgs.size() == 2)
            EXPECT_TRUE(msgs[1].prompt.startsWith(QStringLiteral("Unable to save the file"))) << c.name;
        if (c.saveAs == FlowCase::SaveAs::Succeeds) {
            // "x" was typed before the loaded "mine", so the saved bytes show that the edited text
            // was written and not the file as it was opened.
            EXPECT_EQ(TempDir::read(savedAs), QByteArray("xmine")) << c.name;
            EXPECT_FALSE(w->documentChanged()) << c.name << ": saved, though the command was not carried out";
            EXPECT_EQ(w->activeFileName(), savedAs) << c.name;
        }
        // A save that failed leaves the work unsaved, so the question will come again next time.
        if (failureShown)
            EXPECT_TRUE(w->documentChanged()) << c.name;
        if (c.changed) {
            EXPECT_EQ(msgs[0].style, MsgStyle::YesNoCancelWarning) << c.name;
            EXPECT_EQ(msgs[0].title, QStringLiteral("eep!")) << c.name;
        }
        // Record 0 is the question and record 1 the file dialog, which must be the saving kind.
        if (c.answer == MsgAnswer::Yes && c.changed)
            EXPECT_TRUE(prompter.records()[1].file.save) << c.name << ": Yes runs Save As";
        switch (c.command) {
        case Command::New:
            // New went ahead exactly when the text is empty; in the other rows the typed "xmine"
            // is still there.
            EXPECT_EQ(w->document().text().isEmpty(), c.carriedOut) << c.name;
            break;
        case Command::Open:
        case Command::Recent:
            // The active name tells whether the other file was opened. If it was not, the old text
            // has to be whole, since the editor may only be emptied once the command is sure to go
            // ahead.
            EXPECT_EQ(w->activeFileName() == other, c.carriedOut) << c.name;
            if (!c.carriedOut)
                EXPECT_EQ(w->document().text(), QStringLiteral("xmine")) << c.name << ": nothing emptied";
            break;
        case Command::Close:
            EXPECT_EQ(closed, c.carriedOut) << c.name;
            break;
        }
        // A new or freshly opened document starts unchanged. Close is left out, as it puts no
        // other document in place.
        if (c.carriedOut && c.command != Command::Close)
            EXPECT_FALSE(w->documentChanged()) << c.name;
    }
}

// The accessibility bus and input methods edit the document without a key
// event; such an edit is the user's work too.
TEST_F(MainWindowTest, EditNotMadeByAKeyIsUnsavedWork)
{
    auto w = start();
    // A cursor on the underlying text document inserts text without going through the key
    // handlers, as an input method does.
    QTextCursor c(w->document().textDocument());
    c.insertText(QStringLiteral("spoken"));
    // The edit may be taken up only on the next turn of the event loop, so one is run before
    // anything is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->documentChanged());
    const QString raw = w->document().rawText();
    EXPECT_EQ(w->undoRing().entry(1, raw), QStringLiteral("spoken")) << "recorded for undo";
    // Cancel makes close return false, which shows that the edit was held to be unsaved work.
    prompter.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(w->close());
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].prompt, kUnsaved);
}

TEST_F(MainWindowTest, CancelledOpenLeavesTheDocumentAsItWas)
{
    const QString mine = dir.write(QStringLiteral("mine.txt"), "mine");
    auto w = start({ mine });
    type(*w, QStringLiteral("x"));
    // The user gives up the changes with No but then cancels the file dialog. Nothing may be
    // thrown away until a file has really been chosen.
    prompter.answer(MsgAnswer::No);
    prompter.answerFile(std::nullopt);
    w->mnuOpen_Click();
    EXPECT_EQ(w->document().text(), QStringLiteral("xmine"));
    EXPECT_TRUE(w->documentChanged());
    EXPECT_EQ(w->activeFileName(), mine);
    // Record 0 is the unsaved-work question, record 1 the Open dialog.
    EXPECT_EQ(prompter.records()[1].file.filter,
        QStringLiteral("Rich Text (*.rtf)|*.rtf|Plain Text (*.txt)|*.txt|All Files|*.*"));
    // Filters count from 1, so 3 is the last of the three, "All Files".
    EXPECT_EQ(prompter.records()[1].file.filterIndex, 3);
}

// The previous document's history never reaches the next one: undos after
// New or Open cannot bring its text back for a Save to write over the new
// file. An edit of the new document is still taken back, to its text.
TEST_F(MainWindowTest, AnotherDocumentStartsAHistoryOfItsOwn)
{
    const struct {
        const char* name;
        Command command;
        const char* text; // of the new document
    } cases[] = {
        { "new", Command::New, "" },
        { "open", Command::Open, "other text" },
        { "recent", Command::Recent, "other text" },
    };
    // Each row starts from "mine" with history in both directions, switches to another document,
    // and then tries to reach the old text by undo and redo.
    const QString other = dir.write(QStringLiteral("other.txt"), "other text");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString mine = dir.write(QStringLiteral("mine.txt"), "mine");
        auto w = start({ mine });
        w->fncRecentFiles(other);
        // Two keys make two undo steps. Taking "y" back leaves "xmine", with one step still to
        // undo and one to redo.
        type(*w, QStringLiteral("xy"));
        key(*w, Qt::Key_Z, Qt::ControlModifier); // something to redo, too
        ASSERT_EQ(w->document().text(), QStringLiteral("xmine"));
        prompter.reset();
        prompter.answer(MsgAnswer::No);
        prompter.answerFile(FileDialogAnswer { other, 3 });
        if (c.command == Command::New)
            w->mnuNew_Click();
        else if (c.command == Command::Open)
            w->mnuOpen_Click();
        else
            w->mnuRecentFiles_Click(0);
        const QString text = QString::fromLatin1(c.text);
        ASSERT_EQ(w->document().text(), text);
        // The redo side is checked directly, since a "y" left there could come back into the new
        // document.
        EXPECT_TRUE(w->redoStack().isEmpty());
        // Two undos and a redo try both directions. The text and its unchanged state have to
        // survive all three.
        key(*w, Qt::Key_Z, Qt::ControlModifier);
        key(*w, Qt::Key_Z, Qt::ControlModifier);
        key(*w, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(w->document().text(), text);
        EXPECT_FALSE(w->documentChanged());
        if (text.isEmpty())
            continue; // an empty entry is never undone to
        // The new document does have a history of its own: the first undo takes "z" away, and the
        // second must stop at the loaded text instead of going on to "xmine".
        w->editor().setSelStart(0);
        type(*w, QStringLiteral("z"));
        key(*w, Qt::Key_Z, Qt::ControlModifier);
        key(*w, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(w->document().text(), text);
    }
}

TEST_F(MainWindowTest, SaveAsWritesNamesAndListsTheFile)
{
    auto w = start();
    type(*w, QStringLiteral("hello"));
    const QString path = dir.file(QStringLiteral("new.txt"));
    // The dialog's answer is put in place before the click, because the save runs to its end
    // inside the call.
    prompter.answerFile(FileDialogAnswer { path, 1 });
    w->mnuSaveIt_Click(); // unnamed: Save As
    EXPECT_EQ(TempDir::read(path), QByteArray("hello"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zarn Edit - ") + path);
    EXPECT_FALSE(w->documentChanged());
    // A file saved under a new name goes to the top of the recent list.
    EXPECT_EQ(w->recentFiles().at(0), path);
    type(*w, QStringLiteral("!"));
    w->mnuSaveIt_Click(); // named: no dialog
    // The only record is still the first dialog, so the second save asked nothing at all.
    EXPECT_EQ(prompter.records().size(), 1);
    EXPECT_EQ(TempDir::read(path), QByteArray("hello!"));
}

// New forgets how the file before it was stored: a new document is saved
// the program's own way.
TEST_F(MainWindowTest, NewAfterABomAndLineFeedFileSavesUtf8WithoutBomAndCrLf)
{
    // The old file has both traits that must not carry over: the three-byte mark at its start and
    // bare line feeds.
    const QString old = dir.write(QStringLiteral("bom.txt"), "\xEF\xBB\xBFold one\nold two\n");
    auto w = start({ old });
    // In memory the lines end in CR LF whatever the file used, so how the file was stored has to
    // be remembered apart from the text.
    ASSERT_EQ(w->document().text(), QStringLiteral("old one\r\nold two\r\n"));
    action(*w, "mnuNew")->trigger();
    ASSERT_TRUE(w->document().text().isEmpty());
    type(*w, QStringLiteral("first"));
    QTest::keyClick(&w->editor(), Qt::Key_Return);
    type(*w, QStringLiteral("second "));
    // The key event carries the letter as its text. Two bytes, C3 A9, in the saved file then show
    // UTF-8, and a file that begins with "first" shows that no mark was written.
    QTest::sendKeyEvent(QTest::Click, &w->editor(), Qt::Key_Eacute, QStringLiteral("\u00e9"), Qt::NoModifier);
    const QString path = dir.file(QStringLiteral("new.txt"));
    prompter.answerFile(FileDialogAnswer { path, 2 });
    action(*w, "mnuSaveAs")->trigger();
    EXPECT_EQ(TempDir::read(path), QByteArray("first\r\nsecond \xC3\xA9"));
    // New also dropped the old name, so the save did not touch that file.
    EXPECT_EQ(TempDir::read(old), QByteArray("\xEF\xBB\xBFold one\nold two\n"));
}

TEST_F(MainWindowTest, FailedSaveKeepsTheDocumentChangedAndTheOldFileWhole)
{
    const QString path = dir.write(QStringLiteral("keep.txt"), "old content");
    auto w = start({ path });
    type(*w, QStringLiteral("new "));
    // A folder cannot be opened for writing, so a save to its name fails whatever rights the test
    // runs with.
    QDir(dir.path()).mkdir(QStringLiteral("adir"));
    prompter.answerFile(FileDialogAnswer { dir.file(QStringLiteral("adir")), 1 });
    EXPECT_FALSE(w->mnuSaveAs_Click());
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("eep!"));
    EXPECT_TRUE(prompter.messages()[0].prompt.contains(dir.file(QStringLiteral("adir"))));
    EXPECT_TRUE(w->documentChanged());
    // The document keeps its former name, so a later Save still goes to the file it came from.
    EXPECT_EQ(w->activeFileName(), path);
    // The failed target is not listed, and neither is the file from the command line, so the list
    // is empty.
    EXPECT_TRUE(w->recentFiles().at(0).isEmpty());
    EXPECT_EQ(TempDir::read(path), QByteArray("old content"));
}

TEST_F(MainWindowTest, DocumentKindComesFromTheNameAlone)
{
    const QString upper = dir.write(QStringLiteral("script.RTF"), "{\\rtf1\\ansi plain words\\par}");
    auto w = start({ upper });
    // ".RTF" is a plain-text name: the file opens by its content but saves as plain text.
    EXPECT_EQ(w->document().text(), QStringLiteral("plain words"));
    w->mnuSaveIt_Click();
    EXPECT_EQ(TempDir::read(upper), QByteArray("plain words"));
    // Only the lower-case ending names rich text; "a.Rtf" is treated like ".RTF" above.
    EXPECT_TRUE(frmMain::isRichTextName(QStringLiteral("a.rtf")));
    EXPECT_FALSE(frmMain::isRichTextName(QStringLiteral("a.Rtf")));
}

TEST_F(MainWindowTest, RecentEntryWhoseFileIsGoneIsReportedBeforeAnyQuestion)
{
    auto w = start();
    // An entry can be added without the file being there, which makes a recent file that has since
    // been deleted.
    w->fncRecentFiles(dir.file(QStringLiteral("deleted.txt")));
    type(*w, QStringLiteral("work"));
    // The file is looked for before the unsaved-work question. That leaves one message, although
    // "work" is not saved, and the user is not asked to give work up for nothing.
    w->mnuRecentFiles_Click(0);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(
        prompter.messages()[0].prompt, QStringLiteral("The file you're trying to open does not exist!"));
    // The entry stays in the list after the report, and its menu item stays visible; the empty
    // entry after it is hidden.
    EXPECT_EQ(w->recentFiles().at(0), dir.file(QStringLiteral("deleted.txt")));
    EXPECT_EQ(w->document().text(), QStringLiteral("work"));
    EXPECT_TRUE(action(*w, "mnuRecentFiles0")->isVisible());
    EXPECT_FALSE(action(*w, "mnuRecentFiles1")->isVisible());
}

// ---- settings file ----------------------------------------------------------

TEST_F(MainWindowTest, CloseWritesTheSettingsFile)
{
    auto w = start();
    w->fncRecentFiles(QStringLiteral("/tmp/a&b.txt"));
    // Qt reads a single '&' in a caption as a shortcut mark, so the menu doubles it, while the
    // settings file keeps the path as it is.
    EXPECT_EQ(action(*w, "mnuRecentFiles0")->text(), QStringLiteral("/tmp/a&&b.txt"));
    // The viewer is opened only to see that closing the main window takes it along.
    w->mnuHelp_Click();
    ASSERT_TRUE(w->popUp().isVisible());
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->popUp().isVisible()) << "the viewer closes with the main window";
    const QByteArray ini = TempDir::read(dir.file(QStringLiteral("Zarn_Edit.ini")));
    // The settings file begins with the colour section and its lines end in CR LF.
    EXPECT_TRUE(ini.startsWith("[Colors]\r\n"));
    EXPECT_TRUE(ini.contains("RecentFileName=/tmp/a&b.txt\r\n"));
    // The next start reads it back.
    auto again = start();
    EXPECT_EQ(again->recentFiles().at(0), QStringLiteral("/tmp/a&b.txt"));
}

// An entry no path can be is dropped as it is read, so the File menu never
// has to lay out a caption of megabytes.
TEST_F(MainWindowTest, RecentEntryLongerThanAPathIsDropped)
{
    // A slash and 4095 letters make 4096 characters, the longest path still accepted. The last
    // line of the file is the same with a "q" added, 4097 characters, and must be dropped.
    const QByteArray longest = "/" + QByteArray(4095, 'p');
    dir.write(QStringLiteral("Zarn_Edit.ini"),
        "RecentFileName=/kept.txt\r\nRecentFileName=/" + QByteArray(10 << 20, 'x')
            + "\r\nRecentFileName=" + longest + "\r\nRecentFileName=" + longest + "q\r\n");
    auto w = start();
    // Later lines go in front, so the last accepted path is entry 0 and "/kept.txt" entry 1. The
    // two overlong lines take no place, and entry 2 is empty.
    EXPECT_EQ(w->recentFiles().at(0), QString::fromLatin1(longest));
    EXPECT_EQ(w->recentFiles().at(1), QStringLiteral("/kept.txt"));
    EXPECT_TRUE(w->recentFiles().at(2).isEmpty());
    EXPECT_FALSE(action(*w, "mnuRecentFiles2")->isVisible());
}

TEST_F(MainWindowTest, WindowPlaceSurvivesSaveLoadSave)
{
    // Only the lines of the window's place are compared, so other settings cannot upset the test.
    const auto lines = [](const QByteArray& ini) {
        QList<QByteArray> out;
        for (const QByteArray& l : ini.split('\n'))
            if (l.startsWith("Main"))
                out << l;
        return out;
    };
    dir.write(QStringLiteral("Zarn_Edit.ini"),
        "MainTop=1234\r\nMainLeft=2000\r\nMainHeight=6007\r\nMainWidth=9001\r\n");
    // The window writes its place on closing, and the next start reads what was written.
    start()->close();
    const QByteArray first = TempDir::read(dir.file(QStringLiteral("Zarn_Edit.ini")));
    start()->close();
    const QByteArray second = TempDir::read(dir.file(QStringLiteral("Zarn_Edit.ini")));
    ASSERT_EQ(lines(first).size(), 4);
    EXPECT_EQ(lines(first), lines(second));
    // At 15 twips a pixel, 2000 twips become 133 whole pixels, written back as 133 * 15 = 1995.
    // That divides evenly, so the second round changes nothing and the window does not creep from
    // start to start.
    EXPECT_TRUE(first.contains("MainLeft=1995\r\n")) << "2000 twips is 133.3 pixels";
}

// Options the settings file has no line for live in a file beside it, so
// the settings file keeps exactly its lines and lines we do not know survive.
TEST_F(MainWindowTest, LineNumbersAreKeptBesideTheSettingsFile)
{
    const QString extra = dir.file(QStringLiteral("Zarn_Edit.extra.ini"));
    // A line the program does not know. It has to come through both saves unchanged and in its
    // place, ahead of the known options.
    dir.write(QStringLiteral("Zarn_Edit.extra.ini"), "Later=kept\r\n");
    auto w = start();
    QAction* lines = action(*w, "mnuLineNumbers");
    EXPECT_FALSE(lines->isChecked());
    EXPECT_FALSE(w->editor().lineNumbers());
    lines->trigger();
    EXPECT_TRUE(w->editor().lineNumbers());
    EXPECT_TRUE(w->close());
    // The whole file is compared, so a new option or another order of the lines has to be entered
    // here and in the check after the second close.
    EXPECT_EQ(TempDir::read(extra),
        QByteArray("Later=kept\r\nLineNumbers=True\r\nTypeOverClosers=False\r\nLiveColours="
                   "False\r\nShowProblems=True\r\n"));
    EXPECT_FALSE(TempDir::read(dir.file(QStringLiteral("Zarn_Edit.ini"))).contains("LineNumbers"));

    auto again = start();
    EXPECT_TRUE(action(*again, "mnuLineNumbers")->isChecked());
    EXPECT_TRUE(again->editor().lineNumbers());
    // Switched off again, the option is written as False and its line is not dropped.
    action(*again, "mnuLineNumbers")->trigger();
    EXPECT_TRUE(again->close());
    EXPECT_EQ(TempDir::read(extra),
        QByteArray("Later=kept\r\nLineNumbers=False\r\nTypeOverClosers=False\r\nLiveColours="
                   "False\r\nShowProblems=True\r\n"));
}

// Typing over closers is ours and off at first; the file beside the
// settings file keeps it, and the next start types over from the first key.
TEST_F(MainWindowTest, TypingOverClosersIsKeptBesideTheSettingsFile)
{
    const QString extra = dir.file(QStringLiteral("Zarn_Edit.extra.ini"));
    auto w = start();
    QAction* typeOver = action(*w, "mnuTypeOverClosers");
    ASSERT_TRUE(typeOver);
    EXPECT_TRUE(typeOver->isCheckable());
    EXPECT_FALSE(typeOver->isChecked());
    // The mark for items that are not in the designed menus; MenusReadAsDesigned passes over items
    // that carry it.
    EXPECT_TRUE(typeOver->property("beyondParts").toBool());
    EXPECT_EQ(typeOver->parent(), w->menus().menu(QStringLiteral("mnuOptions")));
    typeOver->trigger();
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(TempDir::read(extra).contains("TypeOverClosers=True\r\n"));

    auto again = start();
    EXPECT_TRUE(action(*again, "mnuTypeOverClosers")->isChecked());
    // After "{" is typed, completion puts in its closer. With typing over on, the typed "}" steps
    // past that closer, so only one is in the text.
    type(*again, QStringLiteral(" {x}"));
    EXPECT_EQ(again->document().text(), QStringLiteral(" {x}"));
    action(*again, "mnuTypeOverClosers")->trigger();
    // The text is emptied so the same keys can be tried with the option off. The typed "}" then
    // goes in beside the completed one, giving two.
    again->document().setText(QString());
    type(*again, QStringLiteral(" {x}"));
    EXPECT_EQ(again->document().text(), QStringLiteral(" {x}}"));
    prompter.answer(MsgAnswer::No); // the unsaved work
    EXPECT_TRUE(again->close());
    EXPECT_TRUE(TempDir::read(extra).contains("TypeOverClosers=False\r\n"));
}

// The partner of the bracer at the caret is tinted in the view only, from
// the scheme's background, and follows a new background.
TEST_F(MainWindowTest, ThePartnerBracerIsTintedFromTheBackground)
{
    auto w = start();
    w->document().setText(QStringLiteral("/x {a (b)} c"));
    // The opening brace is at offset 3 and its partner at 9. The round pair between them, at 6 and
    // 8, must not be tinted.
    w->editor().setSelStart(3);
    // The tint is brought up to date from the event loop and not inside the call that moves the
    // caret, so the loop has to run first.
    QTest::qWait(1);
    // Reads back the extra selections, which Qt draws over the text without making them part of
    // the document.
    const auto tints = [&] {
        QList<int> at;
        QList<QColor> colors;
        for (const QTextEdit::ExtraSelection& x : w->editor().extraSelections()) {
            at << x.cursor.selectionStart();
            colors << x.format.background().color();
        }
        return std::pair { at, colors };
    };
    auto [at, colors] = tints();
    EXPECT_EQ(at, (QList<int> { 3, 9 }));
    ASSERT_EQ(colors.size(), 2);
    EXPECT_EQ(colors[0], toQColor(bracers::PartnerHighlight::pairTint(w->colorSlot(5))));
    // Slot 5 is the background. With black there, the tint has to be worked out anew, though
    // neither the caret nor the text has moved.
    w->SetColorArray(5, ColorValue(0x000000));
    QTest::qWait(1);
    std::tie(at, colors) = tints();
    ASSERT_EQ(colors.size(), 2);
    EXPECT_EQ(colors[0], toQColor(bracers::PartnerHighlight::pairTint(ColorValue(0x000000))));
    EXPECT_FALSE(w->documentChanged());
}

TEST_F(MainWindowTest, UnwritableSettingsFileIsReportedAndTheCloseGoesOn)
{
    // A folder with the settings file's name cannot be written as a file.
    QDir(dir.path()).mkdir(QStringLiteral("Zarn_Edit.ini"));
    auto w = start();
    // Whatever start-up had to say about it is cleared, so the count below is for the close alone.
    prompter.clear();
    EXPECT_TRUE(w->close());
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("eep!"));
    EXPECT_TRUE(prompter.messages()[0].prompt.contains(QStringLiteral("Zarn_Edit.ini")));
}

// ---- help -------------------------------------------------------------------

TEST_F(MainWindowTest, HelpAndInfoShowsTheHelpFileOrTheNotice)
{
    dir.write(QStringLiteral("Help/Zarn_Edit_HELP.txt"), "line one\r\nline two");
    auto w = start();
    action(*w, "mnuHelp")->trigger();
    EXPECT_EQ(w->popUp().windowTitle(), QStringLiteral("Zarn Edit -- About"));
    // The viewer returns its lines joined by a bare line feed, whatever the file used.
    EXPECT_EQ(w->popUp().txtMain()->toPlainText(), QStringLiteral("line one\nline two"));
    EXPECT_TRUE(w->popUp().isVisible());
    // A window with its title on the accessibility bus, not a bare pane.
    QAccessibleInterface* viewer = QAccessible::queryAccessibleInterface(&w->popUp());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->role(), QAccessible::Dialog);
    EXPECT_EQ(viewer->text(QAccessible::Name), QStringLiteral("Zarn Edit -- About"));
    // The file is taken away while the window runs. The second click must notice, so the help has
    // to be read at each click and not kept from the first.
    QFile::remove(dir.file(QStringLiteral("Help/Zarn_Edit_HELP.txt")));
    w->mnuHelp_Click();
    EXPECT_TRUE(w->popUp().txtMain()->toPlainText().startsWith(QStringLiteral(
        "This should have opened up a file in your 'help' directory called 'Zarn_Edit_HELP.txt'.")));
    // The notice is a single paragraph, with no line break in it.
    EXPECT_FALSE(w->popUp().txtMain()->toPlainText().contains(QLatin1Char('\n')));
}

// A help file of one line of megabytes: the viewer keeps its first 65,536
// characters and says what it left out, and the lines after it stay whole.
TEST_F(MainWindowTest, HelpWithAnEndlessLineShowsItCut)
{
    // 10 << 20 is 10,485,760 letters on one line, far beyond the limit, followed by a short line
    // that must come through whole.
    dir.write(QStringLiteral("Help/Zarn_Edit_HELP.txt"), QByteArray(10 << 20, 'h') + "\r\nlast line");
    auto w = start();
    w->mnuHelp_Click();
    const QString shown = w->popUp().txtMain()->toPlainText();
    // The count left out is 10,485,760 - 65,536 = 10,420,224. %L1 groups its digits by the locale,
    // so the expected text is formed in the same way.
    const QString note = QStringLiteral(" [\u2026 the rest of this line, %L1 characters, was left out]")
                             .arg((10 << 20) - 65536);
    EXPECT_EQ(shown, QString(65536, u'h') + note + QStringLiteral("\nlast line"));
}

TEST(LongLinesCut, KeepsTheHeadOfEachLongLineAndMovesTheCaret)
{
    // The long line is 65,536 letters and four more, so the note says four. The row with the emoji
    // needs the same count: the limit would fall between the two halves of its pair, so the cut
    // moves one back, to 65,535, and leaves out both halves and "bb".
    const QString note = QStringLiteral(" [\u2026 the rest of this line, 4 characters, was left out]");
    const QString head(65536, u'a');
    const QString line = head + QStringLiteral("bbbb");
    // The caret moves with the text. Inside the kept head it stays; in what was left out it goes
    // to the end of the head, 65538 to 65536; after a cut it shifts by the note's length less the
    // four characters, once for each cut line before it.
    const struct {
        const char* name;
        QString text;
        int caret;
        QString shown;
        int caretShown;
    } cases[] = {
        { "short lines stay", QStringLiteral("ab\ncd"), 4, QStringLiteral("ab\ncd"), 4 },
        { "at the limit stays", head, 10, head, 10 },
        { "caret in the kept head", line + u'\n' + u'z', 5, head + note + u'\n' + u'z', 5 },
        { "caret in what was left out", line, 65538, head + note, 65536 },
        { "caret after the cut", line + QStringLiteral("\nzz"), 65542, head + note + QStringLiteral("\nzz"),
            int(65536 + note.size() + 2) },
        { "two cut lines", line + u'\n' + line + QStringLiteral("\nz"), 2 * 65541 + 1,
            head + note + u'\n' + head + note + QStringLiteral("\nz"), int(2 * (65537 + note.size()) + 1) },
        { "a pair is never split", QString(65535, u'a') + QStringLiteral("\U0001F600bb"), 0,
            QString(65535, u'a') + note, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The function changes the caret through the pointer, so it gets a copy and the table
        // stays as written.
        int caret = c.caret;
        EXPECT_EQ(withLongLinesCut(c.text, &caret), c.shown);
        EXPECT_EQ(caret, c.caretShown);
    }
}

// ---- menus and toolbar --------------------------------------------------------

// What the subsystems register, asked of them directly, and the window's own
// commands: the items that must show.
QStringList registeredItems()
{
    // The installers run against a fake host and registry, so these names come from the subsystems
    // themselves and not from the window under test.
    zarntest::FakeHost host;
    zarntest::FakeRegistry registry;
    installColorizerCommands(registry, host);
    installBracerCommands(registry, host);
    installCompilerCommands(registry, host);
    QStringList names = registry.names;
    // The window's own commands are listed by hand. A new one has to be added here, or the menu
    // tests will expect its item to be absent.
    names << QStringLiteral("mnuLiveColors") << QStringLiteral("mnuShowProblems")
          << QStringLiteral("mnuProblems") << QStringLiteral("mnuNextProblem")
          << QStringLiteral("mnuPreviousProblem");
    names << QStringLiteral("mnuNew") << QStringLiteral("mnuOpen") << QStringLiteral("mnuSaveIt")
          << QStringLiteral("mnuSaveAs") << QStringLiteral("mnuExit") << QStringLiteral("mnuWordWrap")
          << QStringLiteral("mnuAutoCompleteBracers") << QStringLiteral("mnuHelp")
          << QStringLiteral("mnuBold") << QStringLiteral("mnuItalic") << QStringLiteral("mnuUnderline")
          << QStringLiteral("mnuFont") << QStringLiteral("mnuSetBookMark")
          << QStringLiteral("mnuGoToBookmark") << QStringLiteral("mnuPopUpCut")
          << QStringLiteral("mnuPopUpCopy") << QStringLiteral("mnuPopUpPaste")
          << QStringLiteral("mnuPopUpSetBookmark") << QStringLiteral("mnuPopUpGotoBookmark")
          << QStringLiteral("mnuSetTabs") << QStringLiteral("mnuSetCommandCharacter")
          << QStringLiteral("mnuFind") << QStringLiteral("mnuFindNext") << QStringLiteral("mnuReplace")
          << QStringLiteral("mnuCmdProcPicker") << QStringLiteral("mnuTools_AnsiProcs")
          << QStringLiteral("mnuAscChrCalc") << QStringLiteral("mnuDBDialog") << QStringLiteral("mnuUndo")
          << QStringLiteral("mnuRedo") << QStringLiteral("mnuFindPrevious") << QStringLiteral("mnuGoToLine")
          << QStringLiteral("mnuLineNumbers") << QStringLiteral("mnuCompleteWord")
          << QStringLiteral("mnuSyntaxHint") << QStringLiteral("mnuHelpForWord")
          << QStringLiteral("mnuCompleteFromHelp") << QStringLiteral("mnuTypeOverClosers");
    // The edit commands are numbered from 1, the recent files from 0.
    for (int i = 1; i <= 4; ++i)
        names << QStringLiteral("mnuCutCopyPaste%1").arg(i);
    for (int i = 0; i < kRecentFileEntries; ++i)
        names << QStringLiteral("mnuRecentFiles%1").arg(i);
    return names;
}

// A caption as a screen reader says it: mnemonic marks gone, "&&" one "&".
QString withoutMnemonics(const QString& caption)
{
    QString out;
    // A mark is skipped and the character after it is taken as it is. "&File" gives "File", "a&&b"
    // gives "a&b", and a lone mark at the very end is kept.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    return out;
}

// The recent-file entry an item stands for, or -1.
int recentIndex(const QString& item)
{
    // Compares whole names, so an item that merely begins like a recent entry is not taken for
    // one.
    for (int i = 0; i < kRecentFileEntries; ++i)
        if (item == QStringLiteral("mnuRecentFiles%1").arg(i))
            return i;
    return -1;
}

// Keeps the order. The tests pair items with table rows by position, and a hidden action in
// between would shift the pairs.
QList<QAction*> shown(const QList<QAction*>& actions)
{
    QList<QAction*> out;
    for (QAction* a : actions)
        if (a->isVisible())
            out << a;
    return out;
}

TEST_F(MainWindowTest, MenusShowTheTableItemsWhoseCommandsAreRegistered)
{
    auto w = start();
    // Makes one recent entry visible, and its '&' checks the caption that has to be escaped.
    w->fncRecentFiles(QStringLiteral("/tmp/a&b.txt"));
    // A command registered under a name the menu table lacks would have no item; the list of such
    // names has to be empty.
    EXPECT_TRUE(w->menus().unknownRegistrations().isEmpty())
        << w->menus().unknownRegistrations().join(u' ').toStdString();
    const QStringList registered = registeredItems();

    // Collects the captions of the menu bar in table order. The pop-up menu is not part of the
    // bar, so it is left out.
    QStringList bar;
    for (const TopMenu& t : topMenus()) {
        const QString name = QString::fromLatin1(t.name);
        SCOPED_TRACE(t.name);
        QMenu* menu = w->menus().menu(name);
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->title(), QString::fromLatin1(t.caption));
        if (name != QLatin1String(kPopUpMenu))
            bar << withoutMnemonics(menu->title());
        else
            EXPECT_EQ(w->menus().popUp(), menu);

        // The rows this menu should show: its separators, its registered items, and those recent
        // entries that hold a path.
        std::vector<const MenuEntry*> rows;
        for (const MenuEntry& e : menuTable()) {
            if (name != QLatin1String(e.menu))
                continue;
            const QString item = QString::fromLatin1(e.name ? e.name : "");
            // A recent-file entry shows only while it holds a path.
            const int recent = recentIndex(item);
            if (e.isSeparator()
                || (registered.contains(item) && (recent < 0 || !w->recentFiles().at(recent).isEmpty())))
                rows.push_back(&e);
        }
        const QList<QAction*> items = shown(menu->actions());
        // Items and rows are compared by index from here on, so a different count has to end the
        // test.
        ASSERT_EQ(items.size(), qsizetype(rows.size()));
        QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(menu);
        ASSERT_TRUE(acc);
        // The bus lists hidden actions too: the only hidden ones are the
        // empty recent-file entries, never an item of an unbuilt command.
        for (QAction* a : menu->actions())
            if (!a->isVisible())
                EXPECT_GE(recentIndex(a->objectName()), 0) << a->objectName().toStdString();
        for (size_t i = 0; i < rows.size(); ++i) {
            const MenuEntry& e = *rows[i];
            QAction* a = items[qsizetype(i)];
            SCOPED_TRACE(e.name ? e.name : "separator");
            ASSERT_EQ(a->isSeparator(), e.isSeparator());
            if (e.name)
                EXPECT_EQ(a->objectName(), QString::fromLatin1(e.name));
            if (e.isSeparator())
                continue;
            // Captions come from the table, except for a recent entry, which shows its path with
            // each '&' doubled.
            QString caption = QString::fromUtf8(e.caption);
            if (const int recent = recentIndex(a->objectName()); recent >= 0)
                caption = QString(w->recentFiles().at(recent)).replace(QLatin1Char('&'), QLatin1String("&&"));
            EXPECT_EQ(a->text(), caption);
            // Some rows name keys that are not set as a menu shortcut. For those the action must
            // have none, since the key would otherwise be taken before the editor sees it.
            EXPECT_EQ(a->shortcut(),
                e.keyUse == KeyUse::None ? QKeySequence() : QKeySequence(QString::fromLatin1(e.keys)));
            EXPECT_EQ(a->isCheckable(), e.checkable);
            EXPECT_EQ(a->isChecked(), e.checked);
            EXPECT_EQ(a->isEnabled(), e.enabled);
            // The accessible children include hidden actions, so the index is looked up in the
            // full list and not among the visible items.
            QAccessibleInterface* child = acc->child(int(menu->actions().indexOf(a)));
            ASSERT_TRUE(child);
            EXPECT_EQ(child->text(QAccessible::Name), withoutMnemonics(caption));
        }
    }

    QAccessibleInterface* menuBar = QAccessible::queryAccessibleInterface(w->menuBar());
    ASSERT_TRUE(menuBar);
    QStringList spoken;
    for (int i = 0; i < menuBar->childCount(); ++i)
        spoken << menuBar->child(i)->text(QAccessible::Name);
    // The spoken names are checked against the table first and then against words written out
    // here, which catches a slip in the table itself.
    EXPECT_EQ(spoken, bar);
    EXPECT_EQ(spoken, (QStringList { "File", "Edit", "Tools", "Options", "About" }));
}

// The menu bar as designed, written out here rather than read from the menu
// table, so a slip in the table shows. Each row: caption | shortcut | flags
// ("c" checkable, "x" checked, "d" disabled); "-" a separator. Our own
// additions to the menus are left out of the walk.
// Deleted without a close, the window first closes and deletes its tool
// windows: they call back into it as they close and go.
TEST_F(MainWindowTest, DeletingTheWindowWithEveryToolWindowOpenTakesThemAlong)
{
    auto w = start();
    w->document().setText(QStringLiteral("/echo {hit}")); // Find and Replace want text
    // Ten commands that each open a window and return at once, so all ten are open together.
    const char* const opens[]
        = { "mnuOptionsColors", "mnuCmdProcPicker", "mnuTools_AnsiProcs", "mnuAscChrCalc", "mnuDBDialog",
              "mnuHelp", "mnuFind", "mnuReplace", "mnuSetTabs", "mnuSetCommandCharacter" };
    for (const char* name : opens)
        action(*w, name)->trigger();
    // A QPointer turns null when its widget is deleted, so it can still be asked after the main
    // window has gone.
    QList<QPointer<QWidget>> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != w.get() && top->isVisible())
            windows.append(top);
    // Ten visible windows for ten commands: two commands sharing one, or one that opened nothing,
    // would show here.
    ASSERT_EQ(windows.size(), int(std::size(opens)));
    // The main window is destroyed while still open, with no close call before it.
    w.reset();
    for (const QPointer<QWidget>& window : windows)
        EXPECT_FALSE(window);
}

// A row such as "Find Next|F3|d" means the caption, the key F3, and disabled at the start. Each
// menu is compared as one list, so order, spacing inside captions and start-up ticks all have to
// match.
TEST_F(MainWindowTest, MenusReadAsDesigned)
{
    auto w = start();
    const std::vector<std::pair<const char*, QStringList>> designed = {
        { "mnuFile",
            { "New|Ctrl+N|", "Open File...|Ctrl+O|", "Save|Ctrl+S|", "Save As...||", "-", "Exit||", "-" } },
        { "mnuEdit",
            { "Cut|Ctrl+X|", "Copy|Ctrl+C|", "Paste|Ctrl+V|", "Select All|Ctrl+A|", "-", "Bold|Ctrl+B|",
                "Italic|Ctrl+I|", "Underline|Ctrl+U|", "-", "Colorize All||", "Colorize Selected Text||", "-",
                "Find|Ctrl+F|", "Find Next|F3|d", "Replace|Ctrl+H|" } },
        { "mnuTools",
            { "Command/Proc Picker|Ctrl+P|", "Ansi Proc Selector||", "Asc()/Chr() Calc||",
                "Database Checker TEST||", "-", "Find Next Bracer (reverse)     Ctrl+[||",
                "Find Next Bracer (forward)     Ctrl+]||", "Find Matching Bracer              Ctrl+\\||",
                "Show Active Progress (slower)|Shift+F12|cx", "Selected Text Bracer Check|F12|", "-",
                "Add Notes to Compiled Output||cx", "Add Cr/Lf Between Commands||cx",
                "Compile \"ZarnSC\" style Script||", "-", "Set Bookmark|Shift+F1|", "GoTo Bookmark|F1|" } },
        { "mnuOptions",
            { "Font||", "Colors||", "Set Tabs||", "Word Wrap||cx", "Set Command Character||",
                "Auto-Complete Bracers||cx" } },
        { "mnuAbout", { "Help And Info||" } },
        { "mnuPopUp", { "Cut||", "Copy||", "Paste||", "-", "Set Bookmark||", "Go to Bookmark||" } },
    };
    for (const auto& [name, rows] : designed) {
        SCOPED_TRACE(name);
        QMenu* menu = w->menus().menu(QString::fromLatin1(name));
        ASSERT_TRUE(menu);
        QStringList seen;
        // Hidden actions are the empty recent-file entries: they show only
        // with a path.
        for (QAction* a : menu->actions()) {
            // The separator that ends the File menu's rows stands before the recent entries, which
            // are hidden here.
            if (a->property("beyondParts").toBool() || !a->isVisible())
                continue;
            if (a->isSeparator()) {
                seen << QStringLiteral("-");
                continue;
            }
            QString flags;
            if (a->isCheckable())
                flags += QLatin1Char('c');
            if (a->isChecked())
                flags += QLatin1Char('x');
            if (!a->isEnabled())
                flags += QLatin1Char('d');
            seen << a->text() + QLatin1Char('|') + a->shortcut().toString() + QLatin1Char('|') + flags;
        }
        EXPECT_EQ(seen, rows);
    }
}

TEST_F(MainWindowTest, ToolbarButtonsStandInTableOrderAndTriggerTheirItems)
{
    auto w = start();
    const QStringList registered = registeredItems();
    QToolBar* bar = w->findChild<QToolBar*>(QStringLiteral("tlbMain"));
    ASSERT_TRUE(bar);
    // The buttons expected are the table rows with a toolbar key whose command is registered, in
    // table order.
    std::vector<const MenuEntry*> rows;
    for (const MenuEntry& e : menuTable())
        if (e.toolKey && registered.contains(QString::fromLatin1(e.name)))
            rows.push_back(&e);
    const QList<QAction*> buttons = shown(bar->actions());
    ASSERT_EQ(buttons.size(), qsizetype(rows.size()));
    // Counted without the visibility filter, so a button that is there but hidden fails too.
    EXPECT_EQ(bar->actions().size(), buttons.size()) << "no hidden button for the bus to list";
    ASSERT_FALSE(rows.empty());
    for (size_t i = 0; i < rows.size(); ++i) {
        const MenuEntry& e = *rows[i];
        SCOPED_TRACE(e.toolKey);
        QAction* button = buttons[qsizetype(i)];
        const QString key = QString::fromLatin1(e.toolKey);
        const QString tip = QString::fromUtf8(e.toolTip);
        EXPECT_EQ(button->objectName(), key);
        EXPECT_EQ(button->toolTip(), tip);
        QWidget* widget = bar->widgetForAction(button);
        ASSERT_TRUE(widget);
        EXPECT_EQ(widget->objectName(), key);
        QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(widget);
        ASSERT_TRUE(acc);
        // Named by its tool tip exactly, "..." included.
        EXPECT_EQ(acc->text(QAccessible::Name), withoutMnemonics(tip));
        QAction* item = w->menus().action(QString::fromLatin1(e.name));
        ASSERT_TRUE(item);
        // The spy listens on the menu item and not on the button, so the click has to reach the
        // command by way of its item.
        QSignalSpy triggered(item, &QAction::triggered);
        // A cancel is scripted in each round, so a button that opens a file dialog comes back
        // without touching a file.
        prompter.answerFile(std::nullopt); // Open and Save As ask for a file
        // A real click on the button's widget, which would miss if the button were disabled or did
        // not take the mouse.
        QTest::mouseClick(widget, Qt::LeftButton);
        EXPECT_EQ(triggered.count(), 1);
    }
}

TEST_F(MainWindowTest, StatusPanelsFollowTheToggles)
{
    auto w = start();
    StatusBar& s = w->statusBarPanels();
    QAction* autoComplete = action(*w, "mnuAutoCompleteBracers");
    QAction* wrap = action(*w, "mnuWordWrap");
    EXPECT_EQ(s.panelText(2), QStringLiteral("{}"));
    EXPECT_TRUE(s.panelEnabled(2));
    EXPECT_EQ(s.panelText(3), QStringLiteral("WR"));
    EXPECT_TRUE(s.panelEnabled(3));
    // The signal is sent directly, as a click on the panel would send it. Panel 2 stands for
    // bracer completion and panel 3 for word wrap.
    emit s.PanelClick(2);
    // Switched off, the panel keeps its width in characters by showing a space for the closer, and
    // is greyed.
    EXPECT_EQ(s.panelText(2), QStringLiteral("{ "));
    EXPECT_FALSE(s.panelEnabled(2));
    EXPECT_FALSE(autoComplete->isChecked());
    emit s.PanelClick(2);
    EXPECT_EQ(s.panelText(2), QStringLiteral("{}"));
    EXPECT_TRUE(autoComplete->isChecked());
    emit s.PanelClick(3);
    EXPECT_FALSE(s.panelEnabled(3));
    EXPECT_FALSE(wrap->isChecked());
    EXPECT_EQ(w->editor().lineWrapMode(), QPlainTextEdit::NoWrap);
    wrap->trigger();
    EXPECT_TRUE(s.panelEnabled(3)) << "the menu item moves the panel too";
    EXPECT_EQ(w->editor().lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // Panels 1 and 4 are no toggles: a click there must leave both ticks alone.
    emit s.PanelClick(1);
    emit s.PanelClick(4);
    EXPECT_TRUE(autoComplete->isChecked());
    EXPECT_TRUE(wrap->isChecked());
}

// Asking the display server for the lock indicators is a round trip; it is
// done only when they may have changed.
// Panel 6 follows the caret: paragraph lines, columns from 1 with a tab as
// one; the five panels before it keep their places.
TEST_F(MainWindowTest, TheLastPanelShowsTheCaretsLineAndColumn)
{
    auto w = start();
    StatusBar& bar = w->statusBarPanels();
    // Seven panels, numbered from 0, so the caret's panel is number 6.
    ASSERT_EQ(bar.panelCount(), 7);
    EXPECT_EQ(bar.panelText(5), QStringLiteral("NUM"));
    EXPECT_EQ(bar.panelText(6), QStringLiteral("Ln 1, Col 1"));
    w->document().setText(QStringLiteral("ab\r\n\tcd"));
    w->editor().setSelStart(6);
    // The panel is filled in on the next turn of the event loop, not inside the call.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.panelText(6), QStringLiteral("Ln 2, Col 3"));
    QTest::keyClick(&w->editor(), Qt::Key_End);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.panelText(6), QStringLiteral("Ln 2, Col 4"));
}

// The caret moves at every key: the panel shows where it ends once per turn
// of the event loop, repainting itself alone, and never lays out the bar
// again (which would repaint every panel).
TEST_F(MainWindowTest, TheCaretPanelChangesOncePerTurnWithoutLayingOutTheBar)
{
    auto w = start();
    // A window that is not exposed gets no paint events, and the paint count below would then be
    // zero for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    StatusBar& bar = w->statusBarPanels();
    QLabel* panel = bar.panel(6);
    EXPECT_EQ(panel->height(), bar.panel(5)->height()) << "as tall as the others";
    // The panel is wide enough beforehand for very large numbers, so a new text needs no new
    // layout.
    EXPECT_GE(
        panel->width(), panel->fontMetrics().horizontalAdvance(QStringLiteral("Ln 9999999, Col 99999")));
    w->document().setText(QStringLiteral("one\r\ntwo\r\nthree\r\n").repeated(2000));
    QCoreApplication::processEvents();
    int layouts = 0;
    int barPaints = 0;
    // The counters start after the first layout and paint are done. Panel 5 is watched on behalf
    // of the panels that must not be repainted.
    EventCount watchLayouts(&bar, QEvent::LayoutRequest, &layouts);
    EventCount watchPaints(bar.panel(5), QEvent::Paint, &barPaints);
    QStringList shown;
    QObject::connect(&bar, &StatusBar::PanelTextChanged, [&](int index, const QString& text) {
        if (index == 6)
            shown << text;
    });
    for (int at : { 1, 7, 12, 5000, 300 })
        w->editor().setSelStart(at);
    EXPECT_TRUE(shown.isEmpty()) << "not before the turn is over";
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, QStringList { QStringLiteral("Ln 54, Col 2") });
    w->editor().setFocus();
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(&w->editor(), Qt::Key_Down);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(bar.panelText(6), QStringLiteral("Ln 74, Col 2"));
    // The label's accessible name has to follow its text, or a screen reader would say an old
    // position.
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(panel);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->text(QAccessible::Name), QStringLiteral("Ln 74, Col 2"));
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(barPaints, 0) << "the other panels are not repainted";
}

TEST_F(MainWindowTest, LockIndicatorsAreAskedForOnlyWhenTheyMayHaveChanged)
{
    auto w = start();
    RichSurface& ed = w->editor();
    QCoreApplication::processEvents(); // what showing the window brought
    // The count so far is the baseline. Where one read is expected, ++reads raises it by exactly
    // one, so a second read would fail as well.
    int reads = lockKeyReadCount();
    QTest::keyClicks(&ed, QStringLiteral("ab"));
    // Shift is a modifier but no lock key, so neither Shift alone nor a shifted arrow may cause a
    // read.
    QTest::keyClick(&ed, Qt::Key_Shift);
    QTest::keyClick(&ed, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(lockKeyReadCount(), reads) << "typing asks nothing";
    QTest::keyPress(&ed, Qt::Key_CapsLock);
    EXPECT_EQ(lockKeyReadCount(), reads) << "the press is not the change";
    QTest::keyRelease(&ed, Qt::Key_CapsLock);
    EXPECT_EQ(lockKeyReadCount(), ++reads);
    QTest::keyClick(&ed, Qt::Key_NumLock);
    EXPECT_EQ(lockKeyReadCount(), ++reads);
    // The locks may have been switched while another window had the keyboard, so gaining the focus
    // asks again; losing it does not.
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(&ed, &in);
    EXPECT_EQ(lockKeyReadCount(), ++reads);
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(&ed, &out);
    EXPECT_EQ(lockKeyReadCount(), reads);
}

TEST_F(MainWindowTest, SurfaceFillsTheClientBetweenToolbarAndStatusBar)
{
    auto w = start();
    w->resize(600, 400);
    QCoreApplication::processEvents();
    // Positions are set in twips and rounded to pixels, so the comparisons allow for rounding.
    const double ty = RichSurface::twipsPerPixelY();
    const QWidget* client = w->centralWidget();
    RichSurface& ed = w->editor();
    // The editor begins 430 twips down, below the toolbar, give or take one pixel.
    EXPECT_NEAR(ed.y() * ty, 430, ty);
    EXPECT_EQ(ed.width(), client->width());
    // 685 twips of the client height go to the bars. Top and height are both rounded, hence two
    // pixels of tolerance.
    EXPECT_NEAR(ed.height() * ty, client->height() * ty - 685, 2 * ty);
    const QRect before = ed.geometry();
    // The window's height less the client's is what the menu and frame take, so adding 20 leaves
    // the client 20 pixels high. The computed editor height would be negative, and the editor
    // keeps the height it had.
    w->resize(600, w->height() - client->height() + 20); // shorter than 685 twips
    QCoreApplication::processEvents();
    EXPECT_EQ(ed.geometry().height(), before.height());
}

// ---- the commands through the window -------------------------------------------

// The colours and the command character come from the settings file; the
// menu item colours the editor's document and marks it changed.
TEST_F(MainWindowTest, ColorizeAllUsesTheSchemeAndCommandCharacterOfTheSettingsFile)
{
    std::array<ColorValue, 8> colors {};
    QByteArray ini = "[Colors]\r\n";
    // The keys stand in slot order, so the loop index is the slot: the command colour is slot 1
    // and the background slot 5.
    const char* const keys[] = { "RegularTextColor", "CommandColor", "ProcColor", "VarColor", "BracerColor",
        "BackgroundColor", "ZarnSCColor", "OperatorColor" };
    for (int k = 0; k < 8; ++k) {
        // Each slot gets a colour of its own, (10, 20, 30) up to (17, 27, 37), so a painted colour
        // can be traced back to one slot.
        colors[size_t(k)] = colorValue(10 + k, 20 + k, 30 + k);
        ini += QByteArray(keys[k]) + '=' + QByteArray::number(colors[size_t(k)]) + "\r\n";
    }
    ini += "[Misc]\r\nCommandCharacter=#\r\n";
    dir.write(QStringLiteral("Zarn_Edit.ini"), ini);
    // With '#' as the command character, "#action" is a command and "/y" is not, so a run that
    // still used the default would colour the text differently.
    const QString path = dir.write(QStringLiteral("s.txt"), "#action {x} {/y $1}\r\n@Len(z)");
    auto w = start({ path });
    // A selection left by the user. Colorize All has to cover the whole text all the same, and
    // afterwards the caret is at the start with nothing selected.
    w->editor().select(5, 3);
    action(*w, "mnuColorize")->trigger();
    const QString text = w->document().text();
    const auto painted = zarntest::paintedSlots(w->document(), colors);
    // The expected slots come from running the scan directly on the same text. Its positions count
    // from 1, so 1 to the size covers it all.
    const auto expected = colorizer::paint(text, 1, int(text.size()), u"#", {});
    for (int i = 0; i < int(text.size()); ++i)
        if (text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            ASSERT_EQ(painted[size_t(i)], int(expected[size_t(i)])) << "offset " << i;
    EXPECT_EQ(painted[0], 1) << "'#' commands";
    EXPECT_EQ(w->editor().selStart(), 0);
    EXPECT_EQ(w->editor().selLength(), 0);
    // Colouring counts as a change to the document, so the close below asks and gets No.
    EXPECT_TRUE(w->documentChanged());
    EXPECT_TRUE(w->editor().surfaceVisible());
    EXPECT_EQ(w->editor().backColor(), colors[5]);
    prompter.answer(MsgAnswer::No);
    EXPECT_TRUE(w->close());
    // Closing writes the settings back; the values read at the start have to be there unchanged.
    const QByteArray saved = TempDir::read(dir.file(QStringLiteral("Zarn_Edit.ini")));
    EXPECT_TRUE(saved.contains("CommandCharacter=#\r\n"));
    EXPECT_TRUE(saved.contains("CommandColor=" + QByteArray::number(colors[1]) + "\r\n"));
}

// What the user sees after Colorize All is the scan's slots; a scheme change
// afterwards leaves the colours already there until the text is coloured
// again.
TEST_F(MainWindowTest, ColorizeAllPaintsTheSlotsAndASchemeChangeKeepsThem)
{
    // The colours lie far apart, so the softened edge of a glyph is still nearest to its own
    // colour.
    const std::array<ColorValue, 8> colors { colorValue(0, 0, 0), colorValue(220, 0, 0),
        colorValue(0, 170, 0), colorValue(0, 0, 230), colorValue(200, 0, 200), colorValue(255, 255, 255),
        colorValue(0, 160, 170), colorValue(230, 140, 0) };
    auto w = start();
    for (int k = 0; k < 8; ++k)
        w->SetColorArray(k, colors[size_t(k)]);
    w->resize(900, 500);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // A large bold font gives strokes thick enough to hold pixels of nearly pure colour.
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(22);
    font.setBold(true);
    w->document().setDefaultFont(font);
    w->document().setText(QStringLiteral("/action {Joe says} {/var {yuck} $x;@Len(%0)}"));
    w->ColorizeIt(1, w->document().length());
    const QString text = w->document().text();
    const auto expected = colorizer::paint(text, 1, int(text.size()), u"/", {});
    // Reads the colour from the drawn glyph and finds the scheme colour nearest to it. It compares
    // with the colours set at the start, so it still tells the old ones after the scheme has
    // changed.
    auto nearestSlot = [&](int offset) {
        const QColor ink = zarntest::glyphInk(w->editor(), offset);
        int best = 0;
        for (int k = 1; k < 8; ++k)
            if (zarntest::colorDistance(ink, toQColor(colors[size_t(k)]))
                < zarntest::colorDistance(ink, toQColor(colors[size_t(best)])))
                best = k;
        return best;
    };
    // A space draws no ink, so there is nothing to measure.
    for (int i = 0; i < int(text.size()); ++i)
        if (text[i] != QLatin1Char(' '))
            EXPECT_EQ(nearestSlot(i), int(expected[size_t(i)]))
                << "offset " << i << " '" << text[i].toLatin1() << "'";

    const auto before = zarntest::paintedSlots(w->document(), colors);
    // The new colour is nearly black. Had the text followed the scheme, its first character would
    // now be nearest to slot 0 and not to slot 1.
    w->SetColorArray(1, colorValue(1, 2, 3));
    EXPECT_EQ(zarntest::paintedSlots(w->document(), colors), before);
    EXPECT_EQ(nearestSlot(0), 1) << "still painted in the colour it was given";
}

// Progress goes to status panel 1 while the editor does not paint.
TEST_F(MainWindowTest, LongColourRunShowsItsProgressInPanelOne)
{
    auto w = start();
    // 60,000 characters with 30,000 bracers that never close, enough work for several progress
    // steps.
    w->document().setText(QStringLiteral("{x").repeated(30000));
    QStringList shown;
    // Notes with each progress text whether the editor is painting; it has to be off from the
    // first text to the last.
    QList<bool> painting;
    QObject::connect(
        &w->statusBarPanels(), &StatusBar::PanelTextChanged, [&](int index, const QString& text) {
            if (index == 1) {
                shown << text;
                painting << w->editor().surfaceVisible();
            }
        });
    // What panel 1 showed each time it painted.
    QStringList painted;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // Records what the panel really drew, which may be fewer texts than it was given. It is
    // declared after the list it fills, so it goes first.
    PaintWatch watch(w->statusBarPanels().panel(1), [&] { painted << w->statusBarPanels().panelText(1); });
    QToolBar* bar = w->findChild<QToolBar*>(QStringLiteral("tlbMain"));
    ASSERT_TRUE(bar);
    QAction* button = bar->findChild<QAction*>(QStringLiteral("ColorizeAll"));
    ASSERT_TRUE(button);
    QElapsedTimer clock;
    clock.start();
    button->trigger();
    const qint64 ms = clock.elapsed();
    ASSERT_GE(shown.size(), 3);
    // Repaints are limited by time: a run of 200 ms may bring at most 3 + 200 / 50 = 7 of them.
    EXPECT_LE(painted.size(), 3 + ms / 50) << "at most a repaint every 50 ms, besides the first and the last";
    ASSERT_GE(painted.size(), 2);
    EXPECT_EQ(painted.last(), QString());
    // The last text given is the empty one, so the one before it is the final step. It has to be
    // drawn even if its 50 ms are not over yet.
    EXPECT_EQ(painted[painted.size() - 2], shown[shown.size() - 2])
        << "the last step shows before it is cleared";
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("Colorizing... ")));
    EXPECT_TRUE(shown.last().isEmpty());
    EXPECT_FALSE(painting.contains(true));
    EXPECT_TRUE(w->statusBarPanels().panelText(1).isEmpty());
    EXPECT_TRUE(w->editor().surfaceVisible());
}

TEST_F(MainWindowTest, BracerKeysTypedInTheEditorStepAndMatch)
{
    auto w = start();
    RichSurface& ed = w->editor();
    w->document().setText(QStringLiteral("a{b}c"));
    // In "a{b}c" the bracers are at 1 and 3. From the start, forward goes to 1, the match to 3
    // with the bracer selected, and reverse back to 1.
    ed.select(0, 0);
    ed.setFocus();
    QTest::keyClick(&ed, Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_EQ(ed.selStart(), 1);
    QTest::keyClick(&ed, Qt::Key_Backslash, Qt::ControlModifier);
    EXPECT_EQ(ed.selStart(), 3);
    EXPECT_EQ(ed.selLength(), 1);
    QTest::keyClick(&ed, Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(ed.selStart(), 1);
    EXPECT_EQ(w->document().text(), QStringLiteral("a{b}c")) << "the keys type nothing";
    EXPECT_FALSE(w->documentChanged());
    // Before no bracer: the help, its caret just before "{yuck}".
    ed.select(2, 0);
    QTest::keyClick(&ed, Qt::Key_Backslash, Qt::ControlModifier);
    frmPopUp& pop = w->popUp();
    EXPECT_TRUE(pop.isVisible());
    EXPECT_EQ(pop.windowTitle(), bracers::kCursorHelpCaption);
    const QPlainTextEdit* txt = pop.txtMain();
    // The six characters after the help window's caret show where it was placed.
    EXPECT_EQ(txt->toPlainText().mid(txt->textCursor().position(), 6), QStringLiteral("{yuck}"));
    EXPECT_FALSE(txt->font().bold());
    EXPECT_EQ(txt->font().pointSize(), 9);
}

// The check locks the editor itself and selects each bracer in it; the tick
// read is the menu's, flipped before its confirmation.
TEST_F(MainWindowTest, SelectedTextCheckThroughTheMenuLocksTheEditor)
{
    auto w = start();
    RichSurface& ed = w->editor();
    QAction* flag = action(*w, "mnuSelTxtBracerCheckFlag");
    // The item is ticked at the start, so this click unticks it; the message has to speak of the
    // new state.
    flag->trigger();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].prompt, bracers::progressToggleText(false));
    // The order matters: the flag has just been unticked, and the click at the end of the first
    // round ticks it for the second.
    for (bool progress : { false, true }) {
        SCOPED_TRACE(progress);
        ASSERT_EQ(flag->isChecked(), progress);
        w->document().setText(QStringLiteral("ab(c}d"));
        // The selection starts at offset 1 and covers "b(c}d". "(" is at 2 and the "}" that does
        // not match it at 4; after both the selection goes back to 1 for the summary.
        ed.select(1, 5);
        prompter.reset();
        QList<bool> locked;
        QList<int> at;
        prompter.whileAsking = [&] {
            locked << ed.locked();
            at << ed.selStart();
        };
        // Two answers for the two faults found. The third message is the summary, which counts one
        // opener and one closer.
        prompter.answer(MsgAnswer::Ok);
        prompter.answer(MsgAnswer::Ok);
        action(*w, "mnuSelTxtBracerCheck")->trigger();
        ASSERT_EQ(prompter.messages().size(), 3);
        EXPECT_EQ(prompter.messages()[2].prompt, bracers::summaryText(1, 1));
        // The editor is still locked while the summary is up, and is unlocked once the command
        // returns.
        EXPECT_EQ(locked, (QList<bool> { true, true, true }));
        EXPECT_EQ(at, (QList<int> { 2, 4, 1 }));
        EXPECT_FALSE(ed.locked());
        // The hook refers to this round's lists. It is dropped before the next click brings a
        // message of its own and before the lists go.
        prompter.whileAsking = {};
        flag->trigger();
    }
}

// The ticks the compiler reads are the menu's, whether the settings file or
// a click set them; the output goes beside the open file.
TEST_F(MainWindowTest, CompileUsesTheMenuTicksAndTheOpenFile)
{
    dir.write(QStringLiteral("Zarn_Edit.ini"), "[Misc]\r\nCompilerAddNotes=False\r\n");
    const QString path = dir.write(QStringLiteral("fight.txt"), "/~ hi\r\n/a {\r\n  1}\r\n/*");
    auto w = start({ path });
    // The output takes the whole name of the open file with an ending added, so it lands in the
    // same folder.
    const QString output = path + QStringLiteral(".zarne");
    EXPECT_FALSE(action(*w, "mnuCompileAddNotes")->isChecked());
    action(*w, "mnuCompile")->trigger();
    // Notes are off by the settings file and the extra line breaks on by default. The note leaves
    // no text behind, and the broken command is joined into "/a {1}".
    EXPECT_EQ(TempDir::read(output), QByteArray("/a {1}\r\n\r\n\r\n"));
    action(*w, "mnuCompileAddNotes")->trigger();
    action(*w, "mnuCompileLineFeeds")->trigger();
    action(*w, "mnuCompile")->trigger();
    // Both ticks are now the other way round: the note appears as a /var line, and the command is
    // followed by one line break fewer.
    EXPECT_EQ(TempDir::read(output), QByteArray("/var {--NOTE--} {hi}\r\n/a {1}\r\n\r\n"));
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(prompter.messages()[1].title, QStringLiteral("Compiled!"));
    // Compiling only writes the output file, so the document stays unchanged.
    EXPECT_FALSE(w->documentChanged());
}

} // namespace

// A line long enough to be shown as several blocks: keys and their undo
// through the window leave the view and the text alike at every step.
TEST_F(MainWindowTest, UndoOnALongLineKeepsTheViewAndTheTextAlike)
{
    QByteArray line;
    // Short commands are added until the line has at least 20,000 characters; the number in each
    // repeats after a hundred.
    for (int i = 0; line.size() < 20000; ++i)
        line += "/echo {say hi " + QByteArray::number(i % 100) + "} ";
    const QString path
        = dir.write(QStringLiteral("long.txt"), "/action {first} {do this}\n" + line + "\n/var {last} {1}\n");
    auto w = start({ path });
    ScriptDocument& d = w->document();
    // Makes sure of what the test is about: the view holds more blocks than the text has lines, so
    // the long line really is split.
    ASSERT_LT(d.lineCount(), d.textDocument()->blockCount());
    const QString original = d.text();
    w->editor().setSelStart(d.toOffset(d.lineStart(2) - 1));
    type(*w, QStringLiteral("Qe"));
    // Joins the view's blocks back together and compares them with the text. A break lost or
    // gained between the pieces would show.
    EXPECT_EQ(d.rawText(), viewText(d));
    // The second edit comes right after the long line, where a wrong count of its blocks would put
    // the text in the wrong place.
    w->editor().setSelStart(d.toOffset(d.lineStart(2)));
    type(*w, QStringLiteral("2"));
    key(*w, Qt::Key_Return);
    EXPECT_EQ(d.rawText(), viewText(d));
    // "Q", "e", "2" and Return made four steps. Undoing three leaves only the "Q", and the view is
    // compared after each of them.
    for (int i = 0; i < 3; ++i) {
        key(*w, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(d.rawText(), viewText(d)) << i;
    }
    // The file's line feeds are CR LF in the text, so the end of the long line is found just
    // before "\r\n/var", and the one "Q" left has to be there.
    EXPECT_EQ(d.text(), QString(original).insert(original.indexOf(QStringLiteral("\r\n/var")), u'Q'));
}
