/*
 * Drives the colour dialog with a fake host and scripted chooser answers, and checks what it
 * shows, what it holds as picked and what reaches the host. The fixture builds a new dialog for
 * each test; the test opens it, queues an answer, then acts by method, mouse, key or accessible
 * action. The answer has to be queued first because the chooser is asked while the action runs.
 * Picked colours stay inside the dialog until Save, so the host's recorded calls must be empty on
 * every other path. Expected values are worked out from the host's scheme, which no save
 * overwrites.
 */
#include "colorizer/colorpickerhost.h"
#include "colorizer/colorsample.h"
#include "colorizer/frmcolorpicker.h"
#include "scriptedprompter.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

using zarn::ColorSample;
using zarn::ColorValue;
using zarn::colorValue;
using zarn::frmColorPicker;
using Scheme = std::array<ColorValue, 8>;

namespace {

// Hands the dialog a scheme and command character that a test may change at any time, and records
// what comes back in call order. Nothing recorded is copied into scheme, so after a save it still
// holds the colours the dialog opened with.
class FakeHost : public zarn::ColorPickerHost {
public:
    // A slot outside 0 to 7 throws from at(); a negative k turns into a huge index and throws as
    // well, so a wrong slot fails the test at once.
    ColorValue colorSlot(int k) const override { return scheme.at(size_t(k)); }
    QString commandCharacter() const override { return command; }
    void SetColorArray(int n, ColorValue c) override { installed.emplace_back(n, c); }
    void StoreColors(const Scheme& colors) override
    {
        stored.push_back(colors);
        // Two separate vectors cannot show how the two kinds of call interleave. The count taken
        // here can: 8 means every slot was installed before the store.
        installedBeforeStore = installed.size();
    }

    // Red, green and blue differ in every slot, so a byte-order slip shows.
    Scheme scheme { colorValue(10, 20, 30), colorValue(200, 0, 40), colorValue(0, 120, 250),
        colorValue(90, 60, 5), colorValue(255, 128, 1), colorValue(12, 34, 56), colorValue(7, 200, 99),
        colorValue(140, 10, 220) };
    QString command = QStringLiteral("/");
    std::vector<std::pair<int, ColorValue>> installed;
    std::vector<Scheme> stored;
    size_t installedBeforeStore = 0;
};

// Neither this nor kPickedBack occurs in the scheme, and they differ from each other, so a changed
// slot cannot pass for an untouched one.
constexpr ColorValue kPicked = colorValue(1, 2, 250);
constexpr ColorValue kPickedBack = colorValue(240, 230, 3);

// Converts channel by channel, so comparisons with Qt colours do not depend on how ColorValue
// packs its bytes.
QColor qcolor(ColorValue c)
{
    return QColor(zarn::redOf(c), zarn::greenOf(c), zarn::blueOf(c));
}

class ColorPickerTest : public ::testing::Test {
protected:
    // The dialog is built but not opened. It keeps asking the fixture's host, so changes a test
    // makes to host show at the next opening.
    void SetUp() override { dlg = std::make_unique<frmColorPicker>(host); }

    ColorSample* sample(int i) const { return dlg->lblColor(i); }

    // Every sample's (fore, back) and the picked colours, for before/after checks.
    struct Snapshot {
        // Text colour first, background second, indexed by slot.
        std::vector<std::pair<ColorValue, ColorValue>> samples;
        Scheme picked;
        bool operator==(const Snapshot&) const = default;
    };
    // Reads the widgets and the dialog's picked colours separately, so a pick that updates only
    // one of the two shows as a difference.
    Snapshot snapshot() const
    {
        Snapshot s { {}, dlg->pickedColors() };
        for (int i = 0; i < 8; ++i)
            s.samples.emplace_back(sample(i)->foreColor(), sample(i)->backColor());
        return s;
    }

    // The dialog as drawn, at a point of its own coordinates.
    QColor drawnAt(QPoint p) const { return dlg->grab().toImage().pixelColor(p); }

    // For tests that send keys or move the focus, which need an active window. Tests that call
    // pick directly can do with openPicker.
    void openAndActivate()
    {
        dlg->openPicker();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }

    // Declared before dlg, as host is, so that the dialog is destroyed first and never outlives
    // what it talks to.
    zarn::ScriptedPrompter prompter;
    FakeHost host;
    std::unique_ptr<frmColorPicker> dlg;
};

TEST_F(ColorPickerTest, OpenShowsEverySlotOnTheBackground)
{
    dlg->openPicker();
    // Slot 5 is the background: all samples lie on it, and sample 5 has it as both text and
    // background colour.
    const ColorValue back = host.scheme[5];
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(sample(k)->foreColor(), host.scheme[size_t(k)]);
        EXPECT_EQ(sample(k)->backColor(), back);
        // The palette entry is what Qt paints label text with, so this catches a foreColor that is
        // stored but not applied.
        EXPECT_EQ(sample(k)->palette().color(QPalette::WindowText), qcolor(host.scheme[size_t(k)]));
    }
    EXPECT_EQ(dlg->pickedColors(), host.scheme);
    // What is drawn, not only what is set: the swatch is filled with the background.
    EXPECT_EQ(drawnAt(sample(5)->geometry().center()), qcolor(back));
    EXPECT_TRUE(prompter.records().isEmpty());
    EXPECT_TRUE(host.installed.empty());
}

