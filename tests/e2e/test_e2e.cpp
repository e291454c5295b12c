// The built editor driven as a user drives it: a real window on an Xvfb
// display, menus opened with Alt and the arrow keys, message boxes answered
// with a key, and the files on disk checked afterwards.

#include "editorfixture.h"
#include "polling.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zarntest;

namespace {

ino_t inodeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

TEST_F(EditorEndToEnd, ColorizeCompileTypeAndExitWithoutSaving)
{
    const QByteArray original = readFile(m_script);
    const ino_t settingsBefore = inodeOf(m_settings);
    ASSERT_NO_FATAL_FAILURE(startEditor());

    // Edit > Colorize All paints the commands in the command colour.
    const int before = pixelsIn(m_x->grab(m_main), kBackground, kCommandColor);
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem("mnuEdit", "mnuColorize"));
    int after = 0;
    EXPECT_TRUE(pollUntil(
        kStepMs,
        [&] { return (after = pixelsIn(m_x->grab(m_main), kBackground, kCommandColor)) > before + 100; }, 50))
        << "command-coloured pixels: " << before << " before Colorize All, " << after << " after";

    // Tools > Compile writes the document path + ".zarne", as the tool does.
    const QByteArray compiled = compileFromMenu();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(compiled.startsWith("/var {--NOTE--} {Greets whoever speaks to us, and keeps count}\r\n"
                                    "/var {greetings} {0}\r\n\r\n"))
        << compiled.left(200).constData();
    EXPECT_EQ(compiled, compiledByTool(m_script));

    // Typed text is compiled from the editor, unsaved; the caret stands at
    // the start after colouring, so the first note becomes a dropped line.
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(QStringLiteral("zq")));
    const QByteArray recompiled = compileFromMenu();
    ASSERT_FALSE(HasFatalFailure());
    const QString typed = path("docs/typed.txt");
    ASSERT_TRUE(writeFile(typed, "zq" + original));
    EXPECT_EQ(recompiled, compiledByTool(typed));
    EXPECT_TRUE(recompiled.startsWith("/var {greetings} {0}\r\n")) << recompiled.left(200).constData();
    EXPECT_EQ(readFile(m_script), original) << "compiling saved the document";

    // File > Exit asks about the unsaved work; No ends the program unsaved.
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem("mnuFile", "mnuExit"));
    const std::optional<TopWindow> question = waitForTitle(QStringLiteral("eep!"));
    ASSERT_TRUE(question) << "no unsaved-work question; shown: " << qPrintable(describeScreen());
    ASSERT_NO_FATAL_FAILURE(answer(*question, QStringLiteral("n")));
    ASSERT_NO_FATAL_FAILURE(expectCleanExit());
    EXPECT_EQ(readFile(m_script), original);

    // The settings file was written anew at close: replaced, each key once.
    const QByteArray settings = readFile(m_settings);
    EXPECT_NE(inodeOf(m_settings), settingsBefore);
    EXPECT_EQ(settings.count("\r\nCommandColor=12582912\r\n"), 1) << settings.constData();
    EXPECT_EQ(settings.count("CommandColor="), 1) << settings.constData();
}
