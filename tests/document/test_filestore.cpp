/*
 * Tests the filestore functions on real files in temporary folders: reading, saving, comparing
 * paths and checking names. A typical test writes an old file, saves over it, and then checks the
 * content, the error text and the folder listing, where a forgotten temporary would show. Saves go
 * one of two ways, through a new file beside the old one or, where the folder takes no new file,
 * in place, and several tests run both by making the folder immutable. Failures are forced by
 * fault hooks, resource limits or a small full disk. Tests that need rights or limits the machine
 * does not give skip themselves.
 */
#include "document/filestore.h"
#include "support/sanitizers.h"
#include "support/smalldisk.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zarn;
using zarntest::SmallDisk;
using zarntest::TempDir;

namespace {

// Hidden names are listed because a leftover temporary may start with a dot, and system entries
// because Qt counts dangling links among them. Sorting by name lets the tests compare whole lists.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// The system calls need the name as bytes in the file system's encoding. The result is a
// temporary, so a constData() taken from it in a call is valid until that call's statement ends.
QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file type. If
// stat() fails the result is 0, as the struct starts zeroed.
mode_t modeOf(const QString& path)
{
    struct stat st { };
    ::stat(native(path).constData(), &st);
    return st.st_mode & 07777;
}

// Sets or clears the immutable flag; false where the machine does not allow it.
bool setImmutable(const QString& path, bool on)
{
    // O_NONBLOCK keeps the open from waiting if the path is a FIFO. An empty path fails here,
    // which makes a guard on an empty path do nothing.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    // The flags are read first and written back with one bit changed, so that the other flags of
    // the file survive. If the read fails, nothing is written.
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// Holds the immutable flag on a path for the length of a scope. It has to be declared after the
// TempDir it guards, so that it is destroyed first: entries of a folder that is still immutable
// cannot be removed.
class ImmutableGuard {
public:
    explicit ImmutableGuard(QString path)
        : m_path(std::move(path))
        , m_ok(setImmutable(m_path, true))
    {
    }
    ~ImmutableGuard()
    {
        // Clears the flag only if this guard set it, so a failed or empty guard leaves the path
        // alone.
        if (m_ok)
            setImmutable(m_path, false);
    }
    bool ok() const { return m_ok; }

private:
    // Must stay before m_ok: members are initialised in this order, and m_ok is set by a call that
    // reads m_path.
    QString m_path;
    bool m_ok;
};

// Gives each test its own empty folder, since the framework builds a new fixture object per test.
class FileStore : public ::testing::Test {
protected:
    // The hook is not part of the fixture, so it would outlive the test, and a lambda that
    // captured local variables by reference would then point at dead ones.
    void TearDown() override { filestore::setWriteFaultForTesting({}); }

    // A failed read is reported without stopping the test and gives whatever is in the bytes, so
    // the comparison at the call usually fails as well.
    QByteArray read(const QString& path)
    {
        QByteArray bytes;
        QString error;
        EXPECT_TRUE(filestore::readFile(path, &bytes, &error)) << error.toStdString();
        return bytes;
    }

    TempDir dir;
};

TEST_F(FileStore, WritesAndReadsBack)
{
    // The last case gives a length of 11 because the literal contains a NUL, at which a
    // construction without a length would stop.
    const struct {
        const char* name;
        QByteArray old; // empty: no file before
        QByteArray data;
    } cases[] = {
        { "new file", {}, "hello\r\n" },
        { "longer file replaced by a shorter one", QByteArray(5000, 'x'), "short" },
        { "empty content", "old", {} },
        { "bytes kept as they are", "old", QByteArray("a\0b\r\nc\rd\n\xFF", 11) },
    };
    for (const auto& c : cases) {
        // A folder for each case, so that the listing at the end can be compared with exactly one
        // name.
        TempDir d;
        // With no old content, d.file() gives the path without creating a file, so the save has to
        // create it.
        const QString path = c.old.isEmpty() ? d.file("doc.txt") : d.write("doc.txt", c.old);
        QString error;
        ASSERT_TRUE(filestore::writeFileAtomically(path, c.data, &error))
            << c.name << ": " << error.toStdString();
        EXPECT_EQ(read(path), c.data) << c.name;
        EXPECT_EQ(entries(d.path()), QStringList { "doc.txt" }) << c.name;
    }
}

TEST_F(FileStore, ReadFailuresSayWhy)
{
    QDir(dir.path()).mkdir("folder");
    const QString fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(native(fifo).constData(), 0600), 0);
    const QString huge = dir.write("huge.txt", {});
    // One byte over 1 GiB. Truncating upwards leaves a hole, so the file has the size without the
    // data being written.
    ASSERT_EQ(::truncate(native(huge).constData(), (off_t(1) << 30) + 1), 0);
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        { dir.file("missing.txt"), "not found" },
        { dir.file("folder"), "is a directory" },
        { dir.file("no/such/folder.txt"), "not found" },
        { "/dev/zero", "not a regular file" },
        { fifo, "not a regular file" }, // and the read does not wait for a writer
        { huge, "larger than 1 GiB" },
    };
    for (const auto& c : cases) {
        // The buffer starts with content to show that a failed read leaves the caller's bytes as
        // they were.
        QByteArray bytes = "untouched";
        QString error;
        EXPECT_FALSE(filestore::readFile(c.path, &bytes, &error)) << c.path.toStdString();
        EXPECT_EQ(error, QString::fromLatin1(c.reason)) << c.path.toStdString();
        EXPECT_EQ(bytes, "untouched");
    }
}

