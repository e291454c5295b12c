// The Replace dialog and its scans: stepping with a question per match,
// Replace All in one edit, and the dialog as the main window opens it.
#include "document/scriptdocument.h"
#include "document/textmatch.h"
#include "fakehost.h"
#include "fakewindowhost.h"
#include "platform/richsurface.h"
#include "scriptedprompter.h"
#include "search/dlgreplace.h"
#include "search/replacescan.h"
#include "search/searchhost.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <random>

using namespace zarn;

namespace {

// Tests replacing on two levels. The fixture opens the Replace dialog through mnuReplace over a
// fake host; a test queues its answers, clicks a button, and compares the document, the selection
// and the record of questions. The plan, size and refusal functions behind Replace All are then
// called directly, with a simple loop over the changing text as the yardstick for the plan. The
// prompter reads the host's selection at the moment of each question, so it must be given the host
// and the expected match length beforehand.
class SearchFake : public zarntest::FakeWindowHost<SearchHost> {
public:
    void focusEditor() override { ++editorFocused; }
    void showSelection() override { shown << start; }
    void keepSelectionClearOf(const QRect&) override { }
    void setFindNextEnabled(bool) override { }

    int editorFocused = 0;
    QList<int> shown; // the selection's start each time it was shown
};

// Also notes the selection each question was asked about.
class OfferPrompter : public ScriptedPrompter {
public:
    MsgAnswer message(const QString& prompt, MsgStyle style, const QString& title) override
    {
        // The scan selects a match before asking about it, so the host's selection at this moment
        // is the entry on offer.
        if (prompt == QLatin1String("Replace This Entry?")) {
            offered << host->start;
            EXPECT_EQ(host->length, offerLength);
            EXPECT_EQ(style, MsgStyle::YesNoCancel);
        }
        // Refusals carry the title "eep!", all other messages "Replace". This is checked on each
        // message any dialog test causes.
        const bool refusal
            = prompt.startsWith(QLatin1String("Hard")) || prompt.endsWith(QLatin1String("not enough memory"));
        EXPECT_EQ(title, refusal ? QStringLiteral("eep!") : QStringLiteral("Replace"));
        // The base class records the message and supplies the queued answer.
        return ScriptedPrompter::message(prompt, style, title);
    }
    SearchFake* host = nullptr;
    // A test that steps through matches must set this to the length of its search text, or the
    // check in message() fails.
    int offerLength = 0;
    QList<int> offered;
};

const QString kHint = QStringLiteral("You might type something in here first");
const QString kEnd = QStringLiteral("End of File Reached");
const QString kStart = QStringLiteral("Start of File Reached");

class ReplaceDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        main.move(120, 80);
        main.resize(500, 300);
        main.show();
        host.window = &main;
        prompter.host = &host;
        installReplaceCommands(registry, host);
    }
    // Delivers the deletes of closed dialogs while the host and the main window still exist.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // An open dialog is kept by the command, with its old fields and origin, so a test that opens
    // several times has to close the last one first.
    dlgReplace* open(const QString& text, int start, int length = 0)
    {
        host.doc.setText(text);
        host.select(start, length);
        // True even when the document is empty: the command runs and refuses, and the cast below
        // then gives null.
        EXPECT_TRUE(registry.run(QStringLiteral("mnuReplace")));
        return qobject_cast<dlgReplace*>(host.toolWindows.value(QStringLiteral("dlgReplace")).data());
    }
    QStringList prompts() const
    {
        QStringList out;
        for (const auto& r : prompter.messages())
            out << r.prompt;
        return out;
    }

    OfferPrompter prompter;
    SearchFake host;
    zarntest::FakeRegistry registry;
    QWidget main; // last: the dialog, its child, goes before the host
};

