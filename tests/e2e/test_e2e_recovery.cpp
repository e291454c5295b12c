// The built editor killed hard in the middle of work and started again: the
// copy it kept of the unsaved work is offered at the next start, and the
// answer decides what the window then holds and what is left on disk.

#include "accessibilitybus.h"
#include "app/recoverycopy.h"
#include "editorfixture.h"
#include "polling.h"

#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace zarntest;

namespace {

constexpr int kCopyMs = 10000; // the copy follows a 2 s pause in the typing
const QByteArray kTypedLine = "/var {greetings} {0}"; // line 2 of the script, where the typing goes

} // namespace

class EditorRecovery : public EditorEndToEnd {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EditorEndToEnd::SetUp());
        if (IsSkipped())
            return;
        if (!startAccessibilityBus())
            std::printf("no accessibility bus (dbus-daemon, at-spi2-core): the recovery question is "
                        "checked by its title only\n");
    }

    QString recoveryFolder() const { return path("data/zarn-edit/recovery"); }

    QStringList copies() const
    {
        return QDir(recoveryFolder()).entryList({ QStringLiteral("*.zarnrecovery") }, QDir::Files);
    }

    // The caret to the end of the script's second line, then `typed`.
    void typeIntoLineTwo(const QString& typed)
    {
        ASSERT_NO_FATAL_FAILURE(pressInEditor({ QStringLiteral("Down"), QStringLiteral("End") }));
        ASSERT_NO_FATAL_FAILURE(typeIntoEditor(typed));
    }

    // The copy that holds `typed` at the end of line two, read as the
    // editor reads it; an earlier copy without it does not count.
    std::optional<zarn::RecoveryCopy> waitForCopyOf(const QString& typed)
    {
        const QString line = QString::fromLatin1(kTypedLine) + typed + QLatin1Char('\n');
        std::optional<zarn::RecoveryCopy> found;
        pollUntil(
            kCopyMs,
            [&] {
                for (const QString& name : copies()) {
                    found = zarn::recoverycopy::read(readFile(QDir(recoveryFolder()).filePath(name)));
                    if (found && found->document.text.contains(line))
                        return true;
                }
                found.reset();
                return false;
            },
            100);
        return found;
    }

    // Starts the editor again as before the kill and answers the question
    // about `copy` with `key`, once it has asked it.
    void answerRecoveryQuestion(const zarn::RecoveryCopy& copy, const QString& key)
    {
        ASSERT_NO_FATAL_FAILURE(launchEditor());
        const std::optional<TopWindow> box = waitForTitle(QStringLiteral("Zarn_Edit"));
        ASSERT_TRUE(box) << "no recovery question; shown: " << qPrintable(describeScreen());
        // The file named on the command line waits for the answer.
        EXPECT_TRUE(describeScreen().contains(QStringLiteral("'Zarn Edit - v1.1.5'")))
            << "shown: " << qPrintable(describeScreen());
        if (m_a11y->isReady()) {
            const QString prompt
                = QStringLiteral("Zarn Edit was not closed properly. Recover the unsaved work in\r\n")
                + m_script + QStringLiteral("\r\nsaved at ")
                + copy.savedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                + QLatin1Char('?');
            QStringList texts;
            EXPECT_TRUE(pollUntil(
                kStepMs,
                [&] { return (texts = m_a11y->windowTexts(QStringLiteral("Zarn_Edit"))).contains(prompt); },
                100))
                << "the box says: " << qPrintable(texts.join(QStringLiteral(" | ")));
        }
        ASSERT_NO_FATAL_FAILURE(answer(*box, key));
    }

    QString listing() const
    {
        return QDir(recoveryFolder()).entryList(QDir::Files).join(QStringLiteral(", "));
    }
};

