// The Edit menu's clipboard and format commands, their keys in the editor,
// Font, Go to Line, Find Next, the bookmark and the popup menu, in the window.
#include "app/frmmain.h"
#include "app/menucommands.h"
#include "document/scriptdocument.h"
#include "platform/qtprompter.h"
#include "platform/richsurface.h"
#include "scriptedprompter.h"
#include "search/dlgfind.h"
#include "tempdir.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace zarn;

namespace {

// Drives a real frmMain window and reads the outcome back from the document text, the selection,
// the clipboard and the changed flag. Commands go in through the named menu actions, through key
// and mouse events sent to the widgets, or through the window's own handlers. Questions the
// commands ask go to the ScriptedPrompter, so a test queues the answer first, runs the command
// next and then reads the record of what was asked. Each test starts with a fresh window, and
// those that need a different start replace it. Fixture text goes in through setText, which checks
// that the document still counts as unchanged.
class EditCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The second member lists the files to open at start; left empty, the window holds an
        // unnamed document, which matters to the tests on the changed flag.
        w = std::make_unique<frmMain>(StartupOptions { dir.path(), {} });
        w->show();
        w->editor().setFocus();
        // A known text, so a command that leaves the clipboard alone can be told from one that
        // empties or overwrites it.
        clipboard()->setText(QStringLiteral("kept"));
    }
    static QClipboard* clipboard() { return QGuiApplication::clipboard(); }
    // Goes through the action and not the handler, so the wiring from the item's object name to
    // the command is tested too. The name has to exist in the menus.
    void run(const char* item) { w->menus().action(QString::fromLatin1(item))->trigger(); }
    void setText(const QString& text)
    {
        w->document().setText(text);
        ASSERT_FALSE(w->documentChanged());
    }

    // Members are destroyed in reverse order, so the window goes first, while the prompter and the
    // program folder it was started with still exist. Keep `w` last.
    zarntest::ProgramDir dir;
    ScriptedPrompter prompter;
    std::unique_ptr<frmMain> w;
};

TEST_F(EditCommands, ClipboardCommandsWithAndWithoutASelection)
{
    setText(QStringLiteral("one\r\ntwo"));
    run("mnuCutCopyPaste2");
    run("mnuCutCopyPaste1");
    EXPECT_EQ(clipboard()->text(), QStringLiteral("kept")) << "nothing selected: the clipboard stays";
    EXPECT_FALSE(w->documentChanged());

    // A line break counts as two offsets: 1 to 5 covers n, e, CR, LF and t. Cutting those leaves
    // "o" and "wo", hence "owo" below.
    w->editor().select(1, 5);
    run("mnuCutCopyPaste2");
    EXPECT_EQ(clipboard()->text(), QStringLiteral("ne\nt")) << "LF breaks for other programs";
    EXPECT_FALSE(w->documentChanged());
    run("mnuCutCopyPaste1");
    EXPECT_EQ(w->document().text(), QStringLiteral("owo"));
    EXPECT_TRUE(w->documentChanged());

    // Mixes a bare CR with a CRLF. Both become CRLF, so seven characters go in at offset 1 and the
    // caret ends at 1 + 7 = 8.
    clipboard()->setText(QStringLiteral("a\rb\r\nc"));
    w->editor().setSelStart(1);
    run("mnuCutCopyPaste3");
    EXPECT_EQ(w->document().text(), QStringLiteral("oa\r\nb\r\ncwo")) << "any break pastes as one";
    EXPECT_EQ(w->editor().selStart(), 8);

    clipboard()->clear();
    w->editor().select(0, 2);
    run("mnuCutCopyPaste3");
    EXPECT_EQ(w->document().text(), QStringLiteral("\r\nb\r\ncwo")) << "no text: the selection goes";

    // Select All has to cover the document's own length, in which each break counts as two; on an
    // empty document it selects nothing.
    run("mnuCutCopyPaste4");
    EXPECT_EQ(w->editor().selLength(), w->document().length());
    w->document().setText(QString());
    run("mnuCutCopyPaste4");
    EXPECT_EQ(w->editor().selLength(), 0);
}

