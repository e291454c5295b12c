/*
 * Checks how editor text, a path and options become a job, which holds either a refusal or an
 * output path with bytes and diagnostics. Refusals are tried in their order, a full job is
 * compared with the compiler and encoder called directly, and the message texts are pinned.
 */
#include "compiler/compilejob.h"

#include <QString>
#include <gtest/gtest.h>

using namespace zarn::compiler;

namespace {

// Spelled out here instead of taken from noPathMessage, so a change of wording fails the test.
const QString kNoPathText = QStringLiteral("The current document you're working on has no\r\n"
                                           "Path\\filename. I will only compile files with a known path.\r\n"
                                           "Either save your document, or open an existing file.\r\n"
                                           "Aborting....");

TEST(PrepareCompile, RefusalsInTheirOrder)
{
    struct Case {
        const char* name;
        const char16_t* text;
        const char* path;
        QString refusal;
    };
    // The first row breaks both rules and gets the text refusal. A single blank counts as text, so
    // it goes on to the path check.
    const Case cases[] = {
        { "empty text comes first", u"", "", kEmptyTextMessage },
        { "empty text with a path", u"", "/docs/fight.txt", kEmptyTextMessage },
        { "no path", u"/a\r\n/*", "", kNoPathText },
        { "blank text is not empty", u" ", "", kNoPathText },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CompileJob job = prepareCompile(QStringView(c.text), QString::fromUtf8(c.path), {});
        EXPECT_TRUE(job.refused());
        EXPECT_EQ(job.refusal, c.refusal);
        // A refused job must carry nothing that could be written.
        EXPECT_TRUE(job.outputPath.isEmpty());
        EXPECT_TRUE(job.bytes.isEmpty());
    }
    EXPECT_EQ(kEmptyTextMessage, QStringLiteral("It would be helpful if you had some text in the editor..."));
    EXPECT_EQ(kRefusalTitle, QStringLiteral("eep!"));
}

TEST(PrepareCompile, WholePathKeepsItsExtensionAndBytesAreTheEncodedCompile)
{
    const QStringView text = u"/~ caf\u00e9\r\n/a {\r\n  b}\r\n/*\r\nstray\r\n/open";
    const CompileOptions options { false, true };
    const CompileJob job = prepareCompile(text, QStringLiteral("/docs/fight.txt"), options);
    EXPECT_FALSE(job.refused());
    EXPECT_EQ(job.outputPath, QStringLiteral("/docs/fight.txt.zarne"));
    const CompileResult direct = CompileScript(text, options);
    // This shows that the job passes the compile on unchanged; the literal bytes below guard
    // against both sides being wrong alike.
    EXPECT_EQ(job.bytes, encodeCompiled(direct.text));
    EXPECT_EQ(job.bytes, QByteArray("/a {b}\r\n\r\n\r\n"));
    EXPECT_EQ(job.diagnostics, direct.diagnostics);
    EXPECT_EQ(job.diagnostics, (CompileDiagnostics { 6, { 5 } }));
}

TEST(PrepareCompile, ResultMessage)
{
    EXPECT_EQ(compiledMessage(QStringLiteral("C:\\s\\a.rtf.zarne")),
        QStringLiteral("Compiled Version Saved As:\r\n\r\nC:\\s\\a.rtf.zarne"));
    EXPECT_EQ(kCompiledTitle, QStringLiteral("Compiled!"));
}

} // namespace