TEST_F(FileStore, ReadsFilesWhoseSizeIsNotTheirLength)
{
    // Files under /proc say they are empty.
    const QByteArray status = read("/proc/self/status");
    EXPECT_TRUE(status.startsWith("Name:")) << status.left(40).constData();
    // A file that is really empty reports size 0 just as /proc files do. Both must succeed, so the
    // size alone cannot decide when the reading is over.
    EXPECT_EQ(read(dir.write("empty.txt", {})), QByteArray());
}

TEST_F(FileStore, ReadsAStreamToItsEnd)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const QByteArray data = QByteArray("stream\r\n").repeated(1000);
    // The 8000 bytes are written before anything reads, so they have to fit in the pipe's buffer
    // or this call would block. Closing the write end afterwards is what lets the reader see the
    // end.
    ASSERT_EQ(::write(fds[1], data.constData(), size_t(data.size())), data.size());
    ::close(fds[1]);
    QByteArray bytes;
    QString error;
    EXPECT_TRUE(filestore::readDescriptor(fds[0], &bytes, &error)) << error.toStdString();
    EXPECT_EQ(bytes, data);
    ::close(fds[0]);
}

TEST_F(FileStore, RunningOutOfMemoryIsAReason)
{
    // Sanitizers with shadow memory reserve far more address space than the limit set below, so
    // the limit cannot be used with them.
    if (zarntest::kShadowMemory)
        GTEST_SKIP() << zarntest::kNoAddressLimit;
    const QString big = dir.write("big.txt", {});
    // 900 MiB is under the 1 GiB that readFile() refuses by size, yet over the 700 MiB of address
    // space allowed below, so the read gets as far as needing the memory.
    ASSERT_EQ(::truncate(native(big).constData(), off_t(900) << 20), 0);
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &old), 0);
    // Starts from the old limits and lowers just the soft one. Lowering the hard limit would keep
    // an ordinary user from putting it back.
    rlimit tight = old;
    tight.rlim_cur = rlim_t(700) << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    QByteArray bytes = "untouched";
    QString error;
    // The result is kept and the limit restored before the checks, because reporting a failure
    // needs memory too.
    const bool ok = filestore::readFile(big, &bytes, &error);
    ::setrlimit(RLIMIT_AS, &old);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "not enough memory");
    EXPECT_EQ(bytes, "untouched");
}