// Ctrl+X, Ctrl+C, Ctrl+V and Ctrl+A typed in the editor run the commands
// once, and so do the desktop's Shift+Delete, Ctrl+Insert and Shift+Insert;
// Ctrl+Shift+V is not Paste.
TEST_F(EditCommands, ClipboardKeysInTheEditorRunTheCommands)
{
    RichSurface& ed = w->editor();
    setText(QStringLiteral("abcdef"));
    ed.select(0, 2);
    QTest::keyClick(&ed, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard()->text(), QStringLiteral("ab"));
    ed.select(2, 2);
    QTest::keyClick(&ed, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("abef"));
    EXPECT_EQ(clipboard()->text(), QStringLiteral("cd"));
    // The cut left the caret at 2 between "ab" and "ef". Were the key handled by both the menu and
    // the text widget, the result would be "abcdcdef".
    QTest::keyClick(&ed, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("abcdef")) << "pasted once";
    // The clipboard still holds "cd", so a paste by this key would show in the text.
    QTest::keyClick(&ed, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("abcdef"));
    QTest::keyClick(&ed, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(ed.selLength(), 6);
    ed.select(0, 1);
    QTest::keyClick(&ed, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(clipboard()->text(), QStringLiteral("a"));
    // The cut leaves the caret at 0 with "a" on the clipboard, so the Shift+Insert that follows
    // restores the full text.
    QTest::keyClick(&ed, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("bcdef"));
    QTest::keyClick(&ed, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("abcdef"));
}

// A key that changes nothing leaves the document unchanged; one reaching no
// rule of the key handler (Delete) still marks it.
TEST_F(EditCommands, OnlyKeysThatChangeTheTextMarkTheDocument)
{
    RichSurface& ed = w->editor();
    setText(QStringLiteral("ab"));
    // With the caret at the very start, Backspace has nothing to remove.
    ed.setSelStart(0);
    QTest::keyClick(&ed, Qt::Key_Backspace);
    // Lets queued events run before the flag is read, so a mark that is set late is not missed.
    QApplication::processEvents();
    EXPECT_FALSE(w->documentChanged());
    QTest::keyClick(&ed, Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(w->document().text(), QStringLiteral("b"));
    EXPECT_TRUE(w->documentChanged());

    // Keys and input that reach no rule of the key handler.
    const std::function<void(RichSurface&)> edits[] = {
        [](RichSurface& e) { QTest::keyClick(&e, Qt::Key_Backspace, Qt::ControlModifier); },
        [](RichSurface& e) { QTest::keyClick(&e, Qt::Key_Delete, Qt::ControlModifier); },
        [](RichSurface& e) {
            // An input method delivers its text as an event of its own with no key press, so it
            // reaches the document past the key handler.
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("é"));
            QApplication::sendEvent(&e, &commit);
        },
    };
    // Each edit gets its own window because one that marks the document would hide a later one
    // that fails to. The new window is built before the old one is destroyed.
    for (size_t i = 0; i < std::size(edits); ++i) {
        w = std::make_unique<frmMain>(StartupOptions { dir.path(), {} }); // unchanged again
        w->show();
        w->document().setText(QStringLiteral("one two"));
        ASSERT_FALSE(w->documentChanged());
        RichSurface& fresh = w->editor();
        fresh.setFocus();
        // After "one" there is text on both sides, so deleting a word backwards, deleting forwards
        // and inserting each change something. Only a difference is asked for, not where the word
        // boundary falls.
        fresh.setSelStart(3);
        edits[i](fresh);
        QApplication::processEvents();
        EXPECT_NE(w->document().text(), QStringLiteral("one two")) << i;
        EXPECT_TRUE(w->documentChanged()) << i;
    }
}

TEST_F(EditCommands, BoldOverAMixedSelectionThenBack)
{
    RichSurface& ed = w->editor();
    setText(QStringLiteral("abcd"));
    ed.select(0, 2);
    run("mnuBold");
    ed.select(0, 4);
    // An empty optional is how the surface reports a selection whose characters differ.
    EXPECT_EQ(ed.selBold(), std::nullopt);
    run("mnuBold");
    EXPECT_EQ(ed.selBold(), true) << "mixed counts as off";
    run("mnuBold");
    EXPECT_EQ(ed.selBold(), false);
    EXPECT_TRUE(w->documentChanged()) << "an unnamed document may yet be saved as rich text";
}

TEST_F(EditCommands, FormattingANamedPlainTextDocumentIsNoChange)
{
    // The file has to be on disk before the window is built, since the window opens it at start.
    const QString path = dir.write(QStringLiteral("s.txt"), "abcd");
    w = std::make_unique<frmMain>(StartupOptions { dir.path(), { path } });
    w->editor().select(0, 2);
    run("mnuItalic");
    EXPECT_EQ(w->editor().selItalic(), true);
    EXPECT_FALSE(w->documentChanged());
}

TEST_F(EditCommands, FontStartsFromTheFirstCharacterAndCancelChangesNothing)
{
    RichSurface& ed = w->editor();
    setText(QStringLiteral("abcd"));
    ed.select(0, 2);
    ed.setSelFontSize(20);
    ed.select(2, 2);
    ed.setSelFontSize(9);
    ed.select(0, 4);
    // An empty answer stands for Cancel. It is queued before the command runs, as the command asks
    // at once.
    prompter.answerFont(std::nullopt);
    run("mnuFont");
    ASSERT_EQ(prompter.records().size(), 1u);
    EXPECT_EQ(prompter.records()[0].font.size, 20) << "the first selected character's";
    ed.select(0, 4);
    // Still no single size: 20 on the first two characters and 9 on the others.
    EXPECT_EQ(ed.selFontSize(), std::nullopt) << "a cancel leaves the mix";
    prompter.answerFont(FontChoice { QStringLiteral("DejaVu Serif"), 14, true, false });
    run("mnuFont");
    EXPECT_EQ(ed.selFontSize(), 14.0);
    EXPECT_EQ(ed.selFontName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(ed.selBold(), true);
}

// Each character's face, size, bold, italic and underline.
std::vector<std::string> fontsOf(RichSurface& ed)
{
    // Reads one character at a time, so no value is blurred by a mix. The selection is left on the
    // last character, so callers have to select again before the next command.
    std::vector<std::string> out;
    const int length = ed.script().length();
    for (int i = 0; i < length; ++i) {
        ed.select(i, 1);
        out.push_back(ed.selFontName().value_or(QStringLiteral("?")).toStdString() + ' '
            + std::to_string(ed.selFontSize().value_or(-1)) + (ed.selBold().value_or(false) ? " b" : "")
            + (ed.selItalic().value_or(false) ? " i" : "") + (ed.selUnderline().value_or(false) ? " u" : ""));
    }
    return out;
}

// Qt's own font dialog, OK pressed without a change, over upright text of
// one face and over a mix: nothing changes, nor does the changed mark. OK
// after a change sets only what changed.
TEST_F(EditCommands, FontAcceptedWithoutAChangeChangesNothing)
{
    RichSurface& ed = w->editor();
    setText(QStringLiteral("abc def ghi"));
    // Sets up three runs: "abc" plain Sans, "def" bold Sans, "ghi" underlined Serif, all at size
    // 10.
    ed.select(0, 11);
    ed.setSelFontName(QStringLiteral("DejaVu Sans"));
    ed.setSelFontSize(10);
    ed.select(4, 3);
    ed.setSelBold(true);
    ed.select(8, 3);
    ed.setSelFontName(QStringLiteral("DejaVu Serif"));
    ed.setSelUnderline(true);
    // A rich-text name keeps fonts: a font set is unsaved work.
    prompter.answerFile(FileDialogAnswer { dir.file(QStringLiteral("fonts.rtf")), 1 });
    // The save is also the starting point for the flag: the checks in the loop below mean
    // something only if the document counts as unchanged here.
    ASSERT_TRUE(w->mnuSaveAs_Click());
    QtPrompter dialogs(w.get());
    // Real dialogs replace the scripted ones for the rest of the test. `dialogs` is a local, so
    // the previous prompter is put back before it goes out of scope.
    Prompter* scripted = setPrompter(&dialogs);
    auto acceptFontDialog = [](std::function<void(QFontDialog&)> change = {}) {
        // Has to be queued before the command: the font dialog blocks in its own event loop, and
        // the timer fires inside that loop. `change` is captured by copy because the enclosing
        // call has returned by then.
        QTimer::singleShot(0, [change] {
            auto* dlg = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg);
            if (change)
                change(*dlg);
            dlg->accept();
        });
    };
    const std::vector<std::string> before = fontsOf(ed);
    // One uniform run, the whole mix, and a bare caret inside "def" with nothing selected.
    for (auto [start, length] : { std::pair { 0, 3 }, std::pair { 0, 11 }, std::pair { 5, 0 } }) {
        // Packs both numbers into one for the failure message: 0 and 11 give 11, 5 and 0 give 500.
        SCOPED_TRACE(start * 100 + length);
        ed.select(start, length);
        acceptFontDialog();
        w->mnuFont_Click();
        EXPECT_EQ(fontsOf(ed), before);
        EXPECT_FALSE(w->documentChanged());
    }

    // Selects again because fontsOf left only the last character selected.
    ed.select(0, 11);
    acceptFontDialog([](QFontDialog& dlg) {
        // Starts from the font the dialog already shows, so the size is the only thing that
        // differs on OK.
        QFont f = dlg.currentFont();
        f.setPointSize(14);
        dlg.setCurrentFont(f);
    });
    w->mnuFont_Click();
    setPrompter(scripted);
    std::vector<std::string> bigger = before;
    // Each entry is the face, a space and the size, so " 10" finds the size. The replacement has
    // the same length and leaves the face and style marks as they were.
    for (std::string& f : bigger)
        f.replace(f.find(" 10"), 3, " 14");
    EXPECT_EQ(fontsOf(ed), bigger) << "the faces, bold and underline stay mixed";
    EXPECT_TRUE(w->documentChanged());
}

TEST_F(EditCommands, BookmarkHoldsAnyOffsetAndIsKeptAcrossDocuments)
{
    RichSurface& ed = w->editor();
    w->mnuGoToBookmark_Click();
    EXPECT_EQ(ed.selStart(), 0) << "before any Set Bookmark";
    setText(QString(40000, QLatin1Char('x')));
    // With a selection, the bookmark takes its start, 35000, and not its end.
    ed.select(35000, 10);
    prompter.answer(MsgAnswer::Ok);
    run("mnuSetBookMark");
    ASSERT_EQ(prompter.records().size(), 1u);
    EXPECT_EQ(prompter.records()[0].prompt, QStringLiteral("Bookmark set at current cursor location"));
    EXPECT_EQ(prompter.records()[0].title, QStringLiteral("Bookmark"));
    ed.setSelStart(0);
    run("mnuGoToBookmark");
    EXPECT_EQ(ed.selStart(), 35000) << "past 32767";
    // The bookmark outlives the change of text: 35000 is cut down to the new length, 5. The popup
    // menu's item is used here, so it has to share the bookmark with the Edit menu's.
    setText(QStringLiteral("short"));
    run("mnuPopUpGotoBookmark");
    EXPECT_EQ(ed.selStart(), 5) << "the new text is shorter: its end";
}

// Find Next (F3) works while the Find dialog is open, also from the editor,
// and not once it is closed.
TEST_F(EditCommands, FindNextAndPreviousFollowTheFindDialog)
{
    setText(QStringLiteral("one two one"));
    QAction* next = w->menus().action(QStringLiteral("mnuFindNext"));
    QAction* previous = w->menus().action(QStringLiteral("mnuFindPrevious"));
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(previous->isEnabled());
    run("mnuFind");
    // A QPointer turns null when the dialog is destroyed, which is how the end of the test sees
    // that closing deletes it.
    QPointer<dlgFind> find = w->findChild<dlgFind*>(QStringLiteral("dlgFind"));
    ASSERT_TRUE(find);
    EXPECT_TRUE(next->isEnabled());
    EXPECT_TRUE(previous->isEnabled());
    find->txtFind()->setText(QStringLiteral("one"));
    EXPECT_EQ(next->shortcut(), QKeySequence(Qt::Key_F3));
    w->editor().setFocus();
    // The matches are at 0 and 8. From the caret at 0, the first search takes the match right
    // there and the second moves on to 8.
    next->trigger();
    EXPECT_EQ(w->editor().selLength(), 3);
    EXPECT_EQ(w->editor().selStart(), 0);
    next->trigger();
    EXPECT_EQ(w->editor().selStart(), 8);
    EXPECT_EQ(w->editor().selLength(), 3);
    EXPECT_EQ(previous->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    previous->trigger();
    EXPECT_EQ(w->editor().selStart(), 0);
    previous->trigger();
    EXPECT_EQ(w->editor().selStart(), 8) << "wraps at the start";
    find->close();
    // Deferred deletions wait for the event loop, so they are delivered by hand before the pointer
    // is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(find);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(previous->isEnabled());
}

// Go to Line asks for a paragraph number, offering the caret's, and moves
// the caret to that paragraph's start only when there is one.
TEST_F(EditCommands, GoToLineMovesToAParagraphThatExists)
{
    setText(QStringLiteral("one\r\ntwo\r\nthree"));
    // The paragraphs start at 0, 5 and 10, so offset 6 lies in the second one and the first
    // question offers "2".
    w->editor().select(6, 0); // in "two"
    struct Case {
        const char* name;
        std::optional<QString> answer;
        int caret; // afterwards
        const char* message; // nullptr: none
    };
    // The cases run in order on one window and the caret carries over: the refused and cancelled
    // answers expect 10 because the case before them left it there.
    const Case cases[] = {
        { "first", QStringLiteral("1"), 0, nullptr },
        { "last, spaces around", QStringLiteral(" 3 "), 10, nullptr },
        { "cancel", std::nullopt, 10, nullptr },
        { "past the end", QStringLiteral("4"), 10, "There is no line 4." },
        { "zero", QStringLiteral("0"), 10, "There is no line 0." },
        { "not a number", QStringLiteral("2x"), 10, "There is no line 2x." },
        { "signed", QStringLiteral("+2"), 10, "There is no line +2." },
        { "second", QStringLiteral("2"), 5, nullptr },
    };
    QString preset = QStringLiteral("2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the earlier records, so the first record below is this case's question.
        prompter.reset();
        prompter.answerInput(c.answer);
        run("mnuGoToLine");
        ASSERT_FALSE(prompter.records().isEmpty());
        const auto& asked = prompter.records().first();
        EXPECT_EQ(asked.kind, ScriptedPrompter::Record::Kind::Input);
        EXPECT_EQ(asked.prompt, QStringLiteral("Go to line (1 to 3):"));
        EXPECT_EQ(asked.preset, preset);
        EXPECT_EQ(w->editor().selStart(), c.caret);
        EXPECT_EQ(w->editor().selLength(), 0);
        const QList<ScriptedPrompter::Record> messages = prompter.messages();
        if (c.message) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0].prompt, QString::fromLatin1(c.message));
            EXPECT_EQ(messages[0].title, QStringLiteral("eep!"));
        } else {
            EXPECT_TRUE(messages.isEmpty());
        }
        // The next question should offer the paragraph the caret is in now. Block numbers count
        // from 0, line numbers from 1.
        preset = QString::number(w->editor().textCursor().blockNumber() + 1);
    }
    EXPECT_FALSE(w->documentChanged());
}

