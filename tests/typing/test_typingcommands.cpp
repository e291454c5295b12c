// Keys typed into the main window's editor: colours as the script is typed,
// completions, Tab, the undo key and InsertString.
#include "app/frmmain.h"
#include "app/menucommands.h"
#include "document/scriptdocument.h"
#include "fakehost.h"
#include "platform/richsurface.h"
#include "scriptedprompter.h"
#include "tempdir.h"
#include "typing/dlgcmdchar.h"
#include "typing/dlgsettabs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace zarn;

namespace {

class Typing : public ::testing::Test {
protected:
    void SetUp() override
    {
        w = std::make_unique<frmMain>(StartupOptions { dir.path(), {} });
        w->show();
        for (int k = 0; k < 8; ++k)
            colors[size_t(k)] = w->colorSlot(k);
        w->editor().setFocus();
    }
    void type(const QString& keys)
    {
        QTest::keyClicks(&w->editor(), keys);
        QApplication::processEvents(); // queued keys
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(&w->editor(), k, m);
        QApplication::processEvents();
    }
    void setAutoComplete(bool on)
    {
        QAction* a = w->menus().items().mnuAutoCompleteBracers;
        if (a->isChecked() != on)
            a->trigger();
    }
    void setTypeOver(bool on)
    {
        QAction* a = w->menus().items().mnuTypeOverClosers;
        if (a->isChecked() != on)
            a->trigger();
    }
    // Types `keys`, where "<" and ">" are the Left and Right arrows and "#"
    // is Backspace.
    void play(const QString& keys)
    {
        for (QChar c : keys) {
            if (c == u'<')
                key(Qt::Key_Left);
            else if (c == u'>')
                key(Qt::Key_Right);
            else if (c == u'#')
                key(Qt::Key_Backspace);
            else
                type(QString(c));
        }
    }
    std::string painted() const
    {
        std::string out;
        for (int s : zarntest::paintedSlots(w->document(), colors))
            out += s < 0 ? '.' : char('0' + s);
        return out;
    }

