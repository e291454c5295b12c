// Files and edits that would need more memory than the process may take are
// refused up front with "not enough memory", and the window goes on with
// the document it had.
#include "app/frmmain.h"
#include "document/scriptdocument.h"
#include "platform/richsurface.h"
#include "scriptedprompter.h"
#include "tempdir.h"

#include <QFile>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace zarn;
using zarntest::ProgramDir;

#if defined(__SANITIZE_ADDRESS__)
#define ZARN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARN_UNDER_ASAN 1
#endif
#endif

namespace {

// Runs in a child under an address-space ceiling; the exit code tells.
[[noreturn]] void openUnderTheCeiling(const QString& keep, const QString& big)
{
    const rlimit ceiling { rlim_t(4) << 30, rlim_t(4) << 30 };
    if (::setrlimit(RLIMIT_AS, &ceiling) != 0)
        std::_Exit(3);
    ProgramDir dir;
    ScriptedPrompter prompter;
    frmMain w(StartupOptions { dir.path(), { QLatin1Char('"') + keep + QLatin1Char('"') } });
    w.show();
    prompter.answerFile(FileDialogAnswer { big, 3 });
    w.mnuOpen_Click();
    const QList<ScriptedPrompter::Record> msgs = prompter.messages();
    const bool told = msgs.size() == 1 && msgs[0].title == QStringLiteral("eep!")
        && msgs[0].prompt.endsWith(QStringLiteral("not enough memory"));
    const bool kept = w.activeFileName() == keep && w.document().text() == QStringLiteral("/echo {kept}");
    w.editor().setFocus();
    w.editor().select(0, 0);
    QTest::keyClicks(&w.editor(), QStringLiteral("x"));
    const bool goesOn = w.document().text() == QStringLiteral("x/echo {kept}");
    std::fprintf(stderr, "told %d kept %d goes on %d\n", told, kept, goesOn);
    std::_Exit(told && kept && goesOn ? 0 : 1);
}

TEST(MemoryLimits, ManyShortLinesUnderAnAddressSpaceCeilingAreRefused)
{
#if defined(ZARN_UNDER_ASAN)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any ceiling allows";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    zarntest::TempDir files;
    const QString keep = files.write(QStringLiteral("keep.txt"), "/echo {kept}");
    // 20 MB of line breaks: 20 million lines, several GB in the window.
    const QString big = files.write(QStringLiteral("lines.txt"), QByteArray(20 << 20, '\n'));
    EXPECT_EXIT(openUnderTheCeiling(keep, big), testing::ExitedWithCode(0), "told 1 kept 1 goes on 1");
#endif
}

} // namespace
