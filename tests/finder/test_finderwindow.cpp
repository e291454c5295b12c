// The finder window driven through its controls over a real document.
#include "document/scriptdocument.h"
#include "fakehost.h"
#include "fakewindowhost.h"
#include "finder/finderhost.h"
#include "finder/frmcmdsyntaxchecker.h"
#include "platform/qtprompter.h"
#include "realbox.h"
#include "scriptedprompter.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

// Readable failures: gtest finds this by the argument's namespace.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace zarn;

namespace {

// Counts bringToFront calls, so a test can tell a button that handed control back to the host from
// one that did nothing.
class Host : public zarntest::FakeWindowHost<FinderHost> {
public:
    int frontCalls = 0;

    void bringToFront() override { ++frontCalls; }
};

const QString kEep = QStringLiteral("eep!");

class FinderWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry.commands.clear();
        installFinderCommand(registry, host);
        ASSERT_TRUE(registry.run(QStringLiteral("mnuDBDialog")));
        window = qobject_cast<frmCmdSyntaxChecker*>(
            host.toolWindows.value(QStringLiteral("frmCmdSyntaxChecker")));
        ASSERT_TRUE(window);
        list = child<QTableView>("lvwList");
    }
    void TearDown() override { delete window.data(); }

    template <typename T> T* child(const char* name) const
    {
        T* w = window->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    void parse(const QString& what)
    {
        child<QLineEdit>("txtInput")->setText(what);
        click("btnSearch1");
    }
    // Every row's cells joined by "|".
    QStringList rows() const
    {
        QStringList out;
        const QAbstractItemModel* m = list->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList headers() const
    {
        QStringList out;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            out << list->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    void clickHeader(int column)
    {
        QHeaderView* h = list->horizontalHeader();
        QTest::mouseClick(
            h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 5, 5));
    }
    void selectRow(int row) { list->selectRow(row); }

    Host host;
    zarntest::FakeRegistry registry;
    ScriptedPrompter prompter;
    // Becomes null by itself when the window is deleted, which is how the exit test sees the
    // deletion.
    QPointer<frmCmdSyntaxChecker> window;
    QTableView* list = nullptr;
};

TEST_F(FinderWindow, StartsAsDesigned)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Mulifunction Find-a-Thing-or-Two Thingy'mabob"));
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(child<QCheckBox>("chkCaseSensitive")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("chkExtendResult")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("chkShowGridlines")->isChecked());
    EXPECT_FALSE(child<QPushButton>("btnSearch2")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btnSearch3")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btnSearch4")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("btnSearch5")->isDefault());
    EXPECT_EQ(child<QLineEdit>("txtInput")->palette().color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(child<QLineEdit>("txtInput")->palette().color(QPalette::Text), QColor(0xE0, 0xE0, 0xE0));

    // A second run raises the same window.
    ASSERT_TRUE(registry.run(QStringLiteral("mnuDBDialog")));
    EXPECT_EQ(window->parent(), nullptr);
    EXPECT_EQ(QApplication::topLevelWidgets().count(window.data()), 1);
    click("btnSearch5");
    // One call in total: the button made it, so running the command a second time did not go
    // through bringToFront.
    EXPECT_EQ(host.frontCalls, 1);
}