    zarntest::ProgramDir dir;
    ScriptedPrompter prompter;
    std::unique_ptr<frmMain> w;
    std::array<ColorValue, 8> colors {};
};

TEST_F(Typing, AScriptIsColouredAsItIsTyped)
{
    setAutoComplete(false);
    type(QStringLiteral("/action {x} {$y;@Len(%0)}"));
    EXPECT_EQ(w->document().text(), QStringLiteral("/action {x} {$y;@Len(%0)}"));
    EXPECT_EQ(painted(), "1111111040404334222227724");
    EXPECT_TRUE(w->documentChanged());
}

// The colour a key rule sets holds for what is typed after it; after a line
// break, the next line starts in the break's colour, not in the colour of
// whatever follows the caret.
TEST_F(Typing, ALineStartsInTheColourOfTheBreakBeforeIt)
{
    type(QStringLiteral(" {"));
    key(Qt::Key_Return);
    type(QStringLiteral("Joe"));
    EXPECT_EQ(w->document().text(), QStringLiteral(" {\r\nJoe}"));
    EXPECT_EQ(painted(), "04..0004");

    w->document().setText(QString());
    type(QStringLiteral("/a {b"));
    key(Qt::Key_End);
    key(Qt::Key_Return);
    type(QStringLiteral("x y"));
    EXPECT_EQ(w->document().text(), QStringLiteral("/a {b}\r\nx y"));
    EXPECT_EQ(painted().substr(8), "000");
}

// Ctrl+Enter is the same line break as Enter, so the notation line ends.
TEST_F(Typing, ControlEnterBreaksTheLineAsEnterDoes)
{
    type(QStringLiteral("/~ a"));
    key(Qt::Key_Return, Qt::ControlModifier);
    type(QStringLiteral(" {b"));
    EXPECT_EQ(w->document().text(), QStringLiteral("/~ a\r\n {b}"));
    EXPECT_EQ(painted(), "6666..0404");
}

TEST_F(Typing, CompletionsLeaveTheCaretBetweenThePair)
{
    type(QStringLiteral(" {"));
    EXPECT_EQ(w->document().text(), QStringLiteral(" {}"));
    EXPECT_EQ(w->editor().selStart(), 2);
    type(QStringLiteral("x ("));
    EXPECT_EQ(w->document().text(), QStringLiteral(" {x ()}"));
    EXPECT_EQ(w->editor().selStart(), 5);
    // Over a selection the pair replaces it; at the very start nothing
    // completes.
    w->editor().select(1, 2);
    type(QStringLiteral("{"));
    EXPECT_EQ(w->document().text(), QStringLiteral(" {} ()}"));
    EXPECT_EQ(w->editor().selStart(), 2);
    EXPECT_EQ(painted().substr(1, 2), "44");
    w->editor().select(0, 1);
    type(QStringLiteral("{"));
    EXPECT_EQ(w->document().text(), QStringLiteral("{{} ()}"));
    EXPECT_EQ(w->editor().selStart(), 1);
}

// Tab types its spaces one by one, each a key of its own for the undo
// history; three undos take them back, and the history goes no further.
TEST_F(Typing, TabGivesSpacesAndUndoStepsBackThem)
{
    type(QStringLiteral("a"));
    key(Qt::Key_Tab);
    EXPECT_EQ(w->document().text(), QStringLiteral("a   "));
    EXPECT_EQ(w->undoRing().entry(1, w->document().rawText()), QStringLiteral("a   "));
    EXPECT_EQ(w->undoRing().entry(4, w->document().rawText()), QStringLiteral("a"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("a  "));
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("a"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("a")) << "an empty text is no entry to go back to";
    EXPECT_TRUE(w->documentChanged());
}

// Keys typed for the user are keys of their own, in order: a completed "("
// records two states, and a key typed before Tab's spaces are through
// comes after them.
TEST_F(Typing, SimulatedKeysAreKeysOfTheirOwnInOrder)
{
    type(QStringLiteral(" ("));
    const QString raw = w->document().rawText();
    EXPECT_EQ(w->undoRing().entry(1, raw), QStringLiteral(" ()"));
    EXPECT_EQ(w->undoRing().entry(2, raw), QStringLiteral(" )"));
    EXPECT_EQ(w->undoRing().entry(3, raw), QStringLiteral(" "));

    w->document().setText(QString());
    QTest::keyClick(&w->editor(), Qt::Key_Tab);
    QTest::keyClick(&w->editor(), Qt::Key_X); // before the queued spaces are typed
    QApplication::processEvents();
    EXPECT_EQ(w->document().text(), QStringLiteral("   x"));
}

// Undo brings back text and so changes the document, even right after a
// save.
TEST_F(Typing, AnUndoMarksTheDocumentChanged)
{
    type(QStringLiteral("ab"));
    prompter.answerFile(FileDialogAnswer { dir.file(QStringLiteral("s.txt")), 1 });
    ASSERT_TRUE(w->mnuSaveAs_Click());
    ASSERT_FALSE(w->documentChanged());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("a"));
    EXPECT_TRUE(w->documentChanged());
}

// An undo puts back only the difference: the colours of the rest stay.
TEST_F(Typing, UndoKeepsTheColoursOfWhatItDoesNotTouch)
{
    setAutoComplete(false);
    type(QStringLiteral("/x {y}"));
    const std::string before = painted();
    type(QStringLiteral("z"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("/x {y}"));
    EXPECT_EQ(painted(), before);
}

// Where colours and fonts are saved (rich text, a document never saved),
// Undo and Redo put back the colours and fonts of the text they restore.
TEST_F(Typing, UndoAndRedoKeepTheColoursAndFontsOfRichText)
{
    setAutoComplete(false);
    type(QStringLiteral("/x {y} $v"));
    ScriptDocument& d = w->document();
    w->editor().select(0, 2);
    w->menus().action(QStringLiteral("mnuBold"))->trigger();
    w->editor().select(d.length(), 0);
    const std::string colours = painted();
    const std::vector<FormatRun> fonts = d.formatRuns().runs();
    ASSERT_TRUE(d.formatRuns().formatAt(0).bold);
    struct Case {
        const char* name;
        std::function<void()> edit;
    };
    const Case cases[] = {
        { "cut",
            [&] {
                w->editor().select(0, 6);
                w->mnuCutCopyPaste_Click(1);
            } },
        { "backspace",
            [&] {
                w->editor().select(6, 0);
                for (int i = 0; i < 3; ++i)
                    key(Qt::Key_Backspace);
            } },
        { "typing over",
            [&] {
                w->editor().select(3, 3);
                type(QStringLiteral("q"));
            } },
    };
    for (const Case& c : cases) {
        c.edit();
        ASSERT_NE(painted(), colours) << c.name;
        for (int i = 0; i < UndoRing::kEntries && d.text() != QStringLiteral("/x {y} $v"); ++i)
            key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(d.text(), QStringLiteral("/x {y} $v")) << c.name;
        EXPECT_EQ(painted(), colours) << c.name << ": colours after undo";
        EXPECT_EQ(d.formatRuns().runs(), fonts) << c.name << ": fonts after undo";
    }
}

// A redo brings back the text an undo took, in its own colours and fonts.
TEST_F(Typing, RedoKeepsTheColoursAndFontsOfWhatItPutsBack)
{
    setAutoComplete(false);
    type(QStringLiteral("ab {c}"));
    ScriptDocument& d = w->document();
    w->editor().select(3, 3);
    w->menus().action(QStringLiteral("mnuBold"))->trigger();
    w->editor().select(d.length(), 0);
    type(QStringLiteral("x"));
    const std::string typed = painted();
    const std::vector<FormatRun> fonts = d.formatRuns().runs();
    w->editor().select(3, 4);
    w->mnuCutCopyPaste_Click(1);
    ASSERT_EQ(d.text(), QStringLiteral("ab "));
    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(d.text(), QStringLiteral("ab {c}x"));
    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(d.text(), QStringLiteral("ab {c}"));
    key(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_EQ(d.text(), QStringLiteral("ab {c}x"));
    EXPECT_EQ(painted(), typed);
    EXPECT_EQ(d.formatRuns().runs(), fonts);
}

// Redo puts back what undos took, newest first, and moves the history on as
// a recorded change does; any other change of the text ends it.
TEST_F(Typing, RedoTakesBackTheUndos)
{
    type(QStringLiteral("abcd"));
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); // undo too, as the key handler has it
    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(w->document().text(), QStringLiteral("a"));
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("ab"));
    const QString raw = w->document().rawText();
    EXPECT_EQ(w->undoRing().entry(1, raw), QStringLiteral("ab"));
    EXPECT_EQ(w->undoRing().entry(2, raw), QStringLiteral("a"));
    w->menus().action(QStringLiteral("mnuRedo"))->trigger();
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("abcd"));
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("abcd")) << "nothing left to redo";
    EXPECT_TRUE(w->documentChanged());

    // Undo again after the redos, then an edit: nothing to redo over it.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("abc"));
    type(QStringLiteral("x"));
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("abcx"));
    EXPECT_TRUE(w->redoStack().isEmpty());
}

