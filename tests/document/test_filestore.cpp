#include "document/filestore.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zarn;
using zarntest::TempDir;

namespace {

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

mode_t modeOf(const QString& path)
{
    struct stat st { };
    ::stat(native(path).constData(), &st);
    return st.st_mode & 07777;
}

// Sets or clears the immutable flag; false where the machine does not allow it.
bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

class ImmutableGuard {
public:
    explicit ImmutableGuard(QString path)
        : m_path(std::move(path))
        , m_ok(setImmutable(m_path, true))
    {
    }
    ~ImmutableGuard()
    {
        if (m_ok)
            setImmutable(m_path, false);
    }
    bool ok() const { return m_ok; }

private:
    QString m_path;
    bool m_ok;
};

// A tmpfs of a few pages, so a larger write runs out of space for real.
class SmallDisk {
public:
    explicit SmallDisk(QString dir)
        : m_dir(std::move(dir))
    {
        QDir().mkpath(m_dir);
        m_ok = ::mount("tmpfs", native(m_dir).constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk()
    {
        if (m_ok)
            ::umount2(native(m_dir).constData(), MNT_DETACH);
    }
    bool ok() const { return m_ok; }

private:
    QString m_dir;
    bool m_ok = false;
};

class FileStore : public ::testing::Test {
protected:
    void TearDown() override { filestore::setWriteFaultForTesting({}); }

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
        TempDir d;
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
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        { dir.file("missing.txt"), "not found" },
        { dir.file("folder"), "is a directory" },
        { dir.file("no/such/folder.txt"), "not found" },
    };
    for (const auto& c : cases) {
        QByteArray bytes = "untouched";
        QString error;
        EXPECT_FALSE(filestore::readFile(c.path, &bytes, &error)) << c.path.toStdString();
        EXPECT_EQ(error, QString::fromLatin1(c.reason)) << c.path.toStdString();
        EXPECT_EQ(bytes, "untouched");
    }
}

TEST_F(FileStore, FailedSaveLeavesOldFileAndNoTemporary)
{
    const QString existing = dir.write("doc.txt", "old content");
    const QString fresh = dir.file("new.txt");
    QStringList seen;
    filestore::setWriteFaultForTesting([&](const QString& p) {
        seen << p;
        return QStringLiteral("disk on fire");
    });
    for (const QString& path : { existing, fresh }) {
        QString error;
        EXPECT_FALSE(filestore::writeFileAtomically(path, "new content", &error));
        EXPECT_EQ(error, "disk on fire");
    }
    EXPECT_EQ(seen, (QStringList { existing, fresh }));
    EXPECT_EQ(read(existing), "old content");
    EXPECT_EQ(entries(dir.path()), QStringList { "doc.txt" });

    filestore::setWriteFaultForTesting({});
    QString error;
    EXPECT_TRUE(filestore::writeFileAtomically(existing, "new content", &error)) << error.toStdString();
    EXPECT_EQ(read(existing), "new content");
}

TEST_F(FileStore, DirectoryAsTargetFails)
{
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
        QFile::link("real.txt", d.file("hop.lnk"));
        const QString link = d.file("doc.lnk");
        ASSERT_EQ(::symlink(c.linkTo, native(link).constData()), 0) << c.name;
        const QStringList before = entries(d.path());
        QString error;
        ASSERT_TRUE(filestore::writeFileAtomically(link, "new", &error))
            << c.name << ": " << error.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << c.name;
        EXPECT_EQ(QFile::symLinkTarget(link), QFileInfo(d.file(c.linkTo)).absoluteFilePath()) << c.name;
        EXPECT_EQ(read(d.file(c.target)), "new") << c.name;
        QStringList after = before;
        if (!c.targetExists)
            after = (after << c.target), after.sort();
        EXPECT_EQ(entries(d.path()), after) << c.name;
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
        if (root)
            ASSERT_EQ(::chown(native(path).constData(), 1234, 4321), 0);
        struct stat before { };
        ::stat(native(path).constData(), &before);
        QString error;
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
    EXPECT_FALSE(filestore::writeFileAtomically(dir.file("fresh.txt"), "x", &error));
    EXPECT_EQ(error, "permission denied");
    EXPECT_EQ(entries(dir.path()), QStringList { "doc.txt" });
}

TEST_F(FileStore, FullDiskLeavesOldFileWhole)
{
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

    // Writing in place cannot be atomic; the old bytes go back in.
    ImmutableGuard guard(dir.file("small"));
    if (!guard.ok())
        GTEST_SKIP() << "cannot set the immutable flag on tmpfs here";
    EXPECT_FALSE(filestore::writeFileAtomically(path, big, &error));
    EXPECT_EQ(error, "no space left on device");
    EXPECT_EQ(read(path), "old content");
}

} // namespace