TEST_F(ColorPickerTest, RowsCaptionsAndFixedPitchFont)
{
    // Rows are listed from top to bottom as laid out, not by slot: the background, slot 5, comes
    // last. The loop relies on this order when it compares positions.
    const struct {
        int slot;
        const char* caption;
    } rows[] = {
        { 0, " Standard Text Color \"abc 123\"" },
        { 1, "Command Color: /action" },
        { 2, " Procedure Color \"@Len()\"" },
        { 3, " Variable Color \"$SomeVar\"" },
        { 4, " Bracer/Seperator Color \"{};\"" },
        { 6, " ZarnSC Notation Color \"/~ /* /&\"" },
        { 7, " Operator Color \"<>!=\"" },
        { 5, "" },
    };
    dlg->openPicker();
    // Starts below zero so that a first row at the very top, position 0, still counts as lower
    // than the one before.
    int above = -1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.slot);
        ColorSample* s = sample(row.slot);
        EXPECT_EQ(s->text(), QString::fromUtf8(row.caption));
        EXPECT_GT(s->geometry().top(), above) << "rows out of order";
        above = s->geometry().top();
        if (row.slot != 5) {
            // In a fixed-pitch font a narrow and a wide letter advance equally. The swatch has no
            // caption, so its font does not matter.
            const QFontMetrics fm(s->font());
            EXPECT_EQ(fm.horizontalAdvance(QLatin1Char('i')), fm.horizontalAdvance(QLatin1Char('W')));
        }
    }
    EXPECT_GT(dlg->cmdSave()->geometry().top(), above);
    EXPECT_EQ(dlg->Label6()->text(), QStringLiteral("BackGround Color"));
    EXPECT_EQ(dlg->cmdSave()->text(), QStringLiteral("Save"));
    EXPECT_EQ(dlg->cmdCancel()->text(), QStringLiteral("Cancel"));
}

TEST_F(ColorPickerTest, FixedModelessToolWindow)
{
    dlg->openPicker();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isModal());
    EXPECT_EQ(dlg->windowModality(), Qt::NonModal);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Zarn Edit - Colors"));
    const Qt::WindowFlags flags = dlg->windowFlags();
    // Qt::Tool shares bits with other window types, so the masked type is compared whole; a plain
    // bit test would also pass for a dialog.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());
    EXPECT_TRUE(dlg->cmdCancel()->isDefault());
    EXPECT_FALSE(dlg->cmdSave()->isDefault());
}

class CommandCaptionTest : public ColorPickerTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(CommandCaptionTest, CommandSampleCarriesTheWholeCommandCharacter)
{
    // A second opening with another character, as after the command
    // character dialog changed it.
    dlg->openPicker();
    // Changed between two openings, so a caption built only once would still show the slash. With
    // "!!" the expected text is "Command Color: !!action", with an empty string "Command Color:
    // action".
    host.command = QString::fromUtf8(GetParam());
    dlg->openPicker();
    const QString expected = QStringLiteral("Command Color: ") + host.command + QStringLiteral("action");
    ColorSample* cmd = sample(1);
    EXPECT_EQ(cmd->text(), expected);
    EXPECT_EQ(cmd->accessibleName(), expected);
    // The window has a fixed size, so it must make room for the long command character when it
    // opens; the user cannot widen it.
    EXPECT_GE(cmd->contentsRect().width(), QFontMetrics(cmd->font()).horizontalAdvance(expected))
        << "caption cut off";
    // The slashes in this caption are fixed text and must not follow the command character.
    EXPECT_EQ(sample(6)->text(), QStringLiteral(" ZarnSC Notation Color \"/~ /* /&\""));
}

INSTANTIATE_TEST_SUITE_P(
    Characters, CommandCaptionTest, ::testing::Values("#", "/", "", "!!", "a very long command character"));