// An undo that finds the text as it is changes nothing and leaves nothing
// to redo.
TEST_F(Typing, AnUndoThatChangesNothingGivesNothingToRedo)
{
    // The history: "a", "" (skipped by undo), "a".
    type(QStringLiteral("a"));
    key(Qt::Key_Backspace);
    type(QStringLiteral("a"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("a"));
    EXPECT_TRUE(w->redoStack().isEmpty());
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w->document().text(), QStringLiteral("a"));
}

const QString kExampleLine
    = QStringLiteral("/action {Joe says, '%0'} {do this;/var {yuck} {do that};do stuff} {}");

// Completion types each closer ahead; the user's own closer comes on top of
// it unless typing over is on, and then the line comes out as typed, in the
// colours it has when nothing completes.
TEST_F(Typing, TypingOverClosersLeavesALineAsTyped)
{
    setAutoComplete(false);
    type(kExampleLine);
    ASSERT_EQ(w->document().text(), kExampleLine);
    const std::string uncompleted = painted();

    w->document().setText(QString());
    setAutoComplete(true);
    ASSERT_FALSE(w->menus().items().mnuTypeOverClosers->isChecked()) << "off at first";
    type(kExampleLine);
    EXPECT_EQ(w->document().text(), kExampleLine + QString(5, QLatin1Char('}')));

    w->document().setText(QString());
    setTypeOver(true);
    type(kExampleLine);
    EXPECT_EQ(w->document().text(), kExampleLine);
    EXPECT_EQ(w->editor().selStart(), kExampleLine.size());
    EXPECT_EQ(painted(), uncompleted);
}