TEST_F(FileStore, TellsFileNamesThatAreNotUtf8)
{
    // The second name has characters of two, three and four bytes. Of the refused ones, c0 af
    // would decode to 2f, a slash, in two bytes, ed a0 80 to the surrogate D800, and f4 90 80 80
    // to 110000, one past the last code point.
    const struct {
        QByteArray name;
        bool valid;
    } cases[] = {
        { "plain.txt", true },
        { "caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80.txt", true },
        { "", true },
        { "caf\xe9.txt", false }, // Windows-1252
        { "\xc3", false }, // cut short
        { "\xc0\xaf", false }, // overlong
        { "\xed\xa0\x80", false }, // a surrogate
        { "\xf4\x90\x80\x80", false }, // past U+10FFFF
        { "\xff", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(filestore::isUtf8Name(c.name), c.valid) << c.name.toHex().constData();
}

TEST_F(FileStore, TellsTheSameFileUnderAnotherName)
{
    const QString a = dir.write("a.txt", "a");
    // The same content as a.txt, so that a comparison of contents instead of file identity would
    // give a wrong answer.
    const QString b = dir.write("b.txt", "a");
    QFile::link(a, dir.file("link.txt"));
    ASSERT_EQ(::link(native(a).constData(), native(dir.file("hard.txt")).constData()), 0);
    const struct {
        QString other;
        bool same;
    } cases[] = {
        { a, true },
        { dir.path() + "/./a.txt", true },
        { dir.file("link.txt"), true },
        { dir.file("hard.txt"), true },
        { b, false },
        { dir.file("missing.txt"), false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filestore::isSameFile(a, c.other), c.same) << c.other.toStdString();
        // Asked in both directions, so that a link or a missing file is tried as the first
        // argument too.
        EXPECT_EQ(filestore::isSameFile(c.other, a), c.same) << c.other.toStdString();
    }
    // A missing file has no identity to compare, so it is not the same even as itself.
    EXPECT_FALSE(filestore::isSameFile(dir.file("missing.txt"), dir.file("missing.txt")));
}

TEST_F(FileStore, FailedSaveLeavesOldFileAndNoTemporary)
{
    const QString existing = dir.write("doc.txt", "old content");
    const QString fresh = dir.file("new.txt");
    QStringList seen;
    // A text returned from the hook makes the save fail with that text as its error. The hook also
    // notes the paths it is given.
    filestore::setWriteFaultForTesting([&](const QString& p) {
        seen << p;
        return QStringLiteral("disk on fire");
    });
    for (const QString& path : { existing, fresh }) {
        QString error;
        EXPECT_FALSE(filestore::writeFileAtomically(path, "new content", &error));
        EXPECT_EQ(error, "disk on fire");
    }
    // One call per save, with the path the caller asked for and not the name of a temporary.
    EXPECT_EQ(seen, (QStringList { existing, fresh }));
    EXPECT_EQ(read(existing), "old content");
    EXPECT_EQ(entries(dir.path()), QStringList { "doc.txt" });

    filestore::setWriteFaultForTesting({});
    QString error;
    // The same save goes through once the hook is gone, so the failures above came from the hook.
    EXPECT_TRUE(filestore::writeFileAtomically(existing, "new content", &error)) << error.toStdString();
    EXPECT_EQ(read(existing), "new content");
}

// Every point where a save can fail, beside the file and in place: the old
// file stays whole, with its mode, and nothing is left beside it.
TEST_F(FileStore, FailureAtAnyStageLeavesTheOldFile)
{
    using filestore::WriteStage;
    // The old file has 3600 bytes, the new data 3 or 10,800. Written in place, the short data
    // would leave an old tail if the length were not handled, and the long data would leave the
    // file too big after a failure.
    const QByteArray old = QByteArray("old content\n").repeated(300);
    const QByteArray shorter = "new";
    const QByteArray longer = QByteArray("new content\n").repeated(900);
    for (const bool inPlace : { false, true }) {
        for (const WriteStage stage : { WriteStage::Start, WriteStage::PartWritten, WriteStage::Sync }) {
            for (const QByteArray& data : { shorter, longer }) {
                SCOPED_TRACE(testing::Message() << (inPlace ? "in place" : "beside") << ", stage "
                                                << int(stage) << ", " << data.size() << " bytes");
                TempDir d;
                const QString path = d.write("doc.txt", old);
                ::chmod(native(path).constData(), 0640);
                // An empty path makes the guard do nothing, so the save goes beside the file. That
                // half comes first in the loop and has run before a skip can end the test.
                ImmutableGuard guard(inPlace ? d.path() : QString());
                if (inPlace && !guard.ok())
                    GTEST_SKIP()
                        << "cannot set the immutable flag here (needs root on a file system that has it)";
                std::vector<WriteStage> seen;
                // An empty answer lets the save go on, so it passes the earlier stages for real
                // and fails at the chosen one.
                filestore::setWriteStageFaultForTesting([&](const QString& p, WriteStage s) {
                    EXPECT_EQ(p, path);
                    seen.push_back(s);
                    return s == stage ? QStringLiteral("disk on fire") : QString();
                });
                QString error;
                EXPECT_FALSE(filestore::writeFileAtomically(path, data, &error));
                EXPECT_EQ(error, "disk on fire");
                // The failing stage is the last one reported: the save must not go on to later
                // stages after a fault.
                EXPECT_EQ(seen.back(), stage);
                EXPECT_EQ(read(path), old);
                EXPECT_EQ(modeOf(path), mode_t(0640));
                EXPECT_EQ(entries(d.path()), QStringList { "doc.txt" });

                // The hook refers to variables of this loop body, so it is removed before they go
                // away. The guard is still in force, so the save that follows takes the same way
                // as the failed one.
                filestore::setWriteStageFaultForTesting({});
                EXPECT_TRUE(filestore::writeFileAtomically(path, data, &error)) << error.toStdString();
                EXPECT_EQ(read(path), data);
            }
        }
    }
}

// Written piece by piece, nothing shows until the commit; dropped uncommitted,
// the old file is as it was.
TEST_F(FileStore, PiecewiseWriterCommitsOrLeavesTheOldFile)
{
    for (const bool inPlace : { false, true }) {
        SCOPED_TRACE(inPlace ? "in place" : "beside");
        TempDir d;
        const QString path = d.write("doc.txt", "old content");
        ImmutableGuard guard(inPlace ? d.path() : QString());
        if (inPlace && !guard.ok())
            GTEST_SKIP() << "cannot set the immutable flag here (needs root on a file system that has it)";
        QString error;
        {
            // The inner block ends without a commit, so the destructor is what has to give up the
            // written bytes, before the next writer opens the same path.
            filestore::AtomicWriter w(path);
            ASSERT_TRUE(w.open(&error)) << error.toStdString();
            ASSERT_TRUE(w.write("abandoned and much longer than before", &error));
        }
        EXPECT_EQ(read(path), "old content");
        filestore::AtomicWriter w(path);
        ASSERT_TRUE(w.open(&error)) << error.toStdString();
        for (const char* piece : { "one ", "two ", "three" })
            ASSERT_TRUE(w.write(piece, &error)) << error.toStdString();
        ASSERT_TRUE(w.commit(&error)) << error.toStdString();
        // 13 bytes over an old 11, put together from three writes without anything between them.
        EXPECT_EQ(read(path), "one two three");
        EXPECT_EQ(entries(d.path()), QStringList { "doc.txt" });
    }
}

// A header written last goes over its place; the bytes after it stay, later
// writes go on at the end, and nothing past what was written is taken.
TEST_F(FileStore, PiecewiseWriterRewritesWhatItWrote)
{
    for (const bool inPlace : { false, true }) {
        SCOPED_TRACE(inPlace ? "in place" : "beside");
        TempDir d;
        const QString path = d.write("doc.txt", "old content, longer than the new");
        ImmutableGuard guard(inPlace ? d.path() : QString());
        if (inPlace && !guard.ok())
            GTEST_SKIP() << "cannot set the immutable flag here (needs root on a file system that has it)";
        QString error;
        {
            filestore::AtomicWriter w(path);
            ASSERT_TRUE(w.open(&error)) << error.toStdString();
            // The four dots hold the place of the header that the rewrite fills.
            ASSERT_TRUE(w.write("....abandoned", &error));
            ASSERT_TRUE(w.rewrite(0, "head", &error));
        }
        EXPECT_EQ(read(path), "old content, longer than the new");
        filestore::AtomicWriter w(path);
        ASSERT_TRUE(w.open(&error)) << error.toStdString();
        ASSERT_TRUE(w.write("....body", &error)) << error.toStdString();
        // Eight bytes are written so far, and four bytes from 6 would reach 10, so the call is
        // refused, as is a negative offset. Neither refusal spoils the writer: the same object
        // goes on and commits.
        EXPECT_FALSE(w.rewrite(6, "past", &error));
        EXPECT_FALSE(w.rewrite(-1, "x", &error));
        ASSERT_TRUE(w.rewrite(0, "head", &error)) << error.toStdString();
        // Goes after the eight bytes written and not after the rewritten header. The result has 13
        // bytes and the old file 32, so in place the rest has to be cut off.
        ASSERT_TRUE(w.write(" tail", &error)) << error.toStdString();
        ASSERT_TRUE(w.commit(&error)) << error.toStdString();
        EXPECT_EQ(read(path), "headbody tail");
        EXPECT_EQ(entries(d.path()), QStringList { "doc.txt" });
    }
}

TEST_F(FileStore, DirectoryAsTargetFails)
{
    // The target is a folder with something in it, and "inner" shows afterwards that it was not
    // replaced or emptied.
    QDir(dir.path()).mkpath("doc.txt/inner");
    QString error;
    EXPECT_FALSE(filestore::writeFileAtomically(dir.file("doc.txt"), "data", &error));
    EXPECT_EQ(error, "is a directory");
    EXPECT_TRUE(QFileInfo(dir.file("doc.txt")).isDir());
    EXPECT_EQ(entries(dir.path()), QStringList { "doc.txt" });
    EXPECT_EQ(entries(dir.file("doc.txt")), QStringList { "inner" });
}

TEST_F(FileStore, SavingThroughALinkReplacesItsTarget)
{
    const struct {
        const char* name;
        const char* linkTo; // as stored in the link
        const char* target; // the file that must receive the data, relative to the folder
        bool targetExists;
    } cases[] = {
        { "relative link", "real.txt", "real.txt", true },
        { "link into another folder", "other/real.txt", "other/real.txt", true },
        { "link to a link", "hop.lnk", "real.txt", true },
        { "dangling link creates its target", "later.txt", "later.txt", false },
    };
    for (const auto& c : cases) {
        TempDir d;
        QDir(d.path()).mkdir("other");
        if (c.targetExists)
            d.write(c.target, "old");
        // Made for all four cases, so in the dangling case this link points nowhere as well and
        // has to stay in the listing.
        QFile::link("real.txt", d.file("hop.lnk"));
        const QString link = d.file("doc.lnk");
        // symlink() stores the text as given, so the links are relative and must be resolved from
        // the folder they lie in.
        ASSERT_EQ(::symlink(c.linkTo, native(link).constData()), 0) << c.name;
        const QStringList before = entries(d.path());
        QString error;
        ASSERT_TRUE(filestore::writeFileAtomically(link, "new", &error))
            << c.name << ": " << error.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << c.name;
        // Compares with the first hop: for the link to a link that is hop.lnk and not real.txt, so
        // neither link may have been replaced or redirected.
        EXPECT_EQ(QFile::symLinkTarget(link), QFileInfo(d.file(c.linkTo)).absoluteFilePath()) << c.name;
        EXPECT_EQ(read(d.file(c.target)), "new") << c.name;
        QStringList after = before;
        // The new target is the one entry a save may add. The list is sorted again because
        // entries() sorts by name.
        if (!c.targetExists)
            after = (after << c.target), after.sort();
        EXPECT_EQ(entries(d.path()), after) << c.name;
        // Looks for a leftover in the folder of the target too, since a temporary may be made
        // there instead of beside the link.
        EXPECT_EQ(entries(d.file("other")).size(), c.target == QStringLiteral("other/real.txt") ? 1 : 0)
            << c.name;
    }
}

TEST_F(FileStore, KeepsModeAndOwner)
{
    const bool root = ::geteuid() == 0;
    for (const mode_t mode : { 0600, 0640, 0755, 0444, 04755, 02750 }) {
        const QString path = dir.write("doc.txt", "old");
        ASSERT_EQ(::chmod(native(path).constData(), mode), 0);
        // Giving a file to another owner takes root. The numbers need not belong to an account.
        if (root)
            ASSERT_EQ(::chown(native(path).constData(), 1234, 4321), 0);
        // Read after chmod and chown, as a chown can clear the set-user-ID and set-group-ID bits.
        // The saved file is compared with what was really on disk and not with the mode asked for.
        struct stat before { };
        ::stat(native(path).constData(), &before);
        QString error;
        // Mode 0444 stops an ordinary user here, and the save has to refuse instead of replacing
        // the file through its folder. Root passes this check and goes on to the save.
        if (::access(native(path).constData(), W_OK) != 0) {
            EXPECT_FALSE(filestore::writeFileAtomically(path, "new", &error));
            EXPECT_EQ(error, "permission denied");
            continue;
        }
        ASSERT_TRUE(filestore::writeFileAtomically(path, "new", &error))
            << std::oct << mode << error.toStdString();
        struct stat after { };
        ::stat(native(path).constData(), &after);
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << std::oct << mode;
        EXPECT_EQ(after.st_uid, before.st_uid) << std::oct << mode;
        EXPECT_EQ(after.st_gid, before.st_gid) << std::oct << mode;
        EXPECT_EQ(read(path), "new");
        QFile::remove(path);
    }
}

TEST_F(FileStore, ImmutableFileIsRefused)
{
    const QString path = dir.write("doc.txt", "old content");
    // The flag is on the file and not on its folder: a temporary could be made beside it, but the
    // file can be neither replaced nor written, and no temporary may stay behind.
    ImmutableGuard guard(path);
    if (!guard.ok())
        GTEST_SKIP() << "cannot set the immutable flag here (needs root on a file system that has it)";
    QString error;
    EXPECT_FALSE(filestore::writeFileAtomically(path, "new content", &error));
    EXPECT_EQ(error, "permission denied");
    EXPECT_EQ(read(path), "old content");
    EXPECT_EQ(entries(dir.path()), QStringList { "doc.txt" });
}

TEST_F(FileStore, FolderThatTakesNoNewFileIsWrittenInPlace)
{
    const QString path = dir.write("doc.txt", "old content");
    ImmutableGuard guard(dir.path());
    if (!guard.ok())
        GTEST_SKIP() << "cannot set the immutable flag here (needs root on a file system that has it)";
    QString error;
    EXPECT_TRUE(filestore::writeFileAtomically(path, "new", &error)) << error.toStdString();
    EXPECT_EQ(read(path), "new");
    // A file that does not exist yet cannot be written in place, so the same folder refuses it.
    EXPECT_FALSE(filestore::writeFileAtomically(dir.file("fresh.txt"), "x", &error));
    EXPECT_EQ(error, "permission denied");
    EXPECT_EQ(entries(dir.path()), QStringList { "doc.txt" });
}

// Saving past the file-size limit, in a child that has the limit: the
// child lives to report it, and the old file is whole.
TEST_F(FileStore, FileSizeLimitLeavesOldFileWhole)
{
    const QByteArray old = "old content";
    const QByteArray data(64 * 1024, 'n');
    for (const bool inPlace : { false, true }) {
        SCOPED_TRACE(inPlace ? "in place" : "beside");
        TempDir d;
        const QString path = d.write("doc.txt", old);
        ImmutableGuard guard(inPlace ? d.path() : QString());
        if (inPlace && !guard.ok())
            GTEST_SKIP() << "cannot set the immutable flag here (needs root on a file system that has it)";
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // The child alone takes the limit, which lowers the hard limit too and so could not be
        // undone by an ordinary user in the test process.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            // 4096 bytes against 65,536 of data. Passing this limit raises SIGXFSZ, which ends a
            // process by default, so the save has to keep the signal from doing so.
            const rlimit limit { 4096, 4096 };
            QString error;
            const bool saved = ::setrlimit(RLIMIT_FSIZE, &limit) == 0
                && filestore::writeFileAtomically(path, data, &error);
            // The child sends its error text through the pipe and leaves by _exit(), which runs no
            // destructors, so the folder and the flag remain for the parent to check. Status 0
            // means that the save failed as expected; if setrlimit() failed instead, the text is
            // empty and the parent's comparison catches it.
            const QByteArray said = error.toUtf8();
            ::write(fds[1], said.constData(), size_t(said.size()));
            ::_exit(saved ? 1 : 0);
        }
        ::close(fds[1]);
        QByteArray said;
        char buf[256];
        // Reads until the child's end is closed, which works because the parent has closed its own
        // write end. Reading comes before waitpid(), so the child cannot get stuck on a full pipe.
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
            said.append(buf, n);
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the save went through";
        EXPECT_EQ(said, "file too large");
        EXPECT_EQ(read(path), old);
        EXPECT_EQ(entries(d.path()), QStringList { "doc.txt" });
    }
}

TEST_F(FileStore, FullDiskLeavesOldFileWhole)
{
    // Mounted inside the test's folder and declared as a local, so it is gone before the fixture
    // removes that folder.
    SmallDisk disk(dir.file("small"));
    if (!disk.ok())
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    const QString path = dir.write("small/doc.txt", "old content");
    const QByteArray big(1 << 20, 'x');
    QString error;
    EXPECT_FALSE(filestore::writeFileAtomically(path, big, &error));
    EXPECT_EQ(error, "no space left on device");
    EXPECT_EQ(read(path), "old content");
    EXPECT_EQ(entries(dir.file("small")), QStringList { "doc.txt" });

    // Writing in place cannot be atomic; the old bytes go back in, also for
    // a write small enough to sit in a buffer, on a disk with no page left.
    disk.fill();
    // Set after the disk is filled, because the filler is itself a new file in this folder.
    ImmutableGuard guard(dir.file("small"));
    if (!guard.ok())
        GTEST_SKIP() << "cannot set the immutable flag on tmpfs here";
    // The old file has 11 bytes and so holds one page. With pages of 4096 bytes, even 5000 bytes
    // need a second one, which the full disk cannot give.
    for (const QByteArray& data : { big, QByteArray(10000, 'y'), QByteArray(5000, 'z') }) {
        SCOPED_TRACE(data.size());
        EXPECT_FALSE(filestore::writeFileAtomically(path, data, &error));
        EXPECT_EQ(error, "no space left on device");
        EXPECT_EQ(read(path), "old content");
    }
    // 16 bytes go into the page the file already has, so a full disk does not stop this save.
    EXPECT_TRUE(filestore::writeFileAtomically(path, "fits in its page", &error)) << error.toStdString();
    EXPECT_EQ(read(path), "fits in its page");
    EXPECT_EQ(entries(dir.file("small")), (QStringList { "doc.txt", "filler" }));
}

} // namespace