TEST_F(ColorPickerTest, PickingATextColourChangesOnlyThatSample)
{
    dlg->openPicker();
    const Snapshot before = snapshot();
    prompter.answerColor(kPicked);
    dlg->pick(2);
    ASSERT_EQ(prompter.records().size(), 1);
    EXPECT_EQ(prompter.records()[0].kind, zarn::ScriptedPrompter::Record::Kind::Color);
    // The recorded colour is the one the chooser started from, not the answer it gave.
    EXPECT_EQ(prompter.records()[0].color, host.scheme[2]);

    // Only the expected differences are applied to a copy of the earlier state, so the comparison
    // also proves that the other seven samples did not move.
    Snapshot expected = before;
    expected.samples[2].first = kPicked;
    expected.picked[2] = kPicked;
    EXPECT_EQ(snapshot(), expected);
    EXPECT_EQ(sample(2)->palette().color(QPalette::WindowText), qcolor(kPicked));

    // The next pick of the same sample starts from the colour just picked.
    dlg->pick(2);
    // host.scheme[2] still holds the old colour here, so the starting colour can only have come
    // from the dialog's own picks.
    EXPECT_EQ(prompter.records().last().color, kPicked);
    EXPECT_TRUE(host.installed.empty());
    EXPECT_TRUE(host.stored.empty());
}

TEST_F(ColorPickerTest, NewBackgroundPreviewsEverySample)
{
    dlg->openPicker();
    const Snapshot before = snapshot();
    prompter.answerColor(kPickedBack);
    dlg->pick(5);
    ASSERT_EQ(prompter.records().size(), 1);
    EXPECT_EQ(prompter.records()[0].color, host.scheme[5]);

    Snapshot expected = before;
    // A new background reaches all eight samples, but only sample 5 takes it as text colour too;
    // the others keep theirs.
    for (auto& s : expected.samples)
        s.second = kPickedBack;
    expected.samples[5].first = kPickedBack;
    expected.picked[5] = kPickedBack;
    EXPECT_EQ(snapshot(), expected);
    // A corner pixel is used because the centre of a captioned sample could fall on a letter.
    EXPECT_EQ(drawnAt(sample(0)->geometry().topLeft()), qcolor(kPickedBack));
    EXPECT_TRUE(host.installed.empty());
}

class CancelledChooserTest : public ColorPickerTest, public ::testing::WithParamInterface<int> { };

TEST_P(CancelledChooserTest, KeepsTheSample)
{
    const int slot = GetParam();
    dlg->openPicker();
    const Snapshot before = snapshot();
    // An empty optional plays the user cancelling the chooser. The record still appears, which
    // proves the chooser was asked and its refusal respected.
    prompter.answerColor(std::nullopt);
    dlg->pick(slot);
    ASSERT_EQ(prompter.records().size(), 1);
    EXPECT_EQ(prompter.records()[0].color, host.scheme[size_t(slot)]);
    EXPECT_EQ(snapshot(), before);
}

// Covers the first and last slots, the command sample and the background, whose pick would
// otherwise touch every sample.
INSTANTIATE_TEST_SUITE_P(Slots, CancelledChooserTest, ::testing::Values(0, 1, 5, 7));

TEST_F(ColorPickerTest, SaveInstallsSlotsInOrderThenStoresAndCloses)
{
    dlg->openPicker();
    prompter.answerColor(kPicked);
    dlg->pick(3);
    prompter.answerColor(kPickedBack);
    dlg->pick(5);
    dlg->cmdSave()->click();

    Scheme expected = host.scheme;
    expected[3] = kPicked;
    expected[5] = kPickedBack;
    // Comparing the whole list checks the number of calls, their slot order and their colours
    // together. Slots that were never picked are installed too.
    std::vector<std::pair<int, ColorValue>> installs;
    for (int n = 0; n < 8; ++n)
        installs.emplace_back(n, expected[size_t(n)]);
    EXPECT_EQ(host.installed, installs);
    ASSERT_EQ(host.stored.size(), 1u);
    EXPECT_EQ(host.stored[0], expected);
    EXPECT_EQ(host.installedBeforeStore, 8u) << "StoreColors must follow all eight SetColorArray calls";
    EXPECT_FALSE(dlg->isVisible());
    // Both records come from the picks; saving asks nothing more.
    EXPECT_EQ(prompter.records().size(), 2);
}

enum class Discard { CancelButton, CloseBox, EnterOnSample, EnterAfterSaveHadFocus, Escape };

class DiscardTest : public ColorPickerTest, public ::testing::WithParamInterface<Discard> { };