// The popup menu opens on the right button, and on the Menu key and
// Shift+F10 at the caret; a left click does not open it.
TEST_F(EditCommands, PopupMenuOpensOnTheRightButtonAndItsKeys)
{
    setText(QStringLiteral("some text"));
    QMenu* menu = w->menus().popUp();
    ASSERT_TRUE(menu);
    // Mouse events go to the viewport, the child widget that shows the text, while keys go to the
    // editor itself.
    QWidget* view = w->editor().viewport();
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(menu->isVisible());
    QTest::mousePress(view, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(menu->isVisible());
    // Hidden between the attempts, so being visible again proves that the next input opened it.
    menu->hide();
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[]
        = { { Qt::Key_Menu, Qt::NoModifier }, { Qt::Key_F10, Qt::ShiftModifier } };
    for (const auto& [key, mods] : keys) {
        QTest::keyClick(&w->editor(), key, mods);
        EXPECT_TRUE(menu->isVisible()) << int(key);
        menu->hide();
    }
    EXPECT_EQ(w->document().text(), QStringLiteral("some text"));
}

// The popup menu is a window of its own that no menu item leads to, where
// a screen reader walks from the application down: while it is open the
// application, which it names as its parent, lists it beside the main
// window; its items read by caption, and opened from the keyboard its first
// item has the focus.
TEST_F(EditCommands, TheOpenPopupMenuIsOnTheAccessibilityTree)
{
    QMenu* menu = w->menus().popUp();
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_TRUE(application);
    EXPECT_GE(application->indexOfChild(QAccessible::queryAccessibleInterface(w.get())), 0);
    // Counted while the popup is closed; opening has to add exactly one child and hiding has to
    // take it away again.
    const int closedChildren = application->childCount();
    // Expects the menu to have just been opened and hides it at the end, so each call leaves the
    // tree as the next one needs it.
    auto opened = [&](bool byKeyboard) {
        ASSERT_TRUE(menu->isVisible());
        QAccessibleInterface* popup = QAccessible::queryAccessibleInterface(menu);
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->role(), QAccessible::PopupMenu);
        QStringList names;
        for (int i = 0; i < popup->childCount(); ++i)
            if (popup->child(i)->role() == QAccessible::MenuItem)
                names << popup->child(i)->text(QAccessible::Name);
        EXPECT_EQ(names, (QStringList { "Cut", "Copy", "Paste", "Set Bookmark", "Go to Bookmark" }));
        ASSERT_EQ(popup->parent(), application);
        // Parent, index and child have to agree in both directions, or a walk down from the
        // application and a walk up from the menu would not meet.
        const int index = application->indexOfChild(popup);
        ASSERT_GE(index, 0);
        EXPECT_EQ(application->child(index), popup);
        EXPECT_EQ(application->childCount(), closedChildren + 1);
        // Opened with the mouse, no item is highlighted yet, so the first one must not claim the
        // focus.
        EXPECT_EQ(popup->child(0)->state().focused, byKeyboard);
        menu->hide();
        EXPECT_EQ(application->childCount(), closedChildren);
        EXPECT_LT(application->indexOfChild(popup), 0);
    };
    QTest::mousePress(w->editor().viewport(), Qt::RightButton, {}, QPoint(10, 10));
    opened(false);
    QTest::keyClick(&w->editor(), Qt::Key_F10, Qt::ShiftModifier);
    opened(true);
    QTest::keyClick(&w->editor(), Qt::Key_Menu);
    opened(true);
}

} // namespace
