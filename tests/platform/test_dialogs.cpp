/*
 * Checks file, colour and font dialogs, message boxes, filter strings and the status bar. The
 * CommonDialog and message box tests first create a ScriptedPrompter, which supplies queued
 * answers and records what each call asked for; a dialog with no answer queued counts as
 * cancelled. The font test instead drives a real modal QFontDialog from a timer, and the status
 * bar test sends mouse clicks to real panels and reads the signal they raise.
 */
#include "platform/commondialog.h"
#include "platform/qtprompter.h"
#include "platform/statusbar.h"
#include "scriptedprompter.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zarn;

namespace {

TEST(CommonDialog, CancelEmptiesTheTitleAndKeepsTheName)
{
    ScriptedPrompter prompter;
    CommonDialog dlg;
    dlg.Filter = QStringLiteral("Plain Text (*.txt)|*.txt|All Files|*.*");
    // One answer is queued for two dialogs: ShowOpen uses it up and ShowSave, finding none, is
    // cancelled. The 2 picks the second filter, All Files.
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
    EXPECT_EQ(prompter.records()[0].color, colorValue(1, 2, 3)) << "the chooser starts from the preset";
    prompter.answerColor(colorValue(9, 8, 7));
    EXPECT_TRUE(dlg.ShowColor());
    EXPECT_EQ(dlg.Color, colorValue(9, 8, 7));
}

// Qt's font dialog opens on the preset's face, slant, weight and size, so OK
// without a change gives back the preset, even for a face not installed
// (shown in the face drawn instead); a change the user makes comes back.
TEST(QtPrompter, TheFontDialogStartsFromThePresetAndGivesBackOnlyChanges)
{
    const QStringList installed = QFontDatabase::families();
    std::vector<FontChoice> presets;
    // Four faces, each with bold and italic on or off, give 16 presets; each is opened twice
    // below, so 32 dialogs run.
    for (const QString& family : { QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif"),
             QStringLiteral("DejaVu Sans Mono"), QStringLiteral("No Such Face") })
        for (bool bold : { false, true })
            for (bool italic : { false, true })
                presets.push_back({ family, 11, bold, italic });
    QtPrompter prompter;
    for (const FontChoice& preset : presets) {
        SCOPED_TRACE(
            preset.name.toStdString() + (preset.bold ? " bold" : "") + (preset.italic ? " italic" : ""));
        const bool shownAsIs = installed.contains(preset.name);
        for (bool change : { false, true }) {
            // chooseFont blocks in the dialog's event loop, so the steps to run on the dialog must
            // be queued before the call; the zero timer fires inside that loop. The reference
            // captures hold because chooseFont returns before these locals go out of scope.
            QTimer::singleShot(0, [&] {
                auto* dlg = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
                ASSERT_TRUE(dlg);
                const QFont shown = dlg->currentFont();
                EXPECT_EQ(shown.pointSizeF(), preset.size);
                // A missing face is drawn in a substitute, so family and style are compared for
                // installed faces alone; the size must match either way.
                if (shownAsIs) {
                    EXPECT_EQ(shown.family(), preset.name);
                    EXPECT_EQ(shown.italic(), preset.italic) << shown.styleName().toStdString();
                    EXPECT_EQ(shown.bold(), preset.bold) << shown.styleName().toStdString();
                }
                if (change) {
                    QFont bigger = shown;
                    bigger.setPointSize(14);
                    dlg->setCurrentFont(bigger);
                }
                dlg->accept();
            });
            const std::optional<FontChoice> f = prompter.chooseFont(preset);
            ASSERT_TRUE(f);
            // Name, bold and italic must be the preset's on both passes. For a missing face the
            // dialog holds the substitute, whose name must not come back even when the size was
            // changed.
            EXPECT_EQ(f->name, preset.name);
            EXPECT_EQ(f->size, change ? 14 : preset.size);
            EXPECT_EQ(f->bold, preset.bold);
            EXPECT_EQ(f->italic, preset.italic);
        }
    }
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
    // Descriptions and patterns alternate between the bars. A description that already shows its
    // pattern does not get it twice, *.* becomes *, and semicolons become spaces.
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
    // Panels run from 1 to 5, so 9 is out of range: the write is ignored and reading it back gives
    // an empty string.
    bar.setPanelText(9, QStringLiteral("ignored"));
    EXPECT_EQ(bar.panelText(2), QStringLiteral("{}"));
    EXPECT_FALSE(bar.panelEnabled(3));
    EXPECT_TRUE(bar.panelText(9).isEmpty());
    QSignalSpy clicks(&bar, &StatusBar::PanelClick);
    QTest::mouseClick(bar.panel(3), Qt::LeftButton);
    QTest::mouseClick(bar.panel(2), Qt::LeftButton);
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks[0][0].toInt(), 3) << "a dimmed panel is still clicked";
    EXPECT_EQ(clicks[1][0].toInt(), 2);
}

} // namespace