TEST_F(ReplaceDialog, Window)
{
    // Selects "e", the line break and "t". The search field must take only what stands before the
    // break.
    dlgReplace* d = open(QStringLiteral("one\r\ntwo"), 2, 4);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->objectName(), QStringLiteral("dlgReplace"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Zarn Edit - Replace"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    EXPECT_TRUE(d->testAttribute(Qt::WA_DeleteOnClose));
    // Qt::Tool is made of several type bits, so the masked type is compared as a whole.
    EXPECT_EQ(d->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(d->minimumSize(), d->maximumSize());
    // 4665 twips are 311 pixels at 15 twips per pixel. This is a lower bound, so the dialog may be
    // wider.
    EXPECT_GE(d->width(), qRound(4665 / RichSurface::twipsPerPixelX()));
    const QPoint offset(
        qRound(400 / RichSurface::twipsPerPixelX()), qRound(1600 / RichSurface::twipsPerPixelY()));
    EXPECT_EQ(d->frameGeometry().topLeft(), main.frameGeometry().topLeft() + offset);

    // Listed in tab order, so one table checks both the object names and the focus chain.
    const QList<std::pair<QWidget*, QString>> controls {
        { d->CancelButton(), "CancelButton" },
        { d->txtFindString(), "txtFindString" },
        { d->txtReplaceString(), "txtReplaceString" },
        { d->chkCase(), "chkCase" },
        { d->btnStep0(), "btnStep0" },
        { d->btnStep1(), "btnStep1" },
        { d->btnReplaceAll(), "btnReplaceAll" },
        { d->btnOrigin(), "btnOrigin" },
    };
    for (qsizetype i = 0; i < controls.size(); ++i) {
        EXPECT_EQ(controls[i].first->objectName(), controls[i].second);
        // The last control has no successor in the table, and the way back to the first is not
        // checked.
        if (i + 1 < controls.size())
            EXPECT_EQ(controls[i].first->nextInFocusChain(), controls[i + 1].first) << i;
    }
    EXPECT_EQ(d->CancelButton()->text(), QStringLiteral("Close"));
    EXPECT_EQ(d->chkCase()->text(), QStringLiteral("Case Insensitive"));
    EXPECT_FALSE(d->chkCase()->isChecked());
    EXPECT_EQ(d->focusWidget(), d->CancelButton());
    EXPECT_EQ(d->btnStep0()->text(), QStringLiteral("Step -->"));
    // Enter steps forward from the fields (a focused button takes Enter for itself).
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    EXPECT_EQ(QApplication::focusWidget(), d->CancelButton());
    QTest::keyClick(d->CancelButton(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), d->txtFindString());
    EXPECT_TRUE(d->btnStep0()->isDefault());
    EXPECT_EQ(d->btnStep1()->text(), QStringLiteral("<-- Step"));
    EXPECT_EQ(d->btnReplaceAll()->text(), QStringLiteral("Replace All"));
    EXPECT_EQ(d->btnOrigin()->text(), QStringLiteral("Origin"));
    EXPECT_EQ(d->Label1()->text(), QStringLiteral("Find String:"));
    EXPECT_TRUE(d->Label1()->alignment() & Qt::AlignRight);
    // The buddy ties the label to its field, which is also where the field gets its accessible
    // name.
    EXPECT_EQ(d->Label1()->buddy(), d->txtFindString());
    EXPECT_EQ(d->Label2()->text(), QStringLiteral("Replace With:"));
    EXPECT_EQ(d->Label2()->buddy(), d->txtReplaceString());

    // The selection up to its line break; the replacement starts empty.
    EXPECT_EQ(d->txtFindString()->text(), QStringLiteral("e"));
    EXPECT_TRUE(d->txtReplaceString()->text().isEmpty());
    EXPECT_EQ(d->origin(), 2);
}

TEST_F(ReplaceDialog, EmptyDocumentIsRefused)
{
    EXPECT_FALSE(open(QString(), 0));
    EXPECT_EQ(
        prompts(), QStringList { "Hard to replace anything at the moment. Perhaps try loading a file!" });
}

// Running the command over an open dialog changes neither the typed text nor the origin: the caret
// has moved to 3, yet the origin stays 1. Each of the three ways to close must then delete the
// dialog.
TEST_F(ReplaceDialog, ReopenKeepsStateAndEveryCloseDeletes)
{
    const std::function<void(dlgReplace*)> closes[] = {
        [](dlgReplace* d) { d->CancelButton()->click(); },
        [](dlgReplace* d) { QTest::keyClick(d, Qt::Key_Escape); },
        [](dlgReplace* d) { d->close(); },
    };
    for (size_t way = 0; way < std::size(closes); ++way) {
        SCOPED_TRACE(way);
        QPointer<dlgReplace> d = open(QStringLiteral("abc"), 1);
        ASSERT_TRUE(d);
        d->txtFindString()->setText(QStringLiteral("kept"));
        host.select(3, 0);
        ASSERT_TRUE(registry.run(QStringLiteral("mnuReplace")));
        EXPECT_EQ(host.toolWindows.value(QStringLiteral("dlgReplace")), d.data());
        EXPECT_EQ(d->txtFindString()->text(), QStringLiteral("kept"));
        EXPECT_EQ(d->origin(), 1);
        closes[way](d);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The QPointer turns null only when the object is really destroyed, so a dialog that was
        // merely hidden would fail here.
        EXPECT_FALSE(d);
    }
}

// The origin is the caret at opening, 4, and not the later selection at 1.
TEST_F(ReplaceDialog, OriginPutsTheCaretBack)
{
    dlgReplace* d = open(QStringLiteral("abcdef"), 4);
    host.select(1, 2);
    d->btnOrigin()->click();
    EXPECT_EQ(host.start, 4);
    EXPECT_EQ(host.length, 0);
    EXPECT_EQ(host.editorFocused, 1);
}

TEST_F(ReplaceDialog, EmptySearchGivesAHint)
{
    // A pointer to member runs the same check for both step buttons and Replace All. An empty
    // search fills the field with the hint, changes nothing and asks nothing.
    for (QPushButton* (dlgReplace::*button)() const :
        { &dlgReplace::btnStep0, &dlgReplace::btnStep1, &dlgReplace::btnReplaceAll }) {
        dlgReplace* d = open(QStringLiteral("abc"), 0);
        d->txtFindString()->clear();
        (d->*button)()->click();
        EXPECT_EQ(d->txtFindString()->text(), kHint);
        EXPECT_EQ(d->focusWidget(), d->txtFindString());
        EXPECT_EQ(host.doc.text(), QStringLiteral("abc"));
        EXPECT_TRUE(prompts().isEmpty());
        // Deletes are not flushed here, so the next round may open its dialog while this one still
        // waits for deletion.
        d->close();
    }
}

struct StepCase {
    const char* name;
    QString text;
    int caret;
    QString what;
    QString with;
    bool caseInsensitive;
    // 0 clicks the forward button, any other value the backward one.
    int direction;
    // One answer per question, in order. The closing message needs one more, which the loop adds.
    QList<MsgAnswer> answers;
    QString after;
    // Start of each entry offered, counted from 0 in the text as it stands at that question.
    QList<int> offered;
    QString endMessage; // empty: none
};

TEST_F(ReplaceDialog, Steps)
{
    using A = MsgAnswer;
    // In "origin is 1-based" the caret 1 means the first character, so the match at index 0 is
    // still offered. In "after a Yes one past its start", replacing the first "a" of "aaa" by "aa"
    // gives "aaaa", and the scan goes on at index 1, inside the new text, then to 2 and 3.
    // Backward with the caret at 0 still offers a match at 0. A search longer than the text asks
    // nothing and goes straight to the end message.
    const StepCase cases[] = {
        { "forward", "a-a-a", 0, "a", "b", false, 0, { A::Yes, A::No, A::Yes }, "b-a-b", { 0, 2, 4 }, kEnd },
        { "backward", "a-a-a", 5, "a", "b", false, 1, { A::Yes, A::Yes, A::Yes }, "b-b-b", { 4, 2, 0 },
            kStart },
        { "origin is 1-based", "abab", 1, "ab", "x", false, 0, { A::No, A::No }, "abab", { 0, 2 }, kEnd },
        { "backward to the start", "ab", 0, "ab", "x", false, 1, { A::No }, "ab", { 0 }, kStart },
        { "after a Yes one past its start", "aaa", 0, "a", "aa", false, 0, { A::Yes, A::No, A::No, A::No },
            "aaaa", { 0, 1, 2, 3 }, kEnd },
        { "cancel", "a-a", 0, "a", "b", false, 0, { A::Cancel }, "a-a", { 0 }, QString() },
        { "longer than the text", "ab", 0, "abc", "x", false, 0, {}, "ab", {}, kEnd },
        { "case insensitive", "A a", 0, "a", "b", true, 0, { A::Yes, A::Yes }, "b b", { 0, 2 }, kEnd },
        { "case sensitive", "A a", 0, "a", "b", false, 0, { A::Yes }, "A b", { 2 }, kEnd },
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.reset();
        prompter.offered.clear();
        prompter.offerLength = int(c.what.size());
        host.changedMarks = 0;
        dlgReplace* d = open(c.text, c.caret);
        ASSERT_TRUE(d);
        d->txtFindString()->setText(c.what);
        d->txtReplaceString()->setText(c.with);
        d->chkCase()->setChecked(c.caseInsensitive);
        for (MsgAnswer a : c.answers)
            prompter.answer(a);
        // Cancel ends the scan without a closing message, so no answer is queued for one.
        if (!c.endMessage.isEmpty())
            prompter.answer(MsgAnswer::Ok);
        (c.direction == 0 ? d->btnStep0() : d->btnStep1())->click();

        EXPECT_EQ(host.doc.text(), c.after);
        EXPECT_EQ(prompter.offered, c.offered);
        // Every entry is shown exactly once, and nothing else is.
        EXPECT_EQ(host.shown, c.offered);
        QStringList expected(c.offered.size(), QStringLiteral("Replace This Entry?"));
        if (!c.endMessage.isEmpty())
            expected << c.endMessage;
        EXPECT_EQ(prompts(), expected);
        // Each Yes marks the document changed by itself, unlike Replace All, which marks it once.
        EXPECT_EQ(host.changedMarks, int(c.answers.count(MsgAnswer::Yes)));
        // After Cancel the entry last offered stays selected.
        if (!c.answers.isEmpty() && c.answers.last() == MsgAnswer::Cancel) {
            EXPECT_EQ(host.start, c.offered.last());
            EXPECT_EQ(host.length, c.what.size());
        }
        // Neither open() nor the prompter's reset clears this list, so it would run on into the
        // next case.
        host.shown.clear();
        d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Answering No does not move the starting point: the second click begins where the first did and
// offers 1 and 3 again.
TEST_F(ReplaceDialog, StepAgainAfterNoOffersTheSameEntries)
{
    dlgReplace* d = open(QStringLiteral("xa-a"), 0);
    d->txtFindString()->setText(QStringLiteral("a"));
    prompter.offerLength = 1;
    for (int click = 0; click < 2; ++click) {
        prompter.answer(MsgAnswer::No);
        prompter.answer(MsgAnswer::No);
        prompter.answer(MsgAnswer::Ok);
        // Each click uses up three answers: a No for each of the two entries and an Ok for the end
        // message.
        d->btnStep0()->click();
    }
    EXPECT_EQ(prompter.offered, (QList<int> { 1, 3, 1, 3 }));
}

struct AllCase {
    QString text;
    QString what;
    QString with;
    bool caseInsensitive;
    QString after;
    int caret; // -1: the selection stays
};

TEST_F(ReplaceDialog, ReplaceAll)
{
    // The caret lands after the last replacement, measured in the new text: "Abc x ABC" has its
    // "x" at 4, which gives 5, and in "1\r\ntwo 1" the line break counts as two characters, which
    // gives 8. In "aaa" the inserted "aa" is not searched again, so the result has six letters and
    // not more.
    const AllCase cases[] = {
        { "aaa", "a", "aa", false, "aaaaaa", 6 },
        { "Abc abc ABC", "abc", "x", true, "x x x", 5 },
        { "Abc abc ABC", "abc", "x", false, "Abc x ABC", 5 },
        { "a-a", "a", "", false, "-", 1 },
        { QStringLiteral("ÉTÉ été"), QStringLiteral("été"), "x", true, "x x", 3 },
        { QStringLiteral("ÉTÉ été"), QStringLiteral("été"), "x", false, QStringLiteral("ÉTÉ x"), 5 },
        { "one\r\ntwo one", "one", "1", false, "1\r\ntwo 1", 8 },
        { "abc", "z", "y", false, "abc", -1 },
    };
    for (const AllCase& c : cases) {
        SCOPED_TRACE(c.after.toStdString());
        host.changedMarks = 0;
        // The selection covers only the second character, yet matches before and after it are
        // replaced too: the scan takes the whole document.
        dlgReplace* d = open(c.text, 1, 1);
        d->txtFindString()->setText(c.what);
        d->txtReplaceString()->setText(c.with);
        d->chkCase()->setChecked(c.caseInsensitive);
        d->btnReplaceAll()->click();
        EXPECT_EQ(host.doc.text(), c.after);
        // Without a match the selection stays as opened, start 1 and length 1, and the document is
        // not marked changed.
        EXPECT_EQ(host.start, c.caret < 0 ? 1 : c.caret);
        EXPECT_EQ(host.length, c.caret < 0 ? 1 : 0);
        EXPECT_EQ(host.changedMarks, c.caret < 0 ? 0 : 1);
        EXPECT_TRUE(prompts().isEmpty());
        d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A result past the editor's limit is refused before anything is replaced.
TEST_F(ReplaceDialog, ReplaceAllThatWouldNotFitIsRefused)
{
    const QString script = QStringLiteral("/echo {here we are};\r\n").repeated(40000); // about 1 MB
    dlgReplace* d = open(script, 3);
    d->txtFindString()->setText(QStringLiteral("e"));
    // Each 22-character line holds five "e", so there are 200,000 matches. At 29,999 extra
    // characters each the result would be about 6 billion characters, more than an int can count.
    d->txtReplaceString()->setText(QString(30000, u'x'));
    d->btnReplaceAll()->click();
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_EQ(prompts()[0], QStringLiteral("Unable to replace all\r\n\r\nnot enough memory"));
    // Neither text, change mark nor selection may show a trace of the attempt.
    EXPECT_EQ(host.doc.text(), script);
    EXPECT_EQ(host.changedMarks, 0);
    EXPECT_EQ(host.start, 3);
}

TEST(ReplaceAllResult, IsWorkedOutBeforeAnyReplacement)
{
    using memorybudget::Limits;
    using memorybudget::TextSize;
    // Six characters with two matches, each swapping one character for four: 6 + 2 * 3 = 12. Each
    // replacement also brings one line break, so 2 lines become 4.
    const TextSize small = search::replaceAllResult(u"a\r\nb a", 2, u"a", u"x\r\ny");
    EXPECT_EQ(small.chars, 6 + 2 * 3);
    EXPECT_EQ(small.lines, 2 + 2);
    // The search text can hold line breaks itself. Removing both takes 10 characters to 6 and 3
    // lines to 1.
    const TextSize shrunk = search::replaceAllResult(u"one\r\ntwo\r\n", 2, u"\r\n", u"");
    EXPECT_EQ(shrunk.chars, 6);
    EXPECT_EQ(shrunk.lines, 1);
    const Limits plenty { qint64(1) << 40, std::nullopt, std::nullopt, std::nullopt };
    // The refused result of 20 Mi characters is smaller than this 64 Mi figure, so the check must
    // weigh more than the plain number of characters.
    const Limits tight { qint64(64) << 20, std::nullopt, std::nullopt, std::nullopt };
    const struct {
        const char* name;
        TextSize result;
        Limits limits;
        bool refused;
    } cases[] = {
        { "fits", { 1 << 20, 1000 }, plenty, false },
        { "over 1 GiB however much memory", { (qint64(1) << 30) + 1, 1 }, plenty, true },
        { "over the memory left", { 20 << 20, 1000 }, tight, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty text means the replacement may go ahead.
        EXPECT_EQ(search::replaceAllRefusal(c.result, c.limits).isEmpty(), !c.refused);
    }
}

TEST_F(ReplaceDialog, ReplaceAllKeepsTheColoursAround)
{
    const ColorValue red = colorValue(200, 0, 0), green = colorValue(0, 200, 0), blue = colorValue(0, 0, 200),
                     gray = colorValue(90, 90, 90);
    dlgReplace* d = open(QStringLiteral("xx abc yy abc zz"), 0);
    // Each run is start, length, colour. Both "abc" are green on their first letter and blue on
    // the other two, so it shows which colour the replacement takes over.
    host.doc.applyColorRuns({ { 0, 3, red }, { 3, 1, green }, { 4, 2, blue }, { 6, 4, gray },
        { 10, 1, green }, { 11, 2, blue }, { 13, 3, red } });
    d->txtFindString()->setText(QStringLiteral("abc"));
    d->txtReplaceString()->setText(QStringLiteral("QQQQ"));
    d->btnReplaceAll()->click();
    ASSERT_EQ(host.doc.text(), QStringLiteral("xx QQQQ yy QQQQ zz"));
    // All four letters of "QQQQ" take the green of the first letter replaced, and the blue
    // disappears. The text around keeps its colours, though it has moved.
    const QList<ColorValue> want { red, red, red, green, green, green, green, gray, gray, gray, gray, green,
        green, green, green, red, red, red };
    for (int i = 0; i < host.doc.length(); ++i)
        EXPECT_EQ(host.doc.colors().colorAt(host.doc.toPosition(i)), want[i]) << i;
}

// Replace All as a loop over the changing text, the way it was first written.
std::pair<QString, int> referenceReplaceAll(QString text, const QString& what, const QString& with, bool ci)
{
    const qsizetype n = what.size();
    int caret = -1;
    // s counts from 1, and the condition admits the last place where the search text fits: with 2
    // characters in 4, s goes up to 3, which is index 2. A text shorter than the search never
    // enters the loop.
    for (qsizetype s = 1; s + n - 1 <= text.size();) {
        if (textmatch::matchesAt(text, s - 1, what, !ci)) {
            text.replace(s - 1, n, with);
            caret = int(s - 1 + with.size());
            // Steps over the inserted text, so that is never searched. Taking "ab" out of "aabb"
            // leaves "ab", but s is already 2 and the pair newly joined at index 0 is not found.
            // From s onwards the text is still the original, which is why a plan made on the
            // unchanged text can agree with this loop.
            s += with.size();
        } else {
            s += 1;
        }
    }
    return { text, caret };
}

TEST(ReplaceScan, PlanMatchesTheReferenceLoop)
{
    // Few letters make matches frequent; both cases, plain and accented, give the case-insensitive
    // rounds something to fold.
    const QString letters = QStringLiteral("aAbéÉ-");
    // A fixed seed repeats the same rounds on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    auto word = [&](int minLength, int maxLength) {
        QString s;
        const int len = std::uniform_int_distribution<int>(minLength, maxLength)(rng);
        for (int i = 0; i < len; ++i)
            s += letters[std::uniform_int_distribution<int>(0, int(letters.size()) - 1)(rng)];
        return s;
    };
    int matched = 0;
    for (int round = 0; round < 4000; ++round) {
        const QString text = word(0, 14);
        // At least one letter, since the loop above relies on a search text that is not empty. The
        // text and the replacement may be empty.
        const QString what = word(1, 3);
        const QString with = word(0, 4);
        const bool ci = round % 2 == 1;
        const auto [wantText, wantCaret] = referenceReplaceAll(text, what, with, ci);

        const std::vector<search::Replacement> plan = search::replaceAllPlan(text, what, with, ci);
        QString got = text;
        // The plan's starts refer to the unchanged text, so it is applied from the back. Replacing
        // "a" by "bb" in "a-a" from the front would shift the second match from 2 to 3.
        for (auto r = plan.rbegin(); r != plan.rend(); ++r)
            got.replace(r->start, r->length, r->text);
        ASSERT_EQ(got, wantText) << text.toStdString() << " / " << what.toStdString() << " / "
                                 << with.toStdString();
        // Compares the caret worked out from the plan alone, including -1 for a plan without
        // replacements.
        ASSERT_EQ(search::replaceAllCaret(plan), wantCaret) << text.toStdString();
        matched += wantCaret >= 0;
    }
    EXPECT_GT(matched, 1000); // the generator makes matches often enough to test something
}

} // namespace
