// The tab-width and command-character dialogs, opened through their menu
// commands as the main window opens them.
#include "fakehost.h"
#include "platform/qtprompter.h"
#include "platform/richsurface.h"
#include "realbox.h"
#include "scriptedprompter.h"
#include "typing/dlgcmdchar.h"
#include "typing/dlgsettabs.h"
#include "typing/tabcommands.h"
#include "typing/tabshost.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace zarn;

namespace {

// Host that keeps the settings in plain fields and logs the calls. The setters store the value as
// well, so a dialog opened later reads what an earlier one set. The logs tell a setter that was
// never called from one called with the same value.
class TabsFake : public TabsHost {
public:
    int tabWidth() const override { return width; }
    void fncSetTabs(int n) override
    {
        setTabsCalls << n;
        width = n;
    }
    QString commandCharacter() const override { return commandChar; }
    void setCommandCharacter(const QString& c) override
    {
        setCharCalls << c;
        commandChar = c;
    }
    // A second registration under the same name replaces the window but adds to `registered`, so
    // the length of that list shows how often a dialog was built.
    void registerToolWindow(const QString& name, QWidget* w) override
    {
        registered << name;
        toolWindows.insert(name, w);
    }
    QWidget* mainWindow() override { return window; }
    void showInViewer(const QString&, const QString&, const QString&, int, bool, int) override { }

    int width = 3;
    QList<int> setTabsCalls;
    QString commandChar = QStringLiteral("/");
    QStringList setCharCalls;
    QStringList registered;
    // QPointer turns null when its dialog is deleted, so looking up a closed dialog gives null and
    // not a dangling pointer.
    QHash<QString, QPointer<QWidget>> toolWindows;
    QWidget* window = nullptr;
};

// Also notes whether a watched window was on screen when each message came.
class WatchingPrompter : public ScriptedPrompter {
public:
    MsgAnswer message(const QString& prompt, MsgStyle style, const QString& title) override
    {
        // Noted before the message is passed on, while the window is still in the state the user
        // would see behind the box. With nothing watched, or the watched window deleted, no entry
        // is added.
        if (watched)
            shownAtMessage << watched->isVisible();
        return ScriptedPrompter::message(prompt, style, title);
    }
    QPointer<QWidget> watched;
    QList<bool> shownAtMessage;
};

const QString kTabsEep = QStringLiteral("The tab width must be a whole number from 0 to 255.");
const QString kCharEep
    = QStringLiteral("Either you input more than one character, or the input box is empty. Try again!");

// A dialog with WA_DeleteOnClose is deleted through a posted event, which processEvents does not
// deliver. Sending it by hand lets a test look at the closed dialog first and then see it go.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Types `text` into `field` as the user would, over its selection; an empty
// text is a Backspace.
void typeOver(QWidget* field, const QString& text)
{
    // Backspace removes the selection, so the field ends up empty only if its whole text was
    // selected.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(field, c.toLatin1());
            continue;
        }
        // QTest spells out ASCII keys only; a keyboard of another script sends the character as text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

// SetUp registers the commands, the open functions run them by name, and the dialog is then
// fetched from the host it registered with. A dialog that is still open is not registered again,
// so the same lookup finds it on a second opening.
class TabDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Away from the screen's corner, a dialog placed relative to this window and one placed
        // relative to the screen end up at different points, which expectToolWindow can tell
        // apart.
        main.move(150, 90);
        main.resize(500, 300);
        main.show();
        host.window = &main;
        installTabCommands(registry, host);
    }
    // Deletes still pending from closed dialogs run here, while the host and the registry exist.
    void TearDown() override { flushDeletes(); }

    // Returns null if the command made no dialog. ASSERT macros need a void function, so the check
    // on the pointer is left to the caller.
    dlgSetTabs* openTabs()
    {
        EXPECT_TRUE(registry.run(QStringLiteral("mnuSetTabs")));
        return qobject_cast<dlgSetTabs*>(host.toolWindows.value(QStringLiteral("dlgSetTabs")).data());
    }
    dlgCmdChar* openCmdChar()
    {
        EXPECT_TRUE(registry.run(QStringLiteral("mnuSetCommandCharacter")));
        auto* d = qobject_cast<dlgCmdChar*>(host.toolWindows.value(QStringLiteral("dlgCmdChar")).data());
        // From here on the prompter notes whether this dialog is visible at each message. openTabs
        // does not set this up.
        prompter.watched = d;
        return d;
    }
    static QLineEdit* field(dlgSetTabs* d) { return d->cmbSetTabs()->lineEdit(); }

    // Compares the whole list of messages, so an extra one fails as well. The size is asserted
    // before indexing; a failure there leaves this function only, and the calling test goes on.
    void expectMessages(const QStringList& prompts, const QString& title)
    {
        const auto got = prompter.messages();
        ASSERT_EQ(got.size(), prompts.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].prompt, prompts[i]);
            EXPECT_EQ(got[i].style, MsgStyle::Ok);
            EXPECT_EQ(got[i].title, title);
        }
    }

    static void expectToolWindow(QDialog* d, const QWidget& main)
    {
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->isModal());
        // Because closing deletes the dialog, tests that close it hold it in a QPointer.
        EXPECT_TRUE(d->testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_EQ(d->parentWidget(), &main);
        const Qt::WindowFlags flags = d->windowFlags();
        // The window type is a value within the masked bits, not a single flag, so it is compared
        // whole.
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes mean that the user cannot resize the window.
        EXPECT_EQ(d->minimumSize(), d->maximumSize());
        // The offset is given in twips and rounded to whole pixels. At 15 twips to a pixel it is
        // 27 across and 107 down.
        const QPoint offset(
            qRound(400 / RichSurface::twipsPerPixelX()), qRound(1600 / RichSurface::twipsPerPixelY()));
        EXPECT_EQ(d->frameGeometry().topLeft(), main.frameGeometry().topLeft() + offset);
    }
    // Asks Qt's accessibility layer and not the widget, because a text field has no caption of its
    // own to compare.
    static void expectAccessibleName(QWidget* w, const QString& name)
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        ASSERT_TRUE(iface);
        EXPECT_EQ(iface->text(QAccessible::Name), name);
    }

    WatchingPrompter prompter;
    TabsFake host;
    zarntest::FakeRegistry registry;
    QWidget main; // last: the dialogs, its children, go before the host
};

