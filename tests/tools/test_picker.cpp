// The command/procedure picker over a small help file.
#include "fakehost.h"
#include "platform/commandregistry.h"
#include "scriptedprompter.h"
#include "tempdir.h"
#include "tools/frmtoolscmdprocpicker.h"
#include "tools/pickerhost.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace zarn;

namespace {

// Records what the picker asks of its host, so that the tests can check inserted text, colour slot
// and viewer contents without an editor.
struct FakePickerHost : PickerHost {
    QWidget main;
    QString dir;
    QFont font { QStringLiteral("DejaVu Sans Mono"), 13 };
    struct Insert {
        QString text;
        int slot;
    };
    std::vector<Insert> inserts;
    int changes = 0;
    struct Viewer {
        QString caption, text, fontName;
        int pointSize = 0;
    };
    std::optional<Viewer> viewer;
    // The guarded pointer turns null when its window is deleted, so a closed picker leaves no
    // dangling entry.
    QMap<QString, QPointer<QWidget>> windows;

    void insertString(const QString& s, int slot) override { inserts.push_back({ s, slot }); }
    void markChanged() override { ++changes; }
    QString helpDirPath() const override { return dir; }
    QFont editorFont() const override { return font; }
    void registerToolWindow(const QString& name, QWidget* w) override { windows[name] = w; }
    QWidget* mainWindow() override { return &main; }
    void showInViewer(const QString& caption, const QString& text, const QString& fontName, int pointSize,
        bool, int) override
    {
        viewer = Viewer { caption, text, fontName, pointSize };
    }
};

class Picker : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.dir = temp.path();
        // "/action" has two entries, and the header of "@Len()" carries extra text that must not
        // matter.
        temp.write(QStringLiteral("00CPhelp.txt"),
            "How to read this.\r\n/#\r\n/action\r\nMakes an action.\r\n#/\r\n/# two\r\n@Len()\r\nA "
            "length.\r\n#/\r\n"
            "/#\r\n/action\r\nMore on actions.\r\n#/\r\n");
        installPickerCommand(registry, host);
    }
    // Opens the picker through its registered command and takes the window from what was
    // registered with the host. The result is null when no window of that name is there.
    frmToolsCmdProcPicker* open()
    {
        EXPECT_TRUE(registry.run(QStringLiteral("mnuCmdProcPicker")));
        return qobject_cast<frmToolsCmdProcPicker*>(
            host.windows.value(QStringLiteral("frmToolsCmdProcPicker")));
    }
    static QStringList items(const frmToolsCmdProcPicker* p)
    {
        QStringList out;
        for (int i = 0; i < p->lstList()->count(); ++i)
            out << p->lstList()->item(i)->text();
        return out;
    }
    void select(frmToolsCmdProcPicker* p, int row) { p->lstList()->setCurrentRow(row); }

    // Destroyed in reverse order: the registry and the host go first, while the prompter and the
    // folder still exist.
    zarntest::TempDir temp;
    ScriptedPrompter prompter;
    FakePickerHost host;
    zarntest::FakeRegistry registry;
};

TEST_F(Picker, LoadListsTheNamesOnceInFileOrder)
{
    QPointer<frmToolsCmdProcPicker> p = open();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Zarn Edit -Item List"));
    EXPECT_EQ(p->lstList()->count(), 0) << "empty until Load";
    p->btnLoadInfo_Click();
    // A second load replaces the rows instead of adding to them. A name with two entries is still
    // listed twice, unlike in the completion list.
    p->btnLoadInfo_Click();
    EXPECT_EQ(items(p), (QStringList { "/action", "@Len()", "/action" }));
    EXPECT_EQ(p->lstList()->font().family(), host.font.family());
    EXPECT_EQ(p->lstList()->palette().color(QPalette::Base), QColor(Qt::black));

    // Hide keeps the items; a closed picker comes back empty.
    p->btnHide()->click();
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(open(), p.data());
    EXPECT_EQ(items(p).size(), 3);
    p->close();
    // The closed picker is deleted through a posted event. No event loop runs here to deliver it,
    // so it is sent by hand before the guarded pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(p);
    EXPECT_EQ(open()->lstList()->count(), 0);
}

TEST_F(Picker, InsertColoursByTheItemsFirstCharacters)
{
    frmToolsCmdProcPicker* p = open();
    p->btnLoadInfo_Click();
    select(p, 1);
    p->btnInsert_Click();
    // Clearing the selection leaves the current row as it is, so the check shows that the text
    // comes from the selection and not from the current row.
    p->lstList()->clearSelection();
    p->btnInsert_Click();
    ASSERT_EQ(host.inserts.size(), 2u);
    EXPECT_EQ(host.inserts[0].text, QStringLiteral("@Len()"));
    EXPECT_EQ(host.inserts[0].slot, 2);
    EXPECT_EQ(host.inserts[1].text, QString()) << "nothing selected inserts nothing";
    EXPECT_EQ(host.changes, 2) << "and still marks the document changed";
}

TEST_F(Picker, DisplayHelpShowsThePreambleAndEveryEntryOfTheName)
{
    frmToolsCmdProcPicker* p = open();
    p->btnLoadInfo_Click();
    // Row 0 is the first of the two "/action" rows. The help holds the text of both, because it is
    // looked up by name and not by row.
    select(p, 0);
    p->btnDisplayHelp_Click();
    ASSERT_TRUE(host.viewer);
    EXPECT_EQ(host.viewer->caption, QStringLiteral("Zarn Edit - /action"));
    EXPECT_EQ(host.viewer->text,
        QStringLiteral(
            "How to read this.\r\n/action\r\nMakes an action.\r\n/action\r\nMore on actions.\r\n"));
    EXPECT_EQ(host.viewer->fontName, QStringLiteral("Courier New"));
    EXPECT_EQ(host.viewer->pointSize, 9);
}

TEST_F(Picker, AMissingHelpFileIsSaidAndKeepsTheList)
{
    frmToolsCmdProcPicker* p = open();
    p->btnLoadInfo_Click();
    // The folder changes only after a good load, so that there are three rows a failed load could
    // lose.
    host.dir = temp.path() + QStringLiteral("/nowhere");
    p->btnLoadInfo_Click();
    p->btnDisplayHelp_Click();
    const auto messages = prompter.messages();
    // One message comes from the load and one from the display.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].prompt,
        QStringLiteral("Couldn't locate '00CPhelp.txt' in path: ") + host.dir
            + QStringLiteral("/00CPhelp.txt"));
    EXPECT_EQ(messages[0].title, QStringLiteral("eep!"));
    EXPECT_EQ(p->lstList()->count(), 3);
    EXPECT_FALSE(host.viewer);
}

} // namespace
