/*
 * Runs the built zarn as a separate process against files, devices, pipes and full disks, and
 * checks what a user would see: the exit code, the error text and the bytes left on disk. The
 * input tests feed it things it has to refuse or decode, and the output tests check that a refused
 * or failed write leaves existing files as they were. Folder listings and file contents are
 * compared after the run, so a stray temporary file or a half-written output fails a test even
 * when the message is right. Exit code 2 stands for a refusal or failure throughout.
 */
#include "cli/scriptreader.h"
#include "compiler/compilejob.h"
#include "runzarn.h"
#include "support/sanitizers.h"
#include "support/smalldisk.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zarntest;

// GoogleTest finds this by argument-dependent lookup, so it has to stand outside the unnamed
// namespace, beside QString. With it a failed comparison shows readable text.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Serves as both user and group id in the full-disk test, where root's rights would let the tool
// create files in any folder.
constexpr uid_t kNobody = 65534;

QString fixture(const QString& name)
{
    return testData(QStringLiteral("cli/fixtures/") + name);
}

QByteArray fixtureBytes(const QString& name)
{
    return TempDir::read(fixture(name));
}

// System calls and raw arguments take bytes, so a path passes through Qt's own file name encoding
// first.
QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString text(const QByteArray& utf8)
{
    return QString::fromUtf8(utf8);
}

// Hidden and System entries are included so that dot files and special files such as a fifo show
// up. The entries come sorted by name, which the comparisons with a written-out list rely on.
QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// A file of `size` bytes that takes no disk: a hole all through.
QString sparseFile(const TempDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.file(name);
    QFile f(path);
    // Growing the file with resize writes no data, so a file of a gibibyte costs neither time nor
    // space. A failure returns an empty path, which callers assert against.
    if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
        return {};
    return path;
}

