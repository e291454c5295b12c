// The Asc/Chr calculator and the ANSI procedure buttons, opened through
// their menu commands as the main window opens them.
#include "fakehost.h"
#include "tools/ascchar.h"
#include "tools/frmtoolsansiprocs.h"
#include "tools/frmtoolsascchar.h"
#include "tools/toolshost.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <climits>
#include <gtest/gtest.h>
#include <utility>

using namespace zarn;

namespace {

// Records what the tool windows ask of the editor instead of doing it: each inserted string with
// its slot, the number of changed marks, and the windows by registered name. It offers no main
// window, so a tool window gets no parent from here.
class ToolsFake : public ToolsHost {
public:
    void insertString(const QString& s, int slot) override { inserts << std::make_pair(s, slot); }
    void markChanged() override { ++changedMarks; }
    void registerToolWindow(const QString& name, QWidget* w) override { windows.insert(name, w); }
    QWidget* mainWindow() override { return nullptr; }
    void showInViewer(const QString&, const QString&, const QString&, int, bool, int) override { }

    QList<std::pair<QString, int>> inserts;
    int changedMarks = 0;
    // A QPointer turns null when its window is destroyed, so an entry can outlive its window
    // without dangling.
    QHash<QString, QPointer<QWidget>> windows;
};

// Replaces the whole text of `box` in one user edit (a paste), so the
// exchange sees the finished text; empty is a Backspace.
void typeOver(QLineEdit* box, const QString& text)
{
    box->setFocus();
    // With everything selected, insert() swaps old text for new in one step. Typing 300 key by key
    // would instead pass through 3 and 30, and each would trigger an exchange of its own.
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
    else
        box->insert(text);
}

class ToolWindows : public ::testing::Test {
protected:
    void SetUp() override { installToolWindowCommands(registry, host); }
    void TearDown() override
    {
        // The windows are deleted here, while the host and the registry still exist, because
        // fixture members are destroyed only after TearDown. An entry whose window is already gone
        // is null, and deleting null does nothing.
        for (const auto& w : std::as_const(host.windows))
            delete w.data();
    }
    // Runs the menu command, then looks up the window the host was given under that name. Both
    // checks are non-fatal and the result may be null, so callers test it before using it.
    QWidget* open(const QString& command, const QString& name)
    {
        EXPECT_TRUE(registry.run(command));
        QWidget* w = host.windows.value(name);
        EXPECT_NE(w, nullptr);
        return w;
    }

    // Declared before the registry so that it is destroyed after it: the registered commands are
    // set up with this host.
    ToolsFake host;
    zarntest::FakeRegistry registry;
};

} // namespace

// Only the longest numeric prefix counts: leading blanks are skipped, "1e" falls back to 1 because
// its exponent has no digits, "1 2" stops at the inner blank, and text without a leading number
// gives 0.
TEST(AscChar, LeadingNumber)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        { "97", 97 },
        { "  \t12x", 12 },
        { "-3", -3 },
        { "+4", 4 },
        { "2.5", 2.5 },
        { ".5", 0.5 },
        { "7.", 7 },
        { "1e2", 100 },
        { "1E-1", 0.1 },
        { "1e+2z", 100 },
        { "1e", 1 },
        { "3-4", 3 },
        { "x", 0 },
        { ".", 0 },
        { "-", 0 },
        { "", 0 },
        { "1 2", 1 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(tools::leadingNumber(QString::fromLatin1(c.text)), c.value) << c.text;
}

// Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Values beyond the int range must
// stop at its limits, since a plain cast of 1e300 to int is undefined.
TEST(AscChar, RoundHalfEven)
{
    const std::pair<double, int> cases[] = { { 2.5, 2 }, { 3.5, 4 }, { -2.5, -2 }, { 0.5, 0 }, { 2.4, 2 },
        { 2.6, 3 }, { 1e300, INT_MAX }, { -1e300, INT_MIN } };
    for (const auto& [v, r] : cases)
        EXPECT_EQ(tools::roundHalfEven(v), r) << v;
}