// Only a closer completion put in is stepped over, and only until the caret
// moves by other means than typing; Backspace takes a pair away only right
// after its completion. Arrows "<" ">", Backspace "#".
TEST_F(Typing, TypingOverStepsOnlyOverClosersCompletionJustPutIn)
{
    struct Case {
        const char* keys;
        const char* on; // the text with typing over on
        const char* off; // and off
        int caret; // with typing over on
    };
    const Case cases[] = {
        { " {}x", " {}x", " {}x}", 4 }, { " (a)b", " (a)b", " (a)b)", 5 },
        { " {a {b} (c) @Len(d)}", " {a {b} (c) @Len(d)}", " {a {b} (c) @Len(d)}))}}", 20 },
        { " ((x))", " ((x))", " ((x))))", 6 }, // the completion's own ")" goes in
        { " {#", " ", " }", 1 }, { " (#x", " x", " x)", 2 },
        { " {a#}", " {}", " {}}", 3 }, // a key between: Backspace takes one
        { " {a<>}", " {a}}", " {a}}", 4 }, // the arrows forget the closer
        { " {a<}", " {}a}", " {}a}", 3 }, { "a}", "a}", "a}", 2 }, // none put in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        for (bool on : { true, false }) {
            SCOPED_TRACE(on ? "on" : "off");
            w->document().setText(QString());
            setTypeOver(on);
            play(QString::fromLatin1(c.keys));
            EXPECT_EQ(w->document().text().toStdString(), on ? c.on : c.off);
            if (on)
                EXPECT_EQ(w->editor().selStart(), c.caret);
        }
    }
}

// Text put in before a closer pushes it on; a command that sets the caret
// elsewhere, and a whole new text, forget it.
TEST_F(Typing, CompletedClosersFollowEditsUntilTheCaretMoves)
{
    setTypeOver(true);
    type(QStringLiteral(" {"));
    w->InsertString(QStringLiteral("@Len("), 2);
    w->document().replace(0, 0, QStringLiteral("/x"));
    type(QStringLiteral("}"));
    EXPECT_EQ(w->document().text(), QStringLiteral("/x {@Len(}"));
    EXPECT_EQ(w->editor().selStart(), 10);

    w->document().setText(QString());
    type(QStringLiteral(" {a"));
    w->editor().setSelStart(1);
    w->editor().setSelStart(3);
    type(QStringLiteral("}"));
    EXPECT_EQ(w->document().text(), QStringLiteral(" {a}}"));

    w->document().setText(QString());
    type(QStringLiteral(" {"));
    w->document().setText(QStringLiteral(" {}"));
    w->editor().setSelStart(2);
    type(QStringLiteral("}"));
    EXPECT_EQ(w->document().text(), QStringLiteral(" {}}"));
}

TEST_F(Typing, EscapeGoesToThePreviousBracer)
{
    w->document().setText(QStringLiteral("{a} b"));
    w->editor().setSelStart(5);
    key(Qt::Key_Escape);
    EXPECT_EQ(w->document().text(), QStringLiteral("{a} b")) << "inserts nothing";
    EXPECT_EQ(w->editor().selStart(), 2);
}

TEST_F(Typing, InsertStringGoesBeforeTheSelectionInItsSlot)
{
    w->document().setText(QStringLiteral("abcd"));
    w->editor().select(1, 2);
    w->InsertString(QStringLiteral("@Len("), 2);
    EXPECT_EQ(w->document().text(), QStringLiteral("a@Len(bcd"));
    EXPECT_EQ(w->editor().selStart(), 6);
    EXPECT_EQ(w->editor().selLength(), 0);
    EXPECT_EQ(painted().substr(1, 5), "22222");
}

// The Options menu's two dialogs reach what the next keys do.
TEST_F(Typing, TabWidthAndCommandCharacterFromTheirDialogs)
{
    w->menus().action(QStringLiteral("mnuSetTabs"))->trigger();
    auto* tabs = w->findChild<dlgSetTabs*>(QStringLiteral("dlgSetTabs"));
    ASSERT_TRUE(tabs);
    tabs->cmbSetTabs()->setEditText(QStringLiteral("8"));
    tabs->OKButton_Click();
    EXPECT_EQ(w->tabWidth(), 8);
    w->editor().setFocus();
    type(QStringLiteral("a"));
    key(Qt::Key_Tab);
    EXPECT_EQ(w->document().text(), QStringLiteral("a") + QString(8, QLatin1Char(' ')));

    w->menus().action(QStringLiteral("mnuSetCommandCharacter"))->trigger();
    auto* cmd = w->findChild<dlgCmdChar*>(QStringLiteral("dlgCmdChar"));
    ASSERT_TRUE(cmd);
    cmd->txtInput()->selectAll();
    QTest::keyClicks(cmd->txtInput(), QStringLiteral("#"));
    prompter.answer(MsgAnswer::Ok);
    cmd->btnSave_Click();
    EXPECT_EQ(w->commandCharacter(), QStringLiteral("#"));
    w->document().setText(QString());
    w->editor().setFocus();
    setAutoComplete(false);
    type(QStringLiteral("#a /b"));
    EXPECT_EQ(painted(), "11000");
}

} // namespace
