// Completion, syntax hints and help for the word at the caret in the main
// window, over a small help file; keys typed into the real editor.
#include "app/frmmain.h"
#include "app/frmpopup.h"
#include "app/menucommands.h"
#include "document/scriptdocument.h"
#include "fakehost.h"
#include "platform/richsurface.h"
#include "platform/statusbar.h"
#include "scriptedprompter.h"
#include "tempdir.h"
#include "tools/helpassist.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace zarn;

namespace {

const QByteArray kHelp = "Read me first.\r\n"
                         "/#\r\n/action\r\n/action {pattern} {commands} {group}\r\nMakes an action.\r\n#/\r\n"
                         "/#\r\n/alias\r\n/alias {name} {commands}\r\n#/\r\n"
                         "/#\r\n@Len()\r\n@Len(text)\r\nA length.\r\n#/\r\n";

// Event i belongs to child i, so the two vectors grow and are cleared together. They are globals
// because the accessibility handler is a plain function with no context argument.
std::vector<QAccessible::Event> g_events;
std::vector<int> g_children;

void recordEvent(QAccessibleEvent* e)
{
    // Events of other widgets are dropped, so that the last one recorded is about the list.
    if (qobject_cast<QListView*>(e->object())) {
        g_events.push_back(e->type());
        g_children.push_back(e->child());
    }
}

// Runs a real main window over a temporary program folder. start lays out the folder, opens the
// window and gives the editor the focus. type and key send keys straight to the editor and then
// let pending events run, so that the checks see the finished result.
class Assist : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void start(const QByteArray& settings = {})
    {
        dir.write(QStringLiteral("Help/00CPhelp.txt"), kHelp);
        // Without settings only the help file is written again, so a second start in the same
        // folder sees what the first window saved.
        if (!settings.isEmpty())
            dir.write(QStringLiteral("Zarn_Edit.ini"), settings);
        w = std::make_unique<frmMain>(StartupOptions { dir.path(), {} });
        w->show();
        QApplication::setActiveWindow(w.get());
        w->editor().setFocus();
        QApplication::processEvents();
    }
    void type(const QString& keys)
    {
        QTest::keyClicks(&w->editor(), keys);
        QApplication::processEvents();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(&w->editor(), k, m);
        QApplication::processEvents();
    }
    HelpAssist& assist() const { return *w->findChild<HelpAssist*>(); }
    bool shown() const { return assist().listShown(); }
    QStringList names() const
    {
        QStringList out;
        const QAbstractItemModel* m = assist().list()->list()->model();
        for (int i = 0; i < m->rowCount(); ++i)
            out << m->index(i, 0).data(Qt::UserRole).toString();
        return out;
    }
    QString text() const { return w->document().text(); }
    QAction* action(const char* name) const { return w->menus().action(QString::fromLatin1(name)); }

    // Declared before the window and so destroyed after it: the folder and the prompter outlive
    // the window that uses them.
    zarntest::ProgramDir dir;
    ScriptedPrompter prompter;
    std::unique_ptr<frmMain> w;
};