TEST(AscChar, Conversions)
{
    // Codes follow the Windows ANSI table rather than Latin-1: 128 is the euro sign, while 129,
    // which has no printable character there, keeps its own value. Codes outside 0 to 255, and
    // characters without a code, give an empty string.
    EXPECT_EQ(tools::charForCode(u"128"), QString(QChar(0x20AC)));
    EXPECT_EQ(tools::charForCode(u"129"), QString(QChar(0x81)));
    EXPECT_EQ(tools::charForCode(u"255.5"), QString()); // rounds to 256
    EXPECT_EQ(tools::charForCode(u"-1"), QString());
    EXPECT_EQ(tools::codeForChar(QString(QChar(0x20AC))), QStringLiteral("128"));
    EXPECT_EQ(tools::codeForChar(QString(QChar(0x0101))), QString());
    EXPECT_EQ(tools::codeForChar(u""), QString());
}

TEST_F(ToolWindows, CalculatorExchangesCharacterAndCode)
{
    QWidget* w = open(QStringLiteral("mnuAscChrCalc"), QStringLiteral("frmToolsAscChar"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), QStringLiteral("frmToolsAscChar"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Asc/Chr"));
    auto* txtChar = w->findChild<QLineEdit*>(QStringLiteral("txtChar"));
    auto* txtAsc = w->findChild<QLineEdit*>(QStringLiteral("txtAsc"));
    ASSERT_TRUE(txtChar && txtAsc);
    // The window opens with an agreeing pair. The character is selected, so the first key typed
    // replaces it, and the caret of the code box stands after its two digits.
    EXPECT_EQ(txtChar->text(), QStringLiteral("a"));
    EXPECT_EQ(txtChar->selectedText(), QStringLiteral("a"));
    EXPECT_EQ(txtAsc->text(), QStringLiteral("97"));
    EXPECT_EQ(txtAsc->cursorPosition(), 2);

    const struct {
        bool intoCode; // typed into the code box, else the character box
        QString typed;
        QString wantChar;
        QString wantCode;
    } cases[] = {
        { true, QStringLiteral("65"), QStringLiteral("A"), QStringLiteral("65") },
        { false, QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("98") },
        { true, QStringLiteral("300"), QString(), QString() },
        { true, QStringLiteral("2.5"), QString(QChar(2)), QStringLiteral("2") },
        { true, QStringLiteral("3.5"), QString(QChar(4)), QStringLiteral("4") },
        { true, QStringLiteral("1e2"), QStringLiteral("d"), QStringLiteral("100") },
        { true, QStringLiteral("x"), QString(), QStringLiteral("x") },
        { true, QStringLiteral("0"), QString(), QStringLiteral("0") },
        { true, QString(), QString(), QString() },
        { true, QStringLiteral("31"), QString(QChar(31)), QStringLiteral("31") },
    };
    // A code typed in one edit is normalised once it names another character: 2.5 rounds to 2 and
    // the box is rewritten as "2", and 1e2 becomes "100" with "d". 300 is out of range and empties
    // both boxes, whereas "x" and "0" empty only the character box and stay as typed.
    for (const auto& c : cases) {
        // Start each case from a known agreeing pair.
        typeOver(txtAsc, QStringLiteral("97"));
        typeOver(c.intoCode ? txtAsc : txtChar, c.typed);
        EXPECT_EQ(txtChar->text(), c.wantChar) << c.typed.toStdString();
        EXPECT_EQ(txtAsc->text(), c.wantCode) << c.typed.toStdString();
    }
}

TEST_F(ToolWindows, CalculatorKeepsACodeTypedKeyByKey)
{
    QWidget* w = open(QStringLiteral("mnuAscChrCalc"), QStringLiteral("frmToolsAscChar"));
    ASSERT_NE(w, nullptr);
    auto* txtChar = w->findChild<QLineEdit*>(QStringLiteral("txtChar"));
    auto* txtAsc = w->findChild<QLineEdit*>(QStringLiteral("txtAsc"));
    ASSERT_TRUE(txtChar && txtAsc);
    // Each key is a change of its own: the code box is rewritten only when
    // the character it names changes.
    const struct {
        QString keys;
        QString wantChar;
        QString wantCode;
    } cases[] = {
        { QStringLiteral("2.5"), QString(QChar(2)), QStringLiteral("2.5") },
        { QStringLiteral("3.5"), QString(QChar(4)), QStringLiteral("4") },
        { QStringLiteral("1e2"), QStringLiteral("d"), QStringLiteral("100") },
        { QStringLiteral("65."), QStringLiteral("A"), QStringLiteral("65.") },
        { QStringLiteral("9e"), QString(QChar(9)), QStringLiteral("9e") },
    };
    // For "2.5" the keys give 2, 2. and 2.5, which all name character 2, so the text stays. For
    // "3.5" the last key moves the rounded value from 3 to 4, the character changes, and the box
    // is rewritten as "4".
    for (const auto& c : cases) {
        typeOver(txtAsc, QStringLiteral("97"));
        // The edit before leaves nothing selected, so without this the first key would be added to
        // 97 instead of replacing it.
        txtAsc->selectAll();
        QTest::keyClicks(txtAsc, c.keys);
        EXPECT_EQ(txtChar->text(), c.wantChar) << c.keys.toStdString();
        EXPECT_EQ(txtAsc->text(), c.wantCode) << c.keys.toStdString();
    }
}

TEST_F(ToolWindows, AnsiButtonsInsertTheirProcedureInSlotTwo)
{
    QWidget* w = open(QStringLiteral("mnuTools_AnsiProcs"), QStringLiteral("frmToolsAnsiProcs"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), QStringLiteral("frmToolsAnsiProcs"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ansi Procs"));
    // The position in this array is the number in the button and label names, so the order must
    // match the window's.
    const char* procs[] = { "@AnsiBold()", "@AnsiReset()", "@ForeWhite()", "@ForeBlack()", "@ForeGreen()",
        "@ForeBlue()", "@ForeRed()", "@ForeYellow()", "@ForeCyan()", "@ForeMagenta()" };
    for (int i = 0; i < 10; ++i) {
        const QString text = QString::fromLatin1(procs[i]);
        auto* button = w->findChild<QPushButton*>(QStringLiteral("cmdAnsi%1").arg(i));
        auto* label = w->findChild<QLabel*>(QStringLiteral("lblAnsiSpew%1").arg(i));
        ASSERT_TRUE(button && label) << i;
        EXPECT_EQ(button->accessibleName(), text);
        EXPECT_EQ(label->text(), text);
        // Masking with TabFocus accepts any policy that includes the Tab key, such as StrongFocus.
        EXPECT_EQ(button->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        // Clearing the inserts and noting the count of marks judges each click by itself: exactly
        // one insertion and one more mark.
        host.inserts.clear();
        const int marks = host.changedMarks;
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(host.inserts.size(), 1) << i;
        EXPECT_EQ(host.inserts[0], std::make_pair(text, 2));
        EXPECT_EQ(host.changedMarks, marks + 1);
    }
}

// The host's map keeps the latest window registered under a name, so a second window built by the
// command would show up as a different pointer. Visibility is checked as well, because a window
// can be registered without being shown.
TEST_F(ToolWindows, CommandsReuseAnOpenWindow)
{
    for (const auto& [command, name] : { std::pair { "mnuTools_AnsiProcs", "frmToolsAnsiProcs" },
             std::pair { "mnuAscChrCalc", "frmToolsAscChar" } }) {
        QWidget* first = open(QString::fromLatin1(command), QString::fromLatin1(name));
        EXPECT_EQ(open(QString::fromLatin1(command), QString::fromLatin1(name)), first) << name;
        EXPECT_TRUE(first && first->isVisible());
    }
}