TEST_F(FinderWindow, ParseFillsTheListOrSaysWhy)
{
    host.doc.setText(QStringLiteral("Ab ab\r\nxAB;y"));
    struct Case {
        QString typed;
        bool caseSensitive;
        bool extend;
        QStringList rows;
        QString message;
    };
    const Case cases[] = {
        { "ab", true, false, { "ab|0000000003" }, {} },
        { "ab", false, false, { "Ab|000000000", "ab|0000000003", "AB|0000000008" }, {} },
        { "^x", true, true, { "xAB;|0000000007" }, {} },
        { "", true, false, { "xAB;|0000000007" }, "Please supply a string to search for." },
        { QString(40, u'a'), true, false, { "xAB;|0000000007" },
            "Your search string exceeds the length of all text in the current document!" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        prompter.clear();
        child<QCheckBox>("chkCaseSensitive")->setChecked(c.caseSensitive);
        child<QCheckBox>("chkExtendResult")->setChecked(c.extend);
        parse(c.typed);
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(headers(), QStringList({ "String Found", "Position" }));
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompter.messages().isEmpty());
        } else {
            ASSERT_EQ(prompter.messages().size(), 1);
            EXPECT_EQ(prompter.messages()[0].prompt, c.message);
            EXPECT_EQ(prompter.messages()[0].title, kEep);
        }
    }
    EXPECT_FALSE(child<QPushButton>("btnSearch2")->isEnabled()); // no row selected
    EXPECT_EQ(list->model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
        Qt::AlignRight);
}

TEST_F(FinderWindow, ListGroupsAddsTheFinalBreak)
{
    host.doc.setText(QStringLiteral("#ACTION {You are hungry} {eat bread} {food}"));
    click("btnSearch6");
    EXPECT_EQ(host.doc.text(), QStringLiteral("#ACTION {You are hungry} {eat bread} {food}\r\n"));
    EXPECT_EQ(host.changedMarks, 1);
    // The text was 43 characters long and the added break makes it 45; the caret goes to that new
    // end. The row's position, 43, is the offset just after the closing brace of {food}.
    EXPECT_EQ(host.start, host.doc.length());
    EXPECT_EQ(headers(), QStringList({ "Group", "Trigger/Key Text", "Position" }));
    EXPECT_EQ(rows(), QStringList({ "{food}|#ACTION {You are hungry}|0000000043" }));
}

TEST_F(FinderWindow, ListGroupsDropsTrailingSpacesInOneEditKeepingColours)
{
    host.doc.setText(QStringLiteral("ab  \r\ncd {g}  \r\n"));
    const ColorValue red = colorValue(200, 0, 0);
    const ColorValue blue = colorValue(0, 0, 200);
    // Each run is start, length and colour: red covers "ab", blue the 8 characters from "cd"
    // through the two trailing spaces.
    host.doc.applyColorRuns({ { 0, 2, red }, { 6, 8, blue } });
    int changes = 0;
    QObject::connect(&host.doc, &ScriptDocument::Change, [&] { ++changes; });
    host.start = 3;
    click("btnSearch6");
    EXPECT_EQ(host.doc.text(), QStringLiteral("ab\r\ncd {g}\r\n"));
    // Two lines lose spaces, yet the document may signal only one change.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(host.changedMarks, 1);
    EXPECT_EQ(host.start, 3); // no break added: the caret stays
    EXPECT_EQ(host.doc.colors().colorAt(host.doc.toPosition(1)), red);
    // Removing two spaces from the first line moves "c" from offset 6 to 4 and the closing brace
    // from 11 to 9; both must still be blue.
    EXPECT_EQ(host.doc.colors().colorAt(host.doc.toPosition(4)), blue);
    EXPECT_EQ(host.doc.colors().colorAt(host.doc.toPosition(9)), blue);
    EXPECT_EQ(rows(), QStringList({ "! {g}|cd {g}|0000000010" })); // the key holds the group

    click("btnSearch6");
    EXPECT_EQ(host.changedMarks, 1); // nothing left to change
    EXPECT_EQ(changes, 1);
}

TEST_F(FinderWindow, ListGroupsWantsAText)
{
    click("btnSearch6");
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].prompt, QStringLiteral("You'll get better results if you load a file!"));
    EXPECT_EQ(prompter.messages()[0].title, kEep);
    // An empty document gets the message only: no break is added and nothing is marked as changed.
    EXPECT_EQ(host.changedMarks, 0);
}