TEST(ZarnInput, RefusesWhatCannotBeReadWhole)
{
    TempDir dir;
    const QString clean = dir.write(QStringLiteral("clean.txt"), fixtureBytes(QStringLiteral("clean.txt")));
    const QString fifo = dir.file(QStringLiteral("fifo"));
    // Nothing ever writes to this fifo, so a plain blocking open for reading would hang; the tool
    // has to look at the file type before that.
    ASSERT_EQ(::mkfifo(native(fifo).constData(), 0600), 0);
    // One byte over the limit: 1 << 30 is exactly 1 GiB.
    const QString huge = sparseFile(dir, QStringLiteral("huge.txt"), (qint64(1) << 30) + 1);
    ASSERT_FALSE(huge.isEmpty());
    // Taken before the runs, so that each refusal can be shown to leave neither an output nor a
    // temporary file behind.
    const QStringList before = filesIn(dir.path());
    const struct {
        const char* name;
        QStringList args;
        QString message;
    } cases[] = {
        { "device", { "compile", "/dev/zero" }, "zarn: /dev/zero: not a regular file\n" },
        { "device as settings", { "compile", clean, "--settings", "/dev/zero" },
            "zarn: /dev/zero: not a regular file\n" },
        { "device as colour settings", { "colorize", clean, "--settings", "/dev/zero" },
            "zarn: /dev/zero: not a regular file\n" },
        { "fifo", { "check-bracers", fifo }, "zarn: " + fifo + ": not a regular file\n" },
        { "over the limit", { "compile", huge }, "zarn: " + huge + ": larger than 1 GiB\n" },
        { "colorize over the limit", { "colorize", huge, "--rtf" },
            "zarn: " + huge + ": larger than 1 GiB\n" },
        { "folder", { "check-bracers", dir.path() }, "zarn: " + dir.path() + ": is a directory\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ZarnRun run = runZarn(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(text(run.err), c.message);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(filesIn(dir.path()), before);
    }
}

TEST(ZarnInput, EndlessStandardInputIsCutAtTheLimit)
{
    RawSetup setup;
    // This stream has no end and no size to ask for beforehand, so the limit has to be applied
    // while reading.
    setup.stdinFile = QStringLiteral("/dev/zero");
    const ZarnRun run = runZarnRaw({ "check-bracers", "-" }, setup);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(text(run.err), "zarn: <stdin>: larger than 1 GiB\n");
    EXPECT_TRUE(run.out.isEmpty());
}

TEST(ZarnInput, RunningOutOfMemoryIsReported)
{
    // Shadow memory reserves a large range of addresses, which does not go together with a ceiling
    // on the address space.
    if (zarntest::kShadowMemory)
        GTEST_SKIP() << zarntest::kNoAddressLimit;
    TempDir dir;
    // 900 MiB is under the 1 GiB limit, so the size check lets the file through, but it cannot fit
    // in the 400 MiB of address space set below. The failure is then one of memory and not of
    // size.
    const QString big = sparseFile(dir, QStringLiteral("big.txt"), qint64(900) << 20);
    ASSERT_FALSE(big.isEmpty());
    RawSetup setup;
    setup.addressSpace = quint64(400) << 20;
    for (const char* command : { "compile", "colorize", "check-bracers" }) {
        SCOPED_TRACE(command);
        const ZarnRun run = runZarnRaw({ command, native(big) }, setup);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(text(run.err), "zarn: " + big + ": not enough memory\n");
    }
}

TEST(ZarnInput, FileNamesThatAreNotUtf8)
{
    TempDir dir;
    const QByteArray folder = native(dir.path());
    // A lone 0xE9 byte is "é" in Latin-1 but is not valid UTF-8. The three bytes in the next name
    // are U+FFFD, the replacement character that a decoder puts in its place and that the message
    // shows.
    const QByteArray badName = folder + "/caf\xe9.txt";
    const QByteArray shown = folder + "/caf\xef\xbf\xbd.txt";
    // The file is created with raw bytes because a QString could not carry this name unchanged.
    const int fd = ::open(badName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray script = fixtureBytes(QStringLiteral("bracers.txt"));
    ASSERT_EQ(::write(fd, script.constData(), size_t(script.size())), script.size());
    ::close(fd);
    const QString clean = dir.write(QStringLiteral("clean.txt"), fixtureBytes(QStringLiteral("clean.txt")));
    const QByteArray badOut = folder + "/out\xff.zarne";
    const struct {
        const char* name;
        QList<QByteArray> args;
    } cases[] = {
        { "script", { "compile", badName } },
        { "output", { "compile", native(clean), "-o", badOut } },
        { "settings", { "colorize", native(clean), "--settings", badName } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ZarnRun run = runZarnRaw(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(": file name is not valid UTF-8\n")) << run.err.constData();
        // A name that was decoded with a replacement character and then looked up would be
        // reported as missing, which would hide the real reason.
        EXPECT_FALSE(run.err.contains("not found"));
    }
    // Output goes to the input name plus ".zarne", so a tool that went on with the replacement
    // name would leave this file. The next check looks for the bad output name by its raw bytes.
    EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(shown) + ".zarne"));
    EXPECT_EQ(::access((badOut).constData(), F_OK), -1);

    // The other files are still done.
    const ZarnRun both = runZarnRaw({ "check-bracers", badName, native(clean) });
    // One bad file name decides the exit code even though the second file was checked and reported
    // on.
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_EQ(both.err, "zarn: " + shown + ": file name is not valid UTF-8\n");
    EXPECT_TRUE(both.out.contains("4 Curly Bracers checked"));
}

QByteArray encoded(const QString& s, QStringConverter::Encoding encoding)
{
    // The byte order mark at the start is what tells the reader which encoding and byte order the
    // file has.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder(s);
}

TEST(ZarnInput, Utf16And32FilesReadInTheirEncoding)
{
    // Lines are added to the fixture so that there is more to compare than its own text, including
    // a line break between bracers and ordinary lines.
    const QByteArray utf8 = fixtureBytes(QStringLiteral("unicode-lf.txt")) + "/echo {line two}\n/*\nstray\n";
    const QString script = QString::fromUtf8(utf8);
    TempDir dir;
    const QString reference = dir.write(QStringLiteral("reference.txt"), utf8);
    const ZarnRun referenceRun = runZarn({ "compile", reference });
    ASSERT_EQ(referenceRun.exitCode, 0);
    const QByteArray expected = TempDir::read(reference + ".zarne");
    // Standard input is a second way in, with no file name to go by; the UTF-8 result is what each
    // encoding has to reproduce.
    const ZarnRun expectedBracers = runZarn({ "check-bracers", "-" }, utf8);
    const struct {
        const char* name;
        QStringConverter::Encoding encoding;
    } cases[] = {
        { "utf-16 le", QStringConverter::Utf16LE },
        { "utf-16 be", QStringConverter::Utf16BE },
        { "utf-32 le", QStringConverter::Utf32LE },
        { "utf-32 be", QStringConverter::Utf32BE },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.write(QString::fromLatin1(c.name) + ".txt", encoded(script, c.encoding));
        const ZarnRun run = runZarn({ "compile", file });
        EXPECT_EQ(run.exitCode, 0);
        // Messages name the file they are about, so the reference path is swapped for this case's
        // path before comparing.
        EXPECT_EQ(text(run.err), text(referenceRun.err).replace(reference, file));
        EXPECT_EQ(TempDir::read(file + ".zarne"), expected);
        EXPECT_EQ(runZarn({ "check-bracers", "-" }, TempDir::read(file)).out, expectedBracers.out);
    }
}

TEST(ZarnInput, RichTextWithBinaryPastTheEndIsRefused)
{
    TempDir dir;
    // In RTF, \bin is followed by a count of raw bytes to skip. The first count is larger than the
    // rest of this short file; the second also exceeds 32 bits, so a count kept in a narrow
    // integer would come out wrong.
    const struct {
        const char* name;
        QByteArray rtf;
    } cases[] = {
        { "past the end", "{\\rtf1 a\\bin999 /echo {hidden}}" },
        { "past 1 GiB", "{\\rtf1 a\\bin99999999999999 /echo {hidden}}" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.write(QStringLiteral("s.rtf"), c.rtf);
        for (const char* command : { "compile", "colorize", "check-bracers" }) {
            const ZarnRun run = runZarn({ command, file });
            EXPECT_EQ(run.exitCode, 2) << command;
            EXPECT_EQ(text(run.err), "zarn: " + file + ": binary data runs past the end of the file\n");
            EXPECT_TRUE(run.out.isEmpty());
        }
        // Checked after all three commands, so the refused compile is known to have left no
        // output.
        EXPECT_FALSE(QFileInfo::exists(file + ".zarne"));
    }
}

TEST(ZarnOutput, RefusesToReplaceAnInput)
{
    TempDir dir;
    const QByteArray script = fixtureBytes(QStringLiteral("clean.txt"));
    const QByteArray ini = fixtureBytes(QStringLiteral("scheme.ini"));
    const QString a = dir.write(QStringLiteral("a.txt"), script);
    const QString settings = dir.write(QStringLiteral("scheme.ini"), ini);
    const QString link = dir.file(QStringLiteral("link.txt"));
    const QString hard = dir.file(QStringLiteral("hard.txt"));
    // The symbolic link resolves to a.txt, while the hard link is a second name for the same file
    // with no path leading back. Comparing names or resolved paths would miss the hard link; only
    // the identity of the file shows it.
    ASSERT_TRUE(QFile::link(a, link));
    ASSERT_EQ(::link(native(a).constData(), native(hard).constData()), 0);
    const QString sameInput = QStringLiteral(": output would replace the input file\n");
    const QString sameSettings = QStringLiteral(": output would replace the settings file\n");
    const struct {
        const char* name;
        QStringList args;
        QString message;
    } cases[] = {
        { "compile onto itself", { "compile", a, "-o", a }, "zarn: " + a + sameInput },
        { "through a link", { "compile", a, "-o", link }, "zarn: " + link + sameInput },
        { "from a link", { "compile", link, "-o", a }, "zarn: " + a + sameInput },
        { "hard link", { "compile", a, "-o", hard }, "zarn: " + hard + sameInput },
        { "relative name", { "compile", "a.txt", "-o", "./a.txt" }, "zarn: ./a.txt" + sameInput },
        { "colorize onto itself", { "colorize", a, "-o", a, "--rtf" }, "zarn: " + a + sameInput },
        { "compile onto the settings", { "compile", a, "--settings", settings, "-o", settings },
            "zarn: " + settings + sameSettings },
        { "colorize onto the settings", { "colorize", a, "--settings", settings, "-o", settings },
            "zarn: " + settings + sameSettings },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The working folder is the temporary one so that "a.txt" and "./a.txt" both resolve to
        // the script.
        const ZarnRun run = runZarn(c.args, {}, dir.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(text(run.err), c.message);
        EXPECT_EQ(TempDir::read(a), script);
        EXPECT_EQ(TempDir::read(settings), ini);
    }

    RawSetup fromStdin;
    // Here the input has no name at all, only an open descriptor, so the clash with the output can
    // be seen only by comparing the files themselves.
    fromStdin.stdinFile = a;
    const ZarnRun run = runZarnRaw({ "compile", "-", "-o", native(a) }, fromStdin);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(text(run.err), "zarn: " + a + sameInput);
    EXPECT_EQ(TempDir::read(a), script);
    // The four entries are a.txt, scheme.ini and the two links; a fifth would be a leftover
    // temporary file.
    EXPECT_EQ(filesIn(dir.path()).size(), 4);
}

// One FILE's output may be another FILE: every output is checked against
// every input before the first is written, so none is replaced unread.
TEST(ZarnOutput, ManyFilesRefuseAnOutputThatIsAnotherInput)
{
    const QByteArray script = fixtureBytes(QStringLiteral("clean.txt"));
    // Differs from the script, so a rewritten a.txt.zarne would be noticed.
    const QByteArray older = "/echo {compiled earlier}\r\n\r\n";
    const struct {
        const char* name;
        QStringList args;
        QString message;
    } cases[] = {
        { "a.txt then its output", { "compile", "a.txt", "a.txt.zarne" },
            "zarn: a.txt.zarne: output of a.txt would replace this input file; nothing was written\n" },
        { "its output first", { "compile", "b.txt", "a.txt.zarne", "a.txt" },
            "zarn: a.txt.zarne: output of a.txt would replace this input file; nothing was written\n" },
        { "by another name", { "compile", "./a.txt", "sub/../a.txt.zarne" },
            "zarn: ./a.txt.zarne: output of ./a.txt would replace this input file; nothing was written\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so files written by one cannot affect the listing of the
        // next.
        TempDir dir;
        // The folder has to exist for "sub/../a.txt.zarne" to resolve; that spelling differs from
        // "./a.txt.zarne" but names the same file.
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        dir.write(QStringLiteral("a.txt"), script);
        dir.write(QStringLiteral("b.txt"), script);
        const QString compiled = dir.write(QStringLiteral("a.txt.zarne"), older);
        const ZarnRun run = runZarn(c.args, {}, dir.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(text(run.err), c.message);
        EXPECT_EQ(TempDir::read(compiled), older);
        // In the second case b.txt comes first and its own output clashes with nothing, yet no
        // b.txt.zarne may appear: the whole run is refused before any writing.
        EXPECT_EQ(filesIn(dir.path()), (QStringList { "a.txt", "a.txt.zarne", "b.txt", "sub" }));
    }
}

// A device or a pipe takes the output as it comes; no temporary file is
// renamed over it.
TEST(ZarnOutput, DevicesAndPipesTakeTheOutputDirectly)
{
    TempDir dir;
    const QString script = dir.write(QStringLiteral("s.txt"), fixtureBytes(QStringLiteral("clean.txt")));
    // Output through "-" is the reference for the run that names /dev/stdout as if it were a file.
    const ZarnRun expected = runZarn({ "compile", script, "-o", "-" });
    ASSERT_EQ(expected.exitCode, 0);
    ASSERT_FALSE(expected.out.isEmpty());
    const QList<QStringList> toNull = {
        { "compile", script, "-o", "/dev/null" },
        { "colorize", script, "-o", "/dev/null" },
        { "colorize", script, "--rtf", "-o", "/dev/null" },
    };
    for (const QStringList& args : toNull) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const ZarnRun run = runZarn(args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(text(run.err), QString());
    }
    // The captured standard output is a pipe.
    const ZarnRun piped = runZarn({ "compile", script, "-o", "/dev/stdout" });
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(text(piped.err), QString());
    EXPECT_EQ(piped.out, expected.out);
    // Neither an output nor a temporary file was made beside the script.
    EXPECT_EQ(filesIn(dir.path()), QStringList { "s.txt" });
}

TEST(ZarnOutput, FailedWriteToStandardOutputIsAnError)
{
    const QByteArray clean = native(fixture(QStringLiteral("clean.txt")));
    const QByteArray bracers = native(fixture(QStringLiteral("bracers.txt")));
    const QList<QByteArray> cases[] = {
        { "check-bracers", clean },
        { "check-bracers", bracers, clean },
        { "compile", clean, "-o", "-" },
        { "colorize", clean },
        { "colorize", clean, "--rtf" },
        { "--help" },
        { "compile", "--help" },
        { "--version" },
    };
    RawSetup full;
    // Every write to /dev/full fails with "no space left". Short outputs such as the version text
    // may sit in a buffer until the end, so the final flush has to be checked as well.
    full.stdoutFile = QStringLiteral("/dev/full");
    for (const QList<QByteArray>& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ZarnRun run = runZarnRaw(args, full);
        EXPECT_EQ(run.exitCode, 2);
        // Only the end of the error text is compared, since a command may have reported other
        // things before the write failed.
        EXPECT_TRUE(run.err.endsWith("zarn: -: cannot write to standard output\n")) << run.err.constData();
    }
}

// Saved by a user who may change the file but not its root-owned folder, on
// a full disk: the tool writes in place, and must put the old bytes back.
TEST(ZarnOutput, FullDiskInAFolderThatTakesNoNewFileKeepsTheOldFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    TempDir dir;
    // The tool runs as another user below, who needs to be able to enter this folder and read the
    // script in it.
    ASSERT_EQ(::chmod(native(dir.path()).constData(), 0755), 0);
    // The mounted folder belongs to root and others may not write to it, so the tool cannot put a
    // temporary file beside the output.
    SmallDisk disk(dir.file(QStringLiteral("small")), "mode=0755");
    if (!disk.ok())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // 34 bytes repeated 400 times make 13,600, against 11 bytes of old content. A short output
    // might fit in the space the old file already takes up and never meet the full disk.
    const QString script = dir.write(
        QStringLiteral("s.txt"), QByteArray("/echo {a line of the script}\r\n/*\r\n").repeated(400));
    const QString out = dir.write(QStringLiteral("small/out"), "old content");
    // Owning the file lets the user overwrite it although the folder is closed to new files; this
    // is what leads the tool to write in place.
    ASSERT_EQ(::chown(native(out).constData(), kNobody, kNobody), 0);
    // Has to come after the old output is written, which itself needs space.
    disk.fill();
    RawSetup asNobody;
    asNobody.uid = kNobody;
    asNobody.gid = kNobody;
    const QList<QByteArray> cases[] = {
        { "compile", native(script), "-o", native(out) },
        { "colorize", native(script), "-o", native(out) },
        { "colorize", native(script), "--rtf", "-o", native(out) },
    };
    for (const QList<QByteArray>& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ZarnRun run = runZarnRaw(args, asNobody);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(text(run.err), "zarn: " + out + ": no space left on device\n");
        // All three commands share this output, so each also starts from what the one before it
        // put back.
        EXPECT_EQ(TempDir::read(out), "old content");
        EXPECT_EQ(filesIn(dir.file(QStringLiteral("small"))), (QStringList { "filler", "out" }));
    }
}

} // namespace