TEST_F(Assist, TypingACommandOpensTheListWithoutTakingTheFocus)
{
    type(QStringLiteral("/"));
    EXPECT_FALSE(shown()) << "one more character first";
    type(QStringLiteral("a"));
    ASSERT_TRUE(shown());
    EXPECT_EQ(names(), (QStringList { "/action", "/alias" }));
    EXPECT_EQ(QApplication::focusWidget(), &w->editor());
    // Two separate guards: the attribute keeps the list from being activated when it is shown, and
    // the window flag keeps it from receiving the focus afterwards.
    EXPECT_TRUE(assist().list()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(assist().list()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(assist().list()->help()->text().startsWith(QStringLiteral("/action {pattern}")));
    type(QStringLiteral("c"));
    EXPECT_EQ(names(), QStringList { "/action" }) << "narrowed";
    key(Qt::Key_Backspace);
    EXPECT_EQ(names(), (QStringList { "/action", "/alias" })) << "widened";
    key(Qt::Key_Backspace);
    EXPECT_FALSE(shown()) << "below two characters";
    type(QStringLiteral("al ias"));
    EXPECT_FALSE(shown()) << "a space ends the word";
    // The line now reads "/al ias /~ /ac", so a note marker further along the line also silences
    // the list.
    type(QStringLiteral(" /~ /ac"));
    EXPECT_FALSE(shown()) << "inside a note line";
}

TEST_F(Assist, TabAcceptsAsOneUndoStepInTheItemsColour)
{
    // The word is replaced, not extended: "/Ac" gives way to the help file's spelling "/action",
    // and the caret ends at 2 + 7 = 9.
    type(QStringLiteral("x /Ac"));
    ASSERT_TRUE(shown());
    // Reset after the typing, so that the changed flag checked below can only come from accepting
    // the item.
    w->openFile().setChanged(false);
    key(Qt::Key_Tab);
    EXPECT_FALSE(shown());
    EXPECT_EQ(text(), QStringLiteral("x /action"));
    EXPECT_EQ(w->editor().selStart(), 9);
    EXPECT_TRUE(w->documentChanged());
    const auto painted = zarntest::paintedSlots(w->document(),
        { w->colorSlot(0), w->colorSlot(1), w->colorSlot(2), w->colorSlot(3), w->colorSlot(4),
            w->colorSlot(5), w->colorSlot(6), w->colorSlot(7) });
    // Positions 2 to 8 are the seven characters of "/action", and slot 1 is the one
    // helpfile::slotOfItem gives for a command.
    for (int i = 2; i < 9; ++i)
        EXPECT_EQ(painted[size_t(i)], 1) << i;
    // One undo brings back the typed word with its letter case, so the removal and the insertion
    // have to form a single step.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), QStringLiteral("x /Ac"));

    // A procedure leaves the caret between its parentheses.
    w->document().setText(QString());
    type(QStringLiteral("@L"));
    ASSERT_TRUE(shown());
    key(Qt::Key_Tab);
    EXPECT_EQ(text(), QStringLiteral("@Len()"));
    EXPECT_EQ(w->editor().selStart(), 5);
}

TEST_F(Assist, EnterAcceptsOnlyAfterCompleteWord)
{
    // How the list was opened decides what Enter does. After typing, Enter closes the list and
    // puts in a line break; after Ctrl+Space it takes the current row.
    type(QStringLiteral("/al"));
    ASSERT_TRUE(shown());
    key(Qt::Key_Return);
    EXPECT_FALSE(shown());
    EXPECT_EQ(text(), QStringLiteral("/al\r\n"));

    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(shown()) << "an empty word offers everything";
    EXPECT_EQ(names().size(), 3);
    key(Qt::Key_Down);
    EXPECT_EQ(assist().list()->currentRow(), 1);
    key(Qt::Key_Return);
    EXPECT_FALSE(shown());
    EXPECT_EQ(text(), QStringLiteral("/al\r\n/alias"));

    type(QStringLiteral(" /a"));
    ASSERT_TRUE(shown());
    key(Qt::Key_Escape);
    EXPECT_FALSE(shown());
    EXPECT_EQ(text(), QStringLiteral("/al\r\n/alias /a")) << "Escape does nothing else";
    EXPECT_EQ(w->editor().selStart(), text().size());
}

TEST_F(Assist, TheTickTurnsItOffAndIsKept)
{
    QAction* tick = action("mnuCompleteFromHelp");
    ASSERT_TRUE(tick && tick->isChecked());
    tick->trigger();
    type(QStringLiteral("/ac {"));
    EXPECT_FALSE(shown());
    EXPECT_FALSE(assist().hint()->isVisible());
    EXPECT_EQ(text(), QStringLiteral("/ac {}"));
    key(Qt::Key_Tab);
    EXPECT_EQ(text(), QStringLiteral("/ac {   }")) << "Tab types spaces";
    w->openFile().setChanged(false);
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(zarntest::TempDir::read(dir.file(QStringLiteral("Zarn_Edit.extra.ini")))
                    .contains("CompleteFromHelp=False"));
    // The first window must be gone before the next is built, because the assignment in start
    // constructs the new window before it lets go of the old one.
    w.reset();
    start();
    EXPECT_FALSE(action("mnuCompleteFromHelp")->isChecked());
    type(QStringLiteral("/ac"));
    EXPECT_FALSE(shown());
}

TEST_F(Assist, AnotherCommandCharacterStandsForTheSlash)
{
    w.reset();
    start("CommandCharacter=#\r\n");
    ASSERT_EQ(w->commandCharacter(), QStringLiteral("#"));
    type(QStringLiteral("/ac"));
    EXPECT_FALSE(shown());
    type(QStringLiteral(" #ac"));
    ASSERT_TRUE(shown());
    // The help file says "/action", but the inserted text carries the configured character. The
    // earlier "/ac" stays as it was typed.
    key(Qt::Key_Tab);
    EXPECT_EQ(text(), QStringLiteral("/ac #action"));
}

TEST_F(Assist, TheHintMarksTheGroupOfTheCaret)
{
    QLabel* hint = assist().hint();
    const QString script = QStringLiteral("/action {p} {do;/alias {a} {b};c} {g} x");
    w->document().setText(script);
    struct Place {
        const char* after; // the caret goes after its first occurrence
        const char* syntax; // empty: no hint
        const char* marked;
    };
    // The caret is placed by a search from the start of the script: "{p" is found at 8, so the
    // caret lands at 10. "b};" ends behind the inner command and so is back in the outer
    // "{commands}", and "} x" ends behind the last group.
    const Place places[] = {
        { "{p", "/action {pattern} {commands} {group}", "{pattern}" },
        { "{do", "/action {pattern} {commands} {group}", "{commands}" },
        { "{a", "/alias {name} {commands}", "{name}" },
        { "{b", "/alias {name} {commands}", "{commands}" },
        { "b};", "/action {pattern} {commands} {group}", "{commands}" },
        { "{g", "/action {pattern} {commands} {group}", "{group}" },
        { "} x", "", "" },
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.after);
        w->editor().setSelStart(int(script.indexOf(QLatin1String(p.after)) + qstrlen(p.after)));
        QTest::qWait(200); // the hint waits for the caret to rest
        ASSERT_EQ(hint->isVisible(), *p.syntax != 0);
        if (!*p.syntax)
            continue;
        EXPECT_EQ(hint->accessibleName(), QString::fromLatin1(p.syntax));
        EXPECT_EQ(hint->property("marked").toString(), QString::fromLatin1(p.marked));
        EXPECT_TRUE(hint->text().contains(QStringLiteral("<u>") + QString::fromLatin1(p.marked)));
    }
    // Escape hides the hint and still steps back to the bracer, here one
    // inside the same command; Ctrl+Shift+Space brings the hint back.
    const QString nested = QStringLiteral("/action {p} {x {y} z}");
    w->document().setText(nested);
    // The caret goes to 20, before the last bracer. Escape must take it to the inner closing
    // bracer at 17, and the search from 13 in the check below skips the one of "{p}" at 10.
    w->editor().setSelStart(int(nested.size()) - 1);
    QTest::qWait(200);
    ASSERT_TRUE(hint->isVisible());
    key(Qt::Key_Escape);
    // Waits as long as a hint needs to appear, which shows that it stays hidden although the caret
    // has moved within the same command.
    QTest::qWait(200);
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(w->editor().selStart(), nested.indexOf(u'}', 13)) << "the bracer";
    // There is no wait after this key: the shortcut shows the hint at once. The inner "{y}"
    // belongs to no command, so the marked group is the outer one.
    key(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->property("marked").toString(), QStringLiteral("{commands}"));
}

TEST_F(Assist, ControlF1ShowsTheHelpOfTheWordAtTheCaret)
{
    w->document().setText(QStringLiteral("x @Len() /alias"));
    w->editor().setSelStart(5);
    key(Qt::Key_F1, Qt::ControlModifier);
    // Checked before popUp() is called, so the window found here is the one that the key brought
    // up.
    ASSERT_TRUE(w->findChild<frmPopUp*>());
    frmPopUp& v = w->popUp();
    EXPECT_EQ(v.windowTitle(), QStringLiteral("Zarn Edit - @Len()"));
    // The preamble comes before the entry, and the line breaks read as "\n" because toPlainText
    // joins its blocks that way.
    EXPECT_EQ(v.txtMain()->toPlainText(), QStringLiteral("Read me first.\n@Len()\n@Len(text)\nA length.\n"));
    EXPECT_EQ(v.txtMain()->font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(w->document().text(), QStringLiteral("x @Len() /alias")) << "F1 chords keep their meaning";

    w->document().setText(QStringLiteral("a zork"));
    w->editor().setSelStart(6);
    // The help window may have become the active one, so the main window and its editor are made
    // current again before the next key.
    QApplication::setActiveWindow(w.get());
    w->editor().setFocus();
    key(Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(w->statusBarPanels().panelText(1), QStringLiteral("No help for zork"));
}

TEST_F(Assist, TheListIsReadOnTheAccessibilityBus)
{
    QAccessible::installUpdateHandler(recordEvent);
    QAccessible::setActive(true);
    type(QStringLiteral("/a"));
    ASSERT_TRUE(shown());
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(assist().list()->list());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name),
        QStringLiteral("/action, /action {pattern} {commands} {group}"));
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), QStringLiteral("/alias, /alias {name} {commands}"));
    g_events.clear();
    g_children.clear();
    key(Qt::Key_Down);
    EXPECT_TRUE(list->child(1)->state().selected);
    EXPECT_FALSE(list->child(0)->state().selected);
    EXPECT_EQ(QApplication::focusWidget(), &w->editor()) << "the keyboard stays in the editor";
    // The offscreen platform has no bus behind it: the events are heard
    // only where one is active.
    if (QAccessible::isActive()) {
        EXPECT_NE(std::find(g_events.begin(), g_events.end(), QAccessible::Focus), g_events.end());
        EXPECT_NE(std::find(g_events.begin(), g_events.end(), QAccessible::Selection), g_events.end());
        EXPECT_EQ(g_children.back(), 1);
    }
    QAccessibleInterface* hint = QAccessible::queryAccessibleInterface(assist().list()->help());
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text(QAccessible::Name), QStringLiteral("/alias {name} {commands}"));
    // The handler and the active state belong to the whole process, so both are put back for the
    // tests that follow.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::setActive(false);
}

TEST_F(Assist, AClosedListReadsAsHiddenOnTheBus)
{
    // Closing may keep the window mapped out of sight: the bus must not
    // find a list there.
    type(QStringLiteral("/a"));
    ASSERT_TRUE(shown());
    // This interface is kept while the list is hidden and shown again, so its state has to follow
    // the window and not the moment of the query.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(assist().list());
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->state().invisible);
    key(Qt::Key_Escape);
    ASSERT_FALSE(shown());
    EXPECT_TRUE(window->state().invisible);
    // Escape dismisses the list only until the next character. The reopened list must hold the
    // rows for "/ac", not those left from "/a".
    type(QStringLiteral("c"));
    ASSERT_TRUE(shown());
    EXPECT_FALSE(window->state().invisible);
    EXPECT_EQ(names(), QStringList { "/action" }) << "the rows of the word typed since";
}

} // namespace