TEST_F(FinderWindow, HeaderClicksShareOneFlippingOrder)
{
    host.doc.setText(QStringLiteral("xb;xA;xa;xC;"));
    // Extension makes each row run to its semicolon, giving four different texts to sort instead
    // of four times "x".
    child<QCheckBox>("chkExtendResult")->setChecked(true);
    parse(QStringLiteral("x"));
    clickHeader(0); // ascending; xA and xa tie and keep their order
    EXPECT_EQ(rows(), QStringList({ "xA;|0000000003", "xa;|0000000006", "xb;|000000000", "xC;|0000000009" }));
    // Tied rows are not reversed with the rest: xA stays ahead of xa in descending order as well.
    clickHeader(0); // descending
    EXPECT_EQ(rows(), QStringList({ "xC;|0000000009", "xb;|000000000", "xA;|0000000003", "xa;|0000000006" }));
    clickHeader(1); // the shared order flips back to ascending
    EXPECT_EQ(rows(), QStringList({ "xb;|000000000", "xA;|0000000003", "xa;|0000000006", "xC;|0000000009" }));
}

TEST_F(FinderWindow, GoToPositionMovesTheCaret)
{
    host.doc.setText(QStringLiteral("one two one"));
    // Neither match starts at 1 (they are at 0 and 8), so any unwanted caret move shows.
    host.start = 1;
    click("btnSearch2"); // disabled before a search
    parse(QStringLiteral("one"));
    list->clearSelection();
    // Called directly because the button is enabled by now; this reaches the handler's own check
    // for a missing selection.
    window->btnSearch2_Click(); // no row selected
    EXPECT_EQ(host.start, 1);
    EXPECT_EQ(host.frontCalls, 0);

    selectRow(1);
    click("btnSearch2");
    EXPECT_EQ(host.start, 8);
    EXPECT_EQ(host.length, 0);
    EXPECT_EQ(host.frontCalls, 1);

    selectRow(0);
    list->setFocus();
    // Return in the list does the same as the button: it moves the caret and raises the host.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(host.start, 0);
    EXPECT_EQ(host.frontCalls, 2);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(FinderWindow, GoToPositionIsEnabledWhileARowIsSelected)
{
    host.doc.setText(QStringLiteral("/a {x} {g}\r\n/b {y} {h}\r\n"));
    auto* go = child<QPushButton>("btnSearch2");
    EXPECT_FALSE(go->isEnabled());
    const struct {
        const char* button;
        int secondRowAt;
    } searches[] = { { "btnSearch1", 12 }, { "btnSearch6", 22 } };
    for (const auto& search : searches) {
        SCOPED_TRACE(search.button);
        child<QLineEdit>("txtInput")->setText(QStringLiteral("/"));
        click(search.button);
        ASSERT_EQ(list->model()->rowCount(), 2);
        EXPECT_FALSE(go->isEnabled());
        selectRow(1);
        EXPECT_TRUE(go->isEnabled());
        host.start = 3;
        click("btnSearch2");
        EXPECT_EQ(host.start, search.secondRowAt);
        list->clearSelection();
        EXPECT_FALSE(go->isEnabled());
        selectRow(0);
    }
}

TEST_F(FinderWindow, MessagesStandOverTheFinderAndGiveItTheKeyboardBack)
{
    QWidget main;
    main.resize(400, 300);
    main.show();
    delete window.data();
    host.window = &main;
    ASSERT_TRUE(registry.run(QStringLiteral("mnuDBDialog")));
    window
        = qobject_cast<frmCmdSyntaxChecker*>(host.toolWindows.value(QStringLiteral("frmCmdSyntaxChecker")));
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QtPrompter boxes(&main);
    Prompter* scripted = setPrompter(&boxes);
    const struct {
        QString text;
        QString typed;
        const char* button;
        QString message;
    } cases[] = {
        { "abc", "", "btnSearch1", "Please supply a string to search for." },
        { "abc", "abcd", "btnSearch1",
            "Your search string exceeds the length of all text in the current document!" },
        { "", "", "btnSearch6", "You'll get better results if you load a file!" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        host.doc.setText(c.text);
        child<QLineEdit>("txtInput")->setText(c.typed);
        child<QLineEdit>("txtInput")->setFocus();
        zarntest::BoxSeen seen;
        {
            const auto answering = zarntest::answerBoxes(seen);
            click(c.button);
        }
        EXPECT_EQ(seen.text, c.message);
        EXPECT_EQ(seen.parent, window.data());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, 1000));
        EXPECT_EQ(QApplication::activeWindow(), window.data());
    }
    // Other windows' boxes stand over the main window again.
    zarntest::BoxSeen seen;
    {
        const auto answering = zarntest::answerBoxes(seen);
        MsgBox(QStringLiteral("elsewhere"));
    }
    EXPECT_EQ(seen.parent, &main);
    setPrompter(scripted);
    delete window.data();
}