TEST_F(EditorRecovery, YesBringsBackTheColouredTextItsCaretAndChangedFlag)
{
    const QByteArray original = readFile(m_script);
    ASSERT_TRUE(original.contains(kTypedLine + "\r\n"));
    ASSERT_NO_FATAL_FAILURE(startEditor());
    const int plain = pixelsIn(m_x->grab(m_main), kBackground, kCommandColor);
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem("mnuEdit", "mnuColorize"));
    ASSERT_TRUE(pollUntil(
        kStepMs, [&] { return pixelsIn(m_x->grab(m_main), kBackground, kCommandColor) > plain + 100; }, 50))
        << "Colorize All coloured nothing";
    ASSERT_NO_FATAL_FAILURE(typeIntoLineTwo(QStringLiteral("zq")));
    const std::optional<zarn::RecoveryCopy> copy = waitForCopyOf(QStringLiteral("zq"));
    ASSERT_TRUE(copy) << "no copy of the typing in " << qPrintable(recoveryFolder()) << ": "
                      << qPrintable(listing());
    const int coloured = pixelsIn(m_x->grab(m_main), kBackground, kCommandColor);
    ASSERT_NO_FATAL_FAILURE(killEditor());

    ASSERT_NO_FATAL_FAILURE(answerRecoveryQuestion(*copy, QStringLiteral("y")));
    ASSERT_NO_FATAL_FAILURE(attachMainWindow(QStringLiteral("Zarn Edit - ") + m_script));
    // The colours came back with the text: the file on disk has none.
    int recovered = 0;
    EXPECT_TRUE(pollUntil(
        kStepMs,
        [&] {
            recovered = pixelsIn(m_x->grab(m_main), kBackground, kCommandColor);
            return std::abs(recovered - coloured) <= coloured / 10;
        },
        50))
        << "command-coloured pixels: " << plain << " plain, " << coloured << " before the kill, " << recovered
        << " recovered";
    EXPECT_EQ(readFile(m_script), original) << "recovering wrote the file";

    // Still changed: closing asks, and Escape (Cancel) keeps the window.
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem("mnuFile", "mnuExit"));
    const std::optional<TopWindow> question = waitForTitle(QStringLiteral("eep!"));
    ASSERT_TRUE(question) << "no unsaved-work question; shown: " << qPrintable(describeScreen());
    ASSERT_NO_FATAL_FAILURE(answer(*question, QStringLiteral("Escape")));
    ASSERT_EQ(m_editor.state(), QProcess::Running);

    // Typing goes on where the caret was, and a save writes it all and
    // leaves no copy behind.
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(QStringLiteral("xw")));
    ASSERT_NO_FATAL_FAILURE(pressInEditor({ QStringLiteral("ctrl+s") }));
    QByteArray expected = original;
    expected.insert(original.indexOf(kTypedLine + "\r\n") + kTypedLine.size(), "zqxw");
    EXPECT_TRUE(pollUntil(kStepMs, [&] { return readFile(m_script) == expected; }))
        << "saved:\n"
        << readFile(m_script).left(200).constData();
    EXPECT_TRUE(pollUntil(kStepMs, [&] { return copies().isEmpty(); })) << "left: " << qPrintable(listing());

    ASSERT_NO_FATAL_FAILURE(chooseMenuItem("mnuFile", "mnuExit"));
    ASSERT_NO_FATAL_FAILURE(expectCleanExit());
    EXPECT_TRUE(copies().isEmpty()) << "left: " << qPrintable(listing());
}

TEST_F(EditorRecovery, NoDeletesTheCopyAndOpensTheFileAsOnDisk)
{
    const QByteArray original = readFile(m_script);
    ASSERT_NO_FATAL_FAILURE(startEditor());
    ASSERT_NO_FATAL_FAILURE(typeIntoLineTwo(QStringLiteral("zq")));
    const std::optional<zarn::RecoveryCopy> copy = waitForCopyOf(QStringLiteral("zq"));
    ASSERT_TRUE(copy) << "no copy of the typing in " << qPrintable(recoveryFolder()) << ": "
                      << qPrintable(listing());
    ASSERT_NO_FATAL_FAILURE(killEditor());

    ASSERT_NO_FATAL_FAILURE(answerRecoveryQuestion(*copy, QStringLiteral("n")));
    ASSERT_NO_FATAL_FAILURE(attachMainWindow(QStringLiteral("Zarn Edit - ") + m_script));
    EXPECT_TRUE(pollUntil(kStepMs, [&] { return copies().isEmpty(); })) << "left: " << qPrintable(listing());
    EXPECT_EQ(readFile(m_script), original);
    // The window holds the file, not the copy: it compiles as the file does.
    const QByteArray compiled = compileFromMenu();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(compiled, compiledByTool(m_script));

    // Unchanged: Exit asks nothing.
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem("mnuFile", "mnuExit"));
    ASSERT_NO_FATAL_FAILURE(expectCleanExit());
    EXPECT_EQ(readFile(m_script), original);
}
