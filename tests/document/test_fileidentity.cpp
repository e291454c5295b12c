/*
 * Checks how a recorded FileIdentity is compared with the file now on disk, and that the verdict
 * follows content and not metadata. A parameterised test records a file, changes it in one of
 * several ways and asks judgeFile() whether it is the same, changed or missing. Further tests
 * cover the hash, the shortcut that skips reading when the stat fields agree, the source of those
 * fields, and paths with no regular file. Several cases set the modification time back on purpose,
 * so that the time alone cannot give the answer.
 */
#include "document/fileidentity.h"
#include "document/filestore.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zarn;
using zarntest::TempDir;

namespace {

// The two texts must keep equal lengths, or the size alone would give the change away in the cases
// that are meant to hide it.
const QByteArray kText = "/action {Joe says, '%0'} {do this}\r\n";
const QByteArray kOther = "/action {Joe says, '%1'} {do that}\r\n"; // same size

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Splits at whole seconds: 1'000'000'000'123'456'789 becomes 1'000'000'000 seconds and 123'456'789
// nanoseconds. Meant for times from 1970 on, since a negative remainder is no valid nanosecond
// count.
timespec fromNanos(qint64 ns)
{
    return { time_t(ns / 1'000'000'000), long(ns % 1'000'000'000) };
}

void setModified(const QString& path, qint64 ns)
{
    // The first entry is the access time, the second the modification time. The change time cannot
    // be set this way; the kernel moves it to the present, which the tests below make use of.
    const timespec times[2] = { fromNanos(ns), fromNanos(ns) };
    ASSERT_EQ(::utimensat(AT_FDCWD, native(path).constData(), times, 0), 0);
}

// Writes over the same inode, as an editor that saves in place does.
void writeInPlace(const QString& path, const QByteArray& bytes)
{
    // ReadWrite neither truncates an existing file nor fails on a missing one, which it creates.
    // The resize afterwards cuts off what a longer old text would leave behind.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_EQ(f.write(bytes), bytes.size());
    ASSERT_TRUE(f.resize(bytes.size()));
}

void writeAtomically(const QString& path, const QByteArray& bytes)
{
    QString error;
    ASSERT_TRUE(filestore::writeFileAtomically(path, bytes, &error)) << error.toStdString();
}

// The action also receives the recorded identity, so it can put the old modification time back or
// check that the inode did or did not change.
struct Case {
    const char* name;
    std::function<void(const QString& path, const FileIdentity& recorded)> act;
    FileChange expected;
};

class FileIdentityJudge : public ::testing::TestWithParam<Case> { };

TEST_P(FileIdentityJudge, TellsContentFromMetadata)
{
    TempDir dir;
    const QString path = dir.write("doc.txt", kText);
    const FileIdentity recorded = FileIdentity::of(path);
    // Without a hash on record the cases that expect Same could not be decided by content, so the
    // test stops here if the file was not read.
    ASSERT_TRUE(recorded.exists && recorded.hashed);
    GetParam().act(path, recorded);
    FileIdentity now;
    EXPECT_EQ(judgeFile(path, recorded, &now), GetParam().expected);
    // A file judged Same may still have new stat fields, as after a touch. The caller is meant to
    // keep the new identity, so it has to be complete enough to be judged against in turn.
    if (GetParam().expected == FileChange::Same) {
        // Recorded in its place, the new identity needs no second read.
        FileIdentity again;
        EXPECT_EQ(judgeFile(path, now, &again), FileChange::Same);
        EXPECT_TRUE(again.sameStat(now));
    }
}

const Case kCases[] = {
    { "untouched", [](const QString&, const FileIdentity&) {}, FileChange::Same },
    { "touched",
        [](const QString& path, const FileIdentity& recorded) {
            setModified(path, recorded.mtimeNs + 5'000'000'000);
        },
        FileChange::Same },
    { "mode changed",
        [](const QString& path, const FileIdentity&) {
            // Changes the mode and with it the change time, but neither the content nor the
            // modification time.
            ASSERT_EQ(::chmod(native(path).constData(), 0604), 0);
        },
        FileChange::Same },
    { "same bytes written atomically",
        [](const QString& path, const FileIdentity& recorded) {
            writeAtomically(path, kText);
            // Makes sure that the case tests what it claims: the save must have put a new inode in
            // place, with only the bytes left to show that nothing changed.
            ASSERT_NE(FileIdentity::stat(path).inode, recorded.inode);
        },
        FileChange::Same },
    { "other bytes in place, same size and time",
        [](const QString& path, const FileIdentity& recorded) {
            writeInPlace(path, kOther);
            setModified(path, recorded.mtimeNs);
            // Inode, size and modification time all agree with the record here, so a comparison of
            // just these three would wrongly report Same.
            const FileIdentity now = FileIdentity::stat(path);
            ASSERT_EQ(now.inode, recorded.inode);
            ASSERT_EQ(now.size, recorded.size);
            ASSERT_EQ(now.mtimeNs, recorded.mtimeNs);
        },
        FileChange::Changed },
    { "other bytes atomically, same size and time",
        [](const QString& path, const FileIdentity& recorded) {
            writeAtomically(path, kOther);
            setModified(path, recorded.mtimeNs);
        },
        FileChange::Changed },
    { "appended", [](const QString& path, const FileIdentity&) { writeInPlace(path, kText + "x"); },
        FileChange::Changed },
    { "deleted", [](const QString& path, const FileIdentity&) { ASSERT_TRUE(QFile::remove(path)); },
        FileChange::Missing },
    { "replaced by a folder",
        [](const QString& path, const FileIdentity&) {
            ASSERT_TRUE(QFile::remove(path));
            // The path exists again, but as a folder, and that counts as Missing and not as
            // Changed.
            ASSERT_TRUE(QDir().mkdir(path));
        },
        FileChange::Missing },
    { "deleted and created again with the same bytes",
        [](const QString& path, const FileIdentity&) {
            ASSERT_TRUE(QFile::remove(path));
            writeInPlace(path, kText);
        },
        FileChange::Same },
    { "deleted and created again with other bytes",
        [](const QString& path, const FileIdentity&) {
            ASSERT_TRUE(QFile::remove(path));
            writeInPlace(path, kOther);
        },
        FileChange::Changed },
};

INSTANTIATE_TEST_SUITE_P(
    Cases, FileIdentityJudge, ::testing::ValuesIn(kCases), [](const ::testing::TestParamInfo<Case>& info) {
        // Test names may hold only letters, digits and underscores, so each other character
        // becomes an underscore: "mode changed" turns into "mode_changed". Names in the table must
        // still differ after this.
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(FileIdentity, OfReadsOnlyWhenAskedAndHashesTheWholeFile)
{
    TempDir dir;
    // Past the first chunk, so a change at the very end must reach the hash.
    QByteArray big(3 * 1024 * 1024 + 17, 'a');
    const QString a = dir.write("a.txt", big);
    // The first file differs from the other two in its last byte alone, while b and c are equal,
    // so one hash comparison must fail and the other succeed.
    big[big.size() - 1] = 'b';
    const QString b = dir.write("b.txt", big);
    const QString c = dir.write("c.txt", big);

    const FileIdentity statOnly = FileIdentity::stat(a);
    EXPECT_TRUE(statOnly.exists);
    EXPECT_FALSE(statOnly.hashed);
    EXPECT_EQ(statOnly.size, big.size());

    const FileIdentity ia = FileIdentity::of(a);
    const FileIdentity ib = FileIdentity::of(b);
    const FileIdentity ic = FileIdentity::of(c);
    ASSERT_TRUE(ia.hashed && ib.hashed && ic.hashed);
    EXPECT_NE(ia.hash, ib.hash);
    EXPECT_EQ(ib.hash, ic.hash);
    EXPECT_TRUE(ib.sameContent(ic));
    EXPECT_FALSE(ia.sameContent(ib));
    // One of the two has a hash and the other has none; sameStat() must not take that into
    // account.
    EXPECT_TRUE(ia.sameStat(statOnly));
    EXPECT_TRUE(ia.recent); // just written
}

// Equal stat fields are trusted only for an identity taken well after the
// file's last change: a write within the same timestamp tick leaves them all
// equal. A wrong hash shows which way the judgement went.
TEST(FileIdentity, EqualStatIsTrustedOnlyWhenNotRecent)
{
    TempDir dir;
    const QString path = dir.write("doc.txt", kText);
    FileIdentity recorded = FileIdentity::of(path);
    // With one bit flipped the hash cannot match the file. Changed therefore means that the file
    // was read, and Same means that the stat fields decided alone.
    recorded.hash ^= 1;
    FileIdentity now;
    recorded.recent = true;
    EXPECT_EQ(judgeFile(path, recorded, &now), FileChange::Changed);
    recorded.recent = false;
    EXPECT_EQ(judgeFile(path, recorded, &now), FileChange::Same);
    // Since nothing was read, the new identity takes over the recorded hash, here the wrong one.
    EXPECT_EQ(now.hash, recorded.hash);

    // Trusted stat fields still catch a rewrite that put the time back: the
    // change time moves with it.
    ::usleep(20'000); // past the file system's timestamp tick
    writeInPlace(path, kOther);
    setModified(path, recorded.mtimeNs);
    // The second flip restores the true hash of the old text, so the verdict below comes from the
    // new bytes and not from a spoiled record.
    recorded.hash ^= 1;
    EXPECT_EQ(judgeFile(path, recorded, &now), FileChange::Changed);
}

TEST(FileIdentity, StatAndTimesComeFromTheFile)
{
    TempDir dir;
    const QString path = dir.write("doc.txt", kText);
    const qint64 old = 1'000'000'000'123'456'789; // 2001, with nanoseconds
    setModified(path, old);
    const FileIdentity id = FileIdentity::of(path);
    struct stat st { };
    ASSERT_EQ(::stat(native(path).constData(), &st), 0);
    EXPECT_EQ(id.device, quint64(st.st_dev));
    EXPECT_EQ(id.inode, quint64(st.st_ino));
    EXPECT_EQ(id.mtimeNs, old);
    // The modification time was set far into the past, but the change time stays at the present,
    // which shows that the two are taken from separate fields.
    EXPECT_GT(id.ctimeNs, old);
}

TEST(FileIdentity, MissingFiles)
{
    TempDir dir;
    const QString path = dir.file("doc.txt");
    const FileIdentity missing = FileIdentity::of(path);
    EXPECT_FALSE(missing.exists);
    EXPECT_FALSE(missing.hashed);
    // Two identities of a missing file count as equal in their stat fields. Even so, judgeFile()
    // answers Missing and not Same below.
    EXPECT_TRUE(missing.sameStat(FileIdentity::stat(path)));
    FileIdentity now;
    EXPECT_EQ(judgeFile(path, missing, &now), FileChange::Missing);
    // A file where none was recorded is new content.
    dir.write("doc.txt", kText);
    EXPECT_EQ(judgeFile(path, missing, &now), FileChange::Changed);
    EXPECT_TRUE(now.hashed);
    // A FIFO is not read (the read would wait for a writer).
    const QString fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(native(fifo).constData(), 0600), 0);
    // Something that is not a regular file is reported as not existing.
    EXPECT_FALSE(FileIdentity::of(fifo).exists);
}

} // namespace