TEST_F(FinderWindow, ColumnsFitTheirContentWithPositionLastAndWhole)
{
    window->show();
    const QString longLine = QStringLiteral("/action {") + QString(300, u'w') + QStringLiteral("}");
    const struct {
        const char* name;
        QString text;
        QString typed;
        bool extend;
        const char* button;
    } cases[] = {
        { "parse, short", "/a {x}\r\n", "/a", false, "btnSearch1" },
        { "parse, extended", "/action {Joe says, 'hello there'}\r\n", "/action", true, "btnSearch1" },
        { "parse, extended past the window", longLine + "\r\n", "/action", true, "btnSearch1" },
        { "groups", "/action {Joe says, '%0'} {do this} {food}\r\n", "", false, "btnSearch6" },
        { "groups past the window", longLine + " {" + QString(200, u'g') + "}\r\n", "", false, "btnSearch6" },
    };
    QHeaderView* header = list->horizontalHeader();
    const QAbstractItemView* view = list;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.doc.setText(c.text);
        child<QLineEdit>("txtInput")->setText(c.typed);
        child<QCheckBox>("chkExtendResult")->setChecked(c.extend);
        click(c.button);
        QCoreApplication::processEvents();
        const int columns = list->model()->columnCount();
        const int position = columns - 1;
        const int room = list->viewport()->width();
        // Position is last, whole, and in view without scrolling.
        EXPECT_EQ(header->visualIndex(position), position);
        EXPECT_GE(header->sectionSize(position), view->sizeHintForColumn(position));
        EXPECT_LE(header->sectionViewportPosition(position) + header->sectionSize(position), room);
        EXPECT_EQ(header->sectionViewportPosition(0), 0);
        // When the content fits, every column is whole.
        int wanted = 0;
        for (int col = 0; col < columns; ++col)
            wanted += view->sizeHintForColumn(col);
        for (int col = 0; col < position && wanted <= room; ++col)
            EXPECT_GE(header->sectionSize(col), view->sizeHintForColumn(col)) << col;
    }
    // A wider window refits the columns: Position keeps the right edge.
    window->resize(window->width() + 300, window->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(header->sectionViewportPosition(2) + header->sectionSize(2), list->viewport()->width());
}

TEST_F(FinderWindow, GridLinesFlipAtEveryClick)
{
    auto* box = child<QCheckBox>("chkShowGridlines");
    EXPECT_FALSE(list->showGrid());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(list->showGrid());
    // Setting the tick from code must not touch the grid. The click that follows ticks the box and
    // still turns the grid off, so the grid follows clicks, not the tick.
    box->setChecked(false); // the tick out of step: a click still flips
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(list->showGrid());
}

TEST_F(FinderWindow, ExitDeletesTheWindow)
{
    click("btnSearch0");
    // Closing only posts the deletion, and no event loop runs here to carry it out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // The command makes a new one.
    ASSERT_TRUE(registry.run(QStringLiteral("mnuDBDialog")));
    EXPECT_TRUE(host.toolWindows.value(QStringLiteral("frmCmdSyntaxChecker")));
    // The fixture's pointer still refers to the deleted window, so TearDown would not free this
    // one.
    delete host.toolWindows.value(QStringLiteral("frmCmdSyntaxChecker")).data();
}

} // namespace