TEST_F(TabDialogs, CommandsAreRegistered)
{
    // Compared as a list, so the order counts and a further command would fail.
    EXPECT_EQ(registry.names,
        (QStringList { QStringLiteral("mnuSetTabs"), QStringLiteral("mnuSetCommandCharacter") }));
}

TEST_F(TabDialogs, SetTabsWindow)
{
    dlgSetTabs* d = openTabs();
    ASSERT_TRUE(d);
    EXPECT_EQ(host.registered, QStringList { QStringLiteral("dlgSetTabs") });
    EXPECT_EQ(d->objectName(), QStringLiteral("dlgSetTabs"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Set Tabs"));
    expectToolWindow(d, main);
    EXPECT_EQ(d->Label1()->text(),
        QStringLiteral("Tabs are converted to spaces. Set the \"width\" (in spaces) for Tab..."));
    QComboBox* cmb = d->cmbSetTabs();
    EXPECT_EQ(cmb->objectName(), QStringLiteral("cmbSetTabs"));
    EXPECT_TRUE(cmb->isEditable());
    QStringList items;
    for (int i = 0; i < cmb->count(); ++i)
        items << cmb->itemText(i);
    // The list stops at 10, but OK takes widths from 0 to 255. The others have to be typed, which
    // is why the box must be editable.
    EXPECT_EQ(items, QStringList({ "1", "2", "3", "4", "5", "6", "7", "8", "9", "10" }));
    EXPECT_EQ(d->OKButton()->objectName(), QStringLiteral("OKButton"));
    EXPECT_EQ(d->CancelButton()->objectName(), QStringLiteral("CancelButton"));
    expectAccessibleName(d->OKButton(), QStringLiteral("OK"));
    expectAccessibleName(d->CancelButton(), QStringLiteral("Cancel"));
}

// Both ways of entering a width must end in the same single call to the host. The typed way also
// relies on the old width being selected: otherwise the 8 would join the 3 instead of replacing
// it.
TEST_F(TabDialogs, FirstOpenSelectsWidthThenChosenOrTyped8IsSet)
{
    const std::function<void(dlgSetTabs*)> ways[] = {
        [](dlgSetTabs* d) {
            // If "8" were missing, findText would give -1 and clear the choice, and the check on
            // the current text would fail.
            d->cmbSetTabs()->setCurrentIndex(d->cmbSetTabs()->findText(QStringLiteral("8")));
        },
        [](dlgSetTabs* d) { QTest::keyClicks(field(d), QStringLiteral("8")); },
    };
    for (size_t way = 0; way < std::size(ways); ++way) {
        SCOPED_TRACE(way);
        // The first way leaves the width at 8. Without the reset, the second would open on "8"
        // already and prove nothing.
        host.width = 3;
        host.setTabsCalls.clear();
        QPointer<dlgSetTabs> d = openTabs();
        ASSERT_TRUE(d);
        EXPECT_EQ(field(d)->text(), QStringLiteral("3"));
        EXPECT_EQ(field(d)->selectedText(), QStringLiteral("3"));
        ways[way](d);
        EXPECT_EQ(d->cmbSetTabs()->currentText(), QStringLiteral("8"));
        QTest::mouseClick(d->OKButton(), Qt::LeftButton);
        EXPECT_EQ(host.setTabsCalls, QList<int> { 8 });
        // Closing hides the dialog at once; the object itself lasts until the deferred deletes
        // run.
        EXPECT_FALSE(d->isVisible());
        flushDeletes();
        EXPECT_TRUE(d.isNull());
    }
    EXPECT_TRUE(prompter.records().isEmpty());
}

// Running the command on an open dialog must reuse it, load the host's width again and select it,
// so that the next digit replaces it.
TEST_F(TabDialogs, ReopeningWhileOpenSelectsTheCurrentWidth)
{
    QPointer<dlgSetTabs> d = openTabs();
    field(d)->end(false); // the caret after "3", nothing selected
    EXPECT_EQ(openTabs(), d.data());
    EXPECT_EQ(field(d)->text(), QStringLiteral("3"));
    EXPECT_EQ(field(d)->selectedText(), QStringLiteral("3"));

    // The width changes behind the open dialog's back, so a "6" in the field can only come from
    // reading the host again.
    host.width = 6;
    field(d)->end(false);
    openTabs();
    EXPECT_EQ(field(d)->selectedText(), QStringLiteral("6"));
    QTest::keyClicks(field(d), QStringLiteral("5"));
    EXPECT_EQ(field(d)->text(), QStringLiteral("5"));
    // Three openings, one registration: the dialog was built once.
    EXPECT_EQ(host.registered.size(), 1);
}

// A row without a width must be refused. The edges are 255, taken, and 256, refused. Surrounding
// spaces and leading zeros are allowed, so " 12 " gives 12 and "007" gives 7, but a sign, a
// decimal point, an inner space or a hex prefix is not.
TEST_F(TabDialogs, OkTakesOnlyPlainWholeNumbersUpTo255)
{
    const struct {
        const char* typed;
        std::optional<int> width;
    } rows[] = {
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "+8", std::nullopt },
        { "-1", std::nullopt },
        { "8.0", std::nullopt },
        { "256", std::nullopt },
        { "1000", std::nullopt },
        { "x", std::nullopt },
        { "1 2", std::nullopt },
        { "0x10", std::nullopt },
        { "\u0668", std::nullopt }, // a digit, but not an ASCII one
        { "0", 0 },
        { " 12 ", 12 },
        { "255", 255 },
        { "007", 7 },
    };
    for (const auto& row : rows) {
        const QString typed = QString::fromUtf8(row.typed);
        SCOPED_TRACE(typed.toStdString());
        // Messages and calls are cleared for each row, so the checks below see this row's alone.
        prompter.reset();
        host.setTabsCalls.clear();
        // Accepted rows change the width for the rows after them, so a refusal is compared with
        // the width at the start of its own row.
        const int before = host.width;
        // After a refused row the dialog is still open, and this brings it back with the host's
        // width selected in place of the refused text. After an accepted row a new one is built.
        QPointer<dlgSetTabs> d = openTabs();
        ASSERT_TRUE(d);
        // Typed over the selected width: the old digits must not survive.
        typeOver(field(d), typed);
        // Confirms that the field holds exactly what was typed before OK is judged on it.
        ASSERT_EQ(field(d)->text(), typed);
        QTest::mouseClick(d->OKButton(), Qt::LeftButton);
        flushDeletes();
        if (row.width) {
            EXPECT_EQ(host.setTabsCalls, QList<int> { *row.width });
            EXPECT_TRUE(prompter.records().isEmpty());
            EXPECT_TRUE(d.isNull());
            continue;
        }
        EXPECT_TRUE(host.setTabsCalls.isEmpty());
        EXPECT_EQ(host.width, before);
        expectMessages({ kTabsEep }, QStringLiteral("eep!"));
        ASSERT_FALSE(d.isNull());
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(field(d)->text(), typed);
        // The refused text stays and is selected whole, so typing again replaces it.
        EXPECT_EQ(field(d)->selectedText(), typed);
    }
}

// Uses real message boxes, since a scripted answer would never take the keyboard away from the
// dialog.
TEST_F(TabDialogs, RefusedWidthGivesTheKeyboardBackToTheSelectedField)
{
    QtPrompter boxes(&main);
    // setPrompter hands back the prompter it replaces. That one has to be in place again before
    // `boxes` is destroyed at the end of the test.
    Prompter* scripted = setPrompter(&boxes);
    QPointer<dlgSetTabs> d = openTabs();
    ASSERT_TRUE(d);
    // Focus can be judged only in the active window, so the test waits for that before and after
    // the box.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    typeOver(field(d), QStringLiteral("300"));
    zarntest::BoxSeen seen;
    {
        // The click does not return until the box is answered, so the answering has to be set up
        // first and stay alive for the whole click.
        const auto answering = zarntest::answerBoxes(seen);
        QTest::mouseClick(d->OKButton(), Qt::LeftButton);
    }
    setPrompter(scripted);
    EXPECT_EQ(seen.text, kTabsEep);
    ASSERT_TRUE(d);
    EXPECT_TRUE(QTest::qWaitForWindowActive(d, 1000));
    ASSERT_EQ(QApplication::focusWidget(), d->cmbSetTabs()); // which hands keys to its field
    EXPECT_EQ(field(d)->selectedText(), QStringLiteral("300"));
    // The next digit goes over the refused width, not into the main window.
    QTest::keyClick(QApplication::focusWidget(), '8');
    EXPECT_EQ(field(d)->text(), QStringLiteral("8"));
}

// Opens the dialog under several application fonts and checks that the width field, at its
// preferred size, does not have to scroll. A size of 0 points stands for the standard font.
TEST_F(TabDialogs, WidthFieldShowsThreeDigitsWhole)
{
    const QFont standard = QApplication::font();
    for (const int points : { 0, 7, 16, 28 }) {
        SCOPED_TRACE(points);
        QFont f = standard;
        if (points > 0)
            f.setPointSize(points);
        // Set before the dialog is opened, so that the dialog is built and laid out with this
        // font.
        QApplication::setFont(f);
        QPointer<dlgSetTabs> d = openTabs();
        ASSERT_TRUE(d);
        // At the size it asks of a layout: the dialog's own may give it more.
        QComboBox* box = d->cmbSetTabs();
        box->resize(QWidgetItem(box).sizeHint());
        for (const int width : { 255, 188, 0 }) {
            d->SetTabCurrent(width);
            QLineEdit* edit = field(d);
            // With the caret at the end, a field too narrow for the number would scroll its start
            // out of view.
            edit->end(false);
            edit->grab(); // the field scrolls its text as it paints
            // Scrolled text starts with a character cut off at the left edge.
            const QRect inside = edit->contentsRect();
            // Just inside the left edge the nearest caret position is 0 if the first digit is
            // there. In a scrolled field it can be a later one.
            EXPECT_EQ(edit->cursorPositionAt(QPoint(inside.left() + 1, inside.center().y())), 0) << width;
        }
        d->close();
        // The dialog has to be gone before the next size, or the command would reuse the one built
        // with the old font.
        flushDeletes();
    }
    // The font belongs to the whole application and would otherwise carry over into later tests.
    QApplication::setFont(standard);
}

enum class Leave { Button, Escape, CloseBox, Enter };

// Keys go to the input field, as they would for a user, and have to reach the dialog from there.
// Enter presses the default button, so it is a way out only where that button is the one that
// leaves, as in the command-character dialog.
void leave(QDialog* d, QWidget* field, QPushButton* cancel, Leave how)
{
    switch (how) {
    case Leave::Button:
        QTest::mouseClick(cancel, Qt::LeftButton);
        break;
    case Leave::Escape:
        QTest::keyClick(field, Qt::Key_Escape);
        break;
    case Leave::CloseBox:
        d->close();
        break;
    case Leave::Enter:
        QTest::keyClick(field, Qt::Key_Return);
        break;
    }
}

TEST_F(TabDialogs, CancelEscapeAndCloseBoxLeaveTheWidth)
{
    for (const Leave how : { Leave::Button, Leave::Escape, Leave::CloseBox }) {
        SCOPED_TRACE(int(how));
        QPointer<dlgSetTabs> d = openTabs();
        ASSERT_TRUE(d);
        // The 9 replaces the selected 3, so a dialog that applied its field on the way out would
        // show up in the host's calls.
        QTest::keyClicks(field(d), QStringLiteral("9"));
        leave(d, field(d), d->CancelButton(), how);
        EXPECT_FALSE(d->isVisible());
        flushDeletes();
        EXPECT_TRUE(d.isNull());
    }
    EXPECT_TRUE(host.setTabsCalls.isEmpty());
    EXPECT_EQ(host.width, 3);
    EXPECT_TRUE(prompter.records().isEmpty());
}

TEST_F(TabDialogs, CmdCharWindowShowsTheCurrentCharacter)
{
    dlgCmdChar* d = openCmdChar();
    ASSERT_TRUE(d);
    EXPECT_EQ(host.registered, QStringList { QStringLiteral("dlgCmdChar") });
    EXPECT_EQ(d->objectName(), QStringLiteral("dlgCmdChar"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Command Character"));
    expectToolWindow(d, main);
    EXPECT_EQ(d->Label1()->text(), QStringLiteral("Current Command Character is: /"));
    EXPECT_TRUE(d->Label1()->font().bold());
    EXPECT_EQ(d->Label2()->text(), QStringLiteral("Enter new character:"));
    QLineEdit* input = d->txtInput();
    EXPECT_EQ(input->objectName(), QStringLiteral("txtInput"));
    EXPECT_EQ(input->text(), QStringLiteral("/"));
    // With room for one character, a full field takes another only over a selection. That is why
    // the tests below select the text before typing.
    EXPECT_EQ(input->maxLength(), 1);
    EXPECT_TRUE(input->font().bold());
    // The alignment also holds vertical bits, which are masked out here.
    EXPECT_EQ(input->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(d->btnSave()->objectName(), QStringLiteral("btnSave"));
    EXPECT_EQ(d->btnAbort()->objectName(), QStringLiteral("btnAbort"));
    // Save stays off until the text is edited, and Exit is the default button, so Enter leaves the
    // dialog without saving.
    EXPECT_FALSE(d->btnSave()->isEnabled());
    EXPECT_TRUE(d->btnAbort()->isDefault());
    expectAccessibleName(d->btnSave(), QStringLiteral("Save"));
    expectAccessibleName(d->btnAbort(), QStringLiteral("Exit"));
    // The field's name is the same text as the label beside it, Label2.
    expectAccessibleName(input, QStringLiteral("Enter new character:"));
}

// Unlike the tab dialog, this one does not load its value again when the command is run on it a
// second time.
TEST_F(TabDialogs, CmdCharCommandAgainOnlyShowsTheOpenDialog)
{
    QPointer<dlgCmdChar> d = openCmdChar();
    d->txtInput()->selectAll();
    QTest::keyClicks(d->txtInput(), QStringLiteral("#"));
    // A character different from both the label's and the typed one, so a reload would be visible
    // in either place.
    host.commandChar = QStringLiteral("%");
    // Hidden, not closed, so the dialog is not deleted and the command has to show it again.
    d->hide();
    EXPECT_EQ(openCmdChar(), d.data());
    EXPECT_TRUE(d->isVisible());
    // Not loaded again: the edit stays, the label keeps the character it showed.
    EXPECT_EQ(d->txtInput()->text(), QStringLiteral("#"));
    EXPECT_TRUE(d->btnSave()->isEnabled());
    EXPECT_EQ(d->Label1()->text(), QStringLiteral("Current Command Character is: /"));
    EXPECT_EQ(host.registered.size(), 1);
}

TEST_F(TabDialogs, SaveSetsOneTypedCharacter)
{
    // A space is a character like any other here and must be accepted, not treated as empty input.
    for (const QString c : { QStringLiteral("#"), QStringLiteral(" ") }) {
        SCOPED_TRACE(c.toStdString());
        prompter.reset();
        prompter.shownAtMessage.clear();
        host.setCharCalls.clear();
        QPointer<dlgCmdChar> d = openCmdChar();
        ASSERT_TRUE(d);
        d->txtInput()->selectAll();
        QTest::keyClicks(d->txtInput(), c);
        EXPECT_TRUE(d->btnSave()->isEnabled());
        QTest::mouseClick(d->btnSave(), Qt::LeftButton);
        EXPECT_EQ(host.setCharCalls, QStringList { c });
        expectMessages({ QStringLiteral("New Command Char has been set!") }, QStringLiteral("Joy!"));
        // The dialog was already hidden when the message came.
        EXPECT_EQ(prompter.shownAtMessage, QList<bool> { false });
        ASSERT_FALSE(d.isNull()); // deleted only once deferred deletes run
        // The label is brought up to date although the dialog is hidden and about to be deleted.
        EXPECT_EQ(d->Label1()->text(), QStringLiteral("Current Command Character is: ") + c);
        EXPECT_FALSE(d->isVisible());
        flushDeletes();
        EXPECT_TRUE(d.isNull());
    }
}

TEST_F(TabDialogs, SavingAnEmptyInputRestoresTheCharacter)
{
    QPointer<dlgCmdChar> d = openCmdChar();
    d->txtInput()->selectAll();
    QTest::keyClick(d->txtInput(), Qt::Key_Backspace);
    EXPECT_EQ(d->txtInput()->text(), QString());
    // Deleting the text counts as an edit, so Save can be clicked with an empty field.
    ASSERT_TRUE(d->btnSave()->isEnabled());
    QTest::mouseClick(d->btnSave(), Qt::LeftButton);
    // Run before the pointer is checked: had the dialog been closed, it would be deleted here.
    flushDeletes();
    EXPECT_TRUE(host.setCharCalls.isEmpty());
    expectMessages({ kCharEep }, QStringLiteral("eep!"));
    // Hidden during the message but visible again below, so a refused save hides the dialog only
    // for as long as the message lasts.
    EXPECT_EQ(prompter.shownAtMessage, QList<bool> { false });
    ASSERT_FALSE(d.isNull());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->txtInput()->text(), QStringLiteral("/"));
    EXPECT_EQ(d->Label1()->text(), QStringLiteral("Current Command Character is: /"));
    // The field is back to the stored character, so there is nothing to save and the button is off
    // as on first opening.
    EXPECT_FALSE(d->btnSave()->isEnabled());
}

// The "#" is typed but never saved, so neither the host's call list nor its character may change
// by any of the four ways out.
TEST_F(TabDialogs, ExitEnterEscapeAndCloseBoxLeaveTheCharacter)
{
    for (const Leave how : { Leave::Button, Leave::Enter, Leave::Escape, Leave::CloseBox }) {
        SCOPED_TRACE(int(how));
        QPointer<dlgCmdChar> d = openCmdChar();
        ASSERT_TRUE(d);
        d->txtInput()->selectAll();
        QTest::keyClicks(d->txtInput(), QStringLiteral("#"));
        // Save could run: Enter must still pick Exit.
        ASSERT_TRUE(d->btnSave()->isEnabled());
        leave(d, d->txtInput(), d->btnAbort(), how);
        EXPECT_FALSE(d->isVisible());
        flushDeletes();
        EXPECT_TRUE(d.isNull());
    }
    // Checked once after the loop: the list is not cleared between rounds, so a call made in any
    // of them would still be in it.
    EXPECT_TRUE(host.setCharCalls.isEmpty());
    EXPECT_EQ(host.commandChar, QStringLiteral("/"));
    EXPECT_TRUE(prompter.records().isEmpty());
}

} // namespace