// A text colour and the background are both picked first, so each way out has something to throw
// away.
TEST_P(DiscardTest, InstallsNothingAndReopensFromTheScheme)
{
    openAndActivate();
    prompter.answerColor(kPicked);
    dlg->pick(4);
    prompter.answerColor(kPickedBack);
    dlg->pick(5);
    switch (GetParam()) {
    case Discard::CancelButton:
        dlg->cmdCancel()->click();
        break;
    case Discard::CloseBox:
        dlg->close();
        break;
    // A sample does not take Enter for itself; the key goes on to the default button, which is
    // Cancel.
    case Discard::EnterOnSample:
        sample(4)->setFocus();
        QTest::keyClick(sample(4), Qt::Key_Return);
        break;
    // Focus on Save makes it the default button. Once the focus moves to a sample, Cancel must be
    // the default again, or Enter would save. Key_Enter is the keypad key, where the case above
    // uses Key_Return.
    case Discard::EnterAfterSaveHadFocus:
        dlg->cmdSave()->setFocus();
        ASSERT_TRUE(dlg->cmdSave()->isDefault()) << "a focused button takes Enter";
        sample(0)->setFocus();
        QTest::keyClick(sample(0), Qt::Key_Enter);
        break;
    case Discard::Escape:
        QTest::keyClick(sample(0), Qt::Key_Escape);
        break;
    }
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(host.installed.empty());
    EXPECT_TRUE(host.stored.empty());

    // The same dialog object is opened again, so picks left over from the first opening would show
    // here.
    dlg->openPicker();
    EXPECT_EQ(dlg->pickedColors(), host.scheme);
    EXPECT_EQ(sample(4)->foreColor(), host.scheme[4]);
    EXPECT_EQ(sample(0)->backColor(), host.scheme[5]);
}

INSTANTIATE_TEST_SUITE_P(Ways, DiscardTest,
    ::testing::Values(Discard::CancelButton, Discard::CloseBox, Discard::EnterOnSample,
        Discard::EnterAfterSaveHadFocus, Discard::Escape));

TEST_F(ColorPickerTest, OpeningAgainWhileOpenResetsToTheCurrentScheme)
{
    dlg->openPicker();
    prompter.answerColor(kPicked);
    dlg->pick(1);
    // The scheme changes under an open dialog. Slot 1 must end at the new colour, neither the pick
    // nor the value it first opened with.
    host.scheme[1] = colorValue(33, 66, 99);
    host.scheme[5] = colorValue(5, 6, 7);
    host.command = QStringLiteral("#");
    dlg->openPicker();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->pickedColors(), host.scheme);
    EXPECT_EQ(sample(1)->foreColor(), host.scheme[1]);
    EXPECT_EQ(sample(7)->backColor(), host.scheme[5]);
    EXPECT_EQ(sample(1)->text(), QStringLiteral("Command Color: #action"));
    EXPECT_TRUE(host.installed.empty());
}

// Each way of asking for a colour, on a text sample and on the swatch.
enum class Ask { DoubleClick, Space, AccessiblePress };

class AskTest : public ColorPickerTest, public ::testing::WithParamInterface<std::pair<Ask, int>> { };

// Whichever way is used, the chooser must start from the sample's own colour and the answer must
// land in the same slot.
TEST_P(AskTest, OpensTheChooserForThatSample)
{
    const auto [ask, slot] = GetParam();
    openAndActivate();
    ColorSample* s = sample(slot);
    // Strong focus lets both Tab and a click reach the sample, which the Space key depends on.
    EXPECT_EQ(s->focusPolicy(), Qt::StrongFocus);
    prompter.answerColor(kPicked);
    switch (ask) {
    case Ask::DoubleClick:
        QTest::mouseDClick(s, Qt::LeftButton);
        break;
    case Ask::Space:
        s->setFocus();
        QTest::keyClick(s, Qt::Key_Space);
        break;
    case Ask::AccessiblePress: {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(s);
        ASSERT_NE(iface, nullptr);
        // The swatch has an empty caption, so its accessible name has to come from the label
        // beside it; text samples use their own caption.
        EXPECT_EQ(iface->text(QAccessible::Name), slot == 5 ? QStringLiteral("BackGround Color") : s->text());
        QAccessibleActionInterface* actions = iface->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        // Runs anything the press left on the event queue before the records are checked.
        QCoreApplication::processEvents();
        break;
    }
    }
    ASSERT_EQ(prompter.records().size(), 1);
    EXPECT_EQ(prompter.records()[0].color, host.scheme[size_t(slot)]);
    EXPECT_EQ(dlg->pickedColor(slot), kPicked);
    EXPECT_TRUE(dlg->isVisible()) << "asking for a colour must not close the dialog";
}

INSTANTIATE_TEST_SUITE_P(Ways, AskTest,
    ::testing::Values(std::pair { Ask::DoubleClick, 3 }, std::pair { Ask::DoubleClick, 5 },
        std::pair { Ask::Space, 6 }, std::pair { Ask::Space, 5 }, std::pair { Ask::AccessiblePress, 1 },
        std::pair { Ask::AccessiblePress, 5 }));

TEST_F(ColorPickerTest, ModifiedSpaceDoesNotAsk)
{
    openAndActivate();
    sample(0)->setFocus();
    // The sample has the focus, so the Control key is the only reason for the chooser to stay
    // closed.
    QTest::keyClick(sample(0), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(prompter.records().isEmpty());
}

} // namespace
