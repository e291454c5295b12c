/*
 * Runs the common dialogs, message boxes, file filter conversion and status bar with nobody at the
 * screen. In the dialog and message tests a ScriptedPrompter is created first; it takes the
 * requests, hands out answers queued beforehand and records what was asked. A dialog that finds no
 * answer queued ends as cancelled, which is how the tests reach the cancel paths.
 */
#include "platform/commondialog.h"
#include "platform/qtprompter.h"
#include "platform/statusbar.h"
#include "scriptedprompter.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace zarn;

namespace {

TEST(CommonDialog, CancelEmptiesTheTitleAndKeepsTheName)
{
    ScriptedPrompter prompter;
    CommonDialog dlg;
    dlg.Filter = QStringLiteral("Plain Text (*.txt)|*.txt|All Files|*.*");
    // One answer serves two dialogs: ShowOpen() uses it up, so the ShowSave() below finds none and
    // returns false.
    prompter.answerFile(FileDialogAnswer { QStringLiteral("/home/joe/fight.txt"), 2 });
    ASSERT_TRUE(dlg.ShowOpen());
    EXPECT_EQ(dlg.FileTitle, QStringLiteral("fight.txt"));
    EXPECT_EQ(dlg.FilterIndex, 2);
    EXPECT_FALSE(dlg.ShowSave()); // cancelled
    EXPECT_TRUE(dlg.FileTitle.isEmpty());
    EXPECT_EQ(dlg.FileName, QStringLiteral("/home/joe/fight.txt"));
    // The next dialog starts from the last one's name and filter.
    ASSERT_EQ(prompter.records().size(), 2);
    EXPECT_TRUE(prompter.records()[1].file.save);
    EXPECT_EQ(prompter.records()[1].file.fileName, QStringLiteral("/home/joe/fight.txt"));
    EXPECT_EQ(prompter.records()[1].file.filter, dlg.Filter);
}

TEST(CommonDialog, CancelledColourAndFontKeepTheirValues)
{
    ScriptedPrompter prompter;
    CommonDialog dlg;
    dlg.Color = colorValue(1, 2, 3);
    dlg.FontName = QStringLiteral("Mono");
    EXPECT_FALSE(dlg.ShowColor());
    EXPECT_FALSE(dlg.ShowFont());
    EXPECT_EQ(dlg.Color, colorValue(1, 2, 3));
    EXPECT_EQ(dlg.FontName, QStringLiteral("Mono"));
    // Record 0 is the ShowColor() call made before the font dialog; even a cancelled request is
    // recorded with its starting values.
    EXPECT_EQ(prompter.records()[0].color, colorValue(1, 2, 3)) << "the chooser starts from the preset";
    prompter.answerColor(colorValue(9, 8, 7));
    EXPECT_TRUE(dlg.ShowColor());
    EXPECT_EQ(dlg.Color, colorValue(9, 8, 7));
}

TEST(MessageBox, UntitledBoxesCarryTheApplicationTitle)
{
    ScriptedPrompter prompter;
    MsgBox(QStringLiteral("hello"));
    MsgBox(QStringLiteral("sure?"), MsgStyle::YesNoCancelWarning, QStringLiteral("eep!"));
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("Zarn_Edit"));
    EXPECT_EQ(prompter.messages()[0].style, MsgStyle::Ok);
    EXPECT_EQ(prompter.messages()[1].title, QStringLiteral("eep!"));
}

TEST(QtPrompter, FilterStringBecomesNameFilters)
{
    // The string alternates descriptions and patterns. A description that already ends in its
    // pattern is not given it twice, semicolons become spaces, and *.* becomes *, since *.* read
    // as a wildcard would ask for a dot in the name.
    EXPECT_EQ(QtPrompter::nameFilters(QStringLiteral(
                  "Rich Text (*.rtf)|*.rtf|Plain Text (*.txt)|*.txt|All Files|*.*|Scripts|*.txt;*.zsc")),
        (QStringList {
            "Rich Text (*.rtf)", "Plain Text (*.txt)", "All Files (*)", "Scripts (*.txt *.zsc)" }));
    EXPECT_TRUE(QtPrompter::nameFilters(QString()).isEmpty());
}

TEST(StatusBar, PanelsCountFromOneAndReportClicks)
{
    StatusBar bar(5);
    bar.resize(400, 20);
    bar.show();
    bar.setPanelText(2, QStringLiteral("{}"));
    bar.setPanelEnabled(3, false);
    // Panel 9 of 5 does not exist: writing to it does nothing and reading it gives an empty
    // string.
    bar.setPanelText(9, QStringLiteral("ignored"));
    EXPECT_EQ(bar.panelText(2), QStringLiteral("{}"));
    EXPECT_FALSE(bar.panelEnabled(3));
    EXPECT_TRUE(bar.panelText(9).isEmpty());
    QSignalSpy clicks(&bar, &StatusBar::PanelClick);
    // Panel 3 was disabled above, yet its click must arrive, and before that of panel 2.
    QTest::mouseClick(bar.panel(3), Qt::LeftButton);
    QTest::mouseClick(bar.panel(2), Qt::LeftButton);
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks[0][0].toInt(), 3) << "a dimmed panel is still clicked";
    EXPECT_EQ(clicks[1][0].toInt(), 2);
}

} // namespace
