// The compile command on a document and a fake host, without any window:
// what it writes beside the document, what it refuses, and what it says.
#include "compiler/compilecommand.h"
#include "compiler/compilejob.h"
#include "document/filestore.h"
#include "fakehost.h"
#include "scriptedprompter.h"
#include "tempdir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace zarn;
using zarntest::FakeHost;
using zarntest::FakeRegistry;
using zarntest::TempDir;

namespace {

// Registers the command on a fake registry and gives each test its own folder, host and prompter,
// so files and messages from one test cannot reach another.
class CompileCommandTest : public ::testing::Test {
protected:
    void SetUp() override { installCompilerCommands(registry, host); }
    // The fault is set through a free function and outlasts the fixture, so it is cleared after
    // each test; otherwise later writes would fail too.
    void TearDown() override { filestore::setWriteFaultForTesting({}); }

    // Returns bare file names without the folder, which is why the tests compare against names and
    // not paths.
    QStringList written() const { return QDir(dir.path()).entryList({ QStringLiteral("*.zarne") }); }

    TempDir dir;
    FakeHost host;
    FakeRegistry registry;
    ScriptedPrompter prompter;
};

TEST_F(CompileCommandTest, RefusesEmptyTextFirstThenAPathlessDocument)
{
    struct Case {
        const char* name;
        const char* text;
        bool named;
        QString refusal;
    };
    // The second row breaks both rules, so it shows that the empty text is reported before the
    // missing path.
    const Case cases[] = {
        { "empty, named", "", true, compiler::kEmptyTextMessage },
        { "empty, nameless", "", false, compiler::kEmptyTextMessage },
        { "nameless", "/x\r\n/*", false, compiler::noPathMessage() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the messages of the previous row, so the count below belongs to this one.
        prompter.reset();
        host.doc.setText(QString::fromLatin1(c.text));
        host.fileName = c.named ? dir.file(QStringLiteral("s.txt")) : QString();
        // The run succeeds even when the command refuses; the refusal shows only in the message.
        ASSERT_TRUE(registry.run(QStringLiteral("mnuCompile")));
        const auto msgs = prompter.messages();
        ASSERT_EQ(msgs.size(), 1);
        EXPECT_EQ(msgs[0].prompt, c.refusal);
        EXPECT_EQ(msgs[0].title, QStringLiteral("eep!"));
        EXPECT_TRUE(written().isEmpty());
    }
}

// The two ticks reach the compiler each on its own; the output replaces an
// earlier one, and neither the document nor its file changes.
TEST_F(CompileCommandTest, WritesFromTheEditorWithTheTicksAndKeepsTheDocumentAsItIs)
{
    struct Case {
        bool notes;
        bool lineFeeds;
        QByteArray expected;
    };
    // The note line appears only with notes on, and line feeds add one CR LF after the closing
    // line. The joined command is the same in all four: the indent before 2} is dropped, giving /b
    // {2}.
    const Case cases[] = {
        { false, false, "/a {1}/b {2}\r\n\r\n" },
        { false, true, "/a {1}/b {2}\r\n\r\n\r\n" },
        { true, false, "/var {--NOTE--} {hi}\r\n/a {1}/b {2}\r\n\r\n" },
        { true, true, "/var {--NOTE--} {hi}\r\n/a {1}/b {2}\r\n\r\n\r\n" },
    };
    // The file's content differs from the editor's text, so the output tells which of the two was
    // compiled.
    const QString path = dir.write(QStringLiteral("fight.txt"), "on disk");
    const QString output = path + QStringLiteral(".zarne");
    const QString source = QStringLiteral("/~ hi\r\n/a {1}\r\n/b {\r\n    2}\r\n/*");
    // Earlier output stands in the way from the start, and each row then overwrites the one
    // before.
    dir.write(QStringLiteral("fight.txt.zarne"), "earlier output");
    host.fileName = path;
    host.doc.setText(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes);
        SCOPED_TRACE(c.lineFeeds);
        prompter.reset();
        host.addNotes = c.notes;
        host.lineFeeds = c.lineFeeds;
        ASSERT_TRUE(registry.run(QStringLiteral("mnuCompile")));
        EXPECT_EQ(TempDir::read(output), c.expected);
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("Compiled!"));
        EXPECT_EQ(prompter.messages()[0].prompt, compiler::compiledMessage(output));
    }
    EXPECT_EQ(TempDir::read(path), QByteArray("on disk"));
    EXPECT_EQ(host.doc.text(), source);
    EXPECT_EQ(written(), QStringList { QStringLiteral("fight.txt.zarne") }) << "no temporary file left";
}

TEST_F(CompileCommandTest, FailedWriteSaysSoAndKeepsTheEarlierOutput)
{
    const QString path = dir.file(QStringLiteral("fight.txt"));
    dir.write(QStringLiteral("fight.txt.zarne"), "earlier output\r\n");
    host.fileName = path;
    host.doc.setText(QStringLiteral("/x\r\n/*"));
    // The fault function holds this by reference, so it has to live until the last write of the
    // test.
    QStringList faulted;
    // The returned text makes the write fail and must turn up in the message. Recording the path
    // shows which file was attempted.
    filestore::setWriteFaultForTesting([&faulted](const QString& p) {
        faulted << p;
        return QStringLiteral("no space left on device");
    });
    mnuCompile_Click(host);
    EXPECT_EQ(faulted, QStringList { path + QStringLiteral(".zarne") }) << "one write, to the output";
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("eep!"));
    EXPECT_TRUE(prompter.messages()[0].prompt.contains(path + QStringLiteral(".zarne")));
    EXPECT_TRUE(prompter.messages()[0].prompt.contains(QStringLiteral("no space left on device")));
    // The earlier bytes must survive whole: a failed write may neither empty nor shorten the
    // existing output.
    EXPECT_EQ(TempDir::read(path + QStringLiteral(".zarne")), QByteArray("earlier output\r\n"));
    EXPECT_EQ(written(), QStringList { QStringLiteral("fight.txt.zarne") }) << "no temporary file left";
}

} // namespace
