#include "app/filewatch.h"
#include "document/filestore.h"
#include "support/tempdir.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace zarn;
using zarntest::TempDir;

namespace {

const QByteArray kText = "/action {Joe says, '%0'} {do this}\r\n";
const QByteArray kOther = "/action {Joe says, '%1'} {do that}\r\n";

constexpr int kSettleMs = 60;
constexpr int kQuietMs = 6 * kSettleMs; // long enough for any judgement to have been told
constexpr int kPatienceMs = 3000;

FileWatch::Options fastOptions()
{
    FileWatch::Options o;
    o.settleMs = kSettleMs;
    o.typingPauseMs = 150;
    o.retryMs = 20;
    return o;
}

void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

void writeInPlace(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

void append(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Another program's atomic save: a temporary file renamed over the target.
void replaceByRename(const QString& path, const QByteArray& bytes)
{
    const QString temp = path + QStringLiteral(".tmp~");
    writeInPlace(temp, bytes);
    ASSERT_EQ(::rename(native(temp).constData(), native(path).constData()), 0);
}

void touch(const QString& path)
{
    const timespec later[2] = { { ::time(nullptr) + 60, 0 }, { ::time(nullptr) + 60, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, native(path).constData(), later, 0), 0);
}

class FileWatchTest : public ::testing::Test {
protected:
    void SetUp() override { start(fastOptions()); }

    void start(const FileWatch::Options& options)
    {
        path = dir.write("doc.txt", kText);
        watch = std::make_unique<FileWatch>(options);
        QObject::connect(watch.get(), &FileWatch::changedOnDisk, [this](const QString& p) {
            EXPECT_EQ(p, path);
            ++changed;
            if (onChanged)
                onChanged();
        });
        QObject::connect(watch.get(), &FileWatch::removedFromDisk, [this](const QString& p) {
            EXPECT_EQ(p, path);
            ++removed;
        });
        watch->watch(path, FileIdentity::of(path));
    }

    bool waitFor(const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(kPatienceMs);
        while (!done() && !deadline.hasExpired())
            pump(5);
        return done();
    }

    TempDir dir;
    QString path;
    std::unique_ptr<FileWatch> watch;
    int changed = 0;
    int removed = 0;
    std::function<void()> onChanged;
};

TEST_F(FileWatchTest, AChangeIsToldOnceUntilTheNextChange)
{
    writeInPlace(path, kOther);
    ASSERT_TRUE(waitFor([&] { return changed == 1; }));
    pump(kQuietMs);
    watch->check(); // the window's activation
    pump(kQuietMs);
    touch(path); // only the stat fields of the told identity move
    pump(kQuietMs);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(watch->pending(), FileWatch::Pending::None);
    EXPECT_TRUE(watch->differsFromRecorded(path));

    append(path, "more");
    ASSERT_TRUE(waitFor([&] { return changed == 2; }));
    pump(kQuietMs);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(removed, 0);
}

TEST_F(FileWatchTest, MetadataChangesAndOwnSavesTellNothing)
{
    const struct {
        const char* name;
        std::function<void(FileWatch& w, const QString& path)> act;
    } cases[] = {
        { "touch", [](FileWatch&, const QString& p) { touch(p); } },
        { "chmod", [](FileWatch&, const QString& p) { ASSERT_EQ(::chmod(native(p).constData(), 0604), 0); } },
        { "same bytes renamed over", [](FileWatch&, const QString& p) { replaceByRename(p, kText); } },
        { "own save",
            [](FileWatch& w, const QString& p) {
                QString error;
                ASSERT_TRUE(filestore::writeFileAtomically(p, kOther, &error));
                w.recordOwnSave(FileIdentity::of(p));
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(fastOptions());
        changed = removed = 0;
        c.act(*watch, path);
        pump(kQuietMs);
        watch->check();
        pump(kQuietMs);
        EXPECT_EQ(changed + removed, 0);
        EXPECT_FALSE(watch->differsFromRecorded(path));
    }
}

// An own save followed by another program's save: the second is told, over
// the new inode our save left.
TEST_F(FileWatchTest, AChangeAfterAnOwnSaveIsTold)
{
    QString error;
    ASSERT_TRUE(filestore::writeFileAtomically(path, kOther, &error));
    watch->recordOwnSave(FileIdentity::of(path));
    pump(kQuietMs);
    append(path, "theirs");
    ASSERT_TRUE(waitFor([&] { return changed == 1; }));
}

TEST_F(FileWatchTest, AReplaceByRenameIsSeenAndTheNewFileStaysWatched)
{
    // A backup link keeps the old inode alive, and with it the watch on it.
    ASSERT_EQ(::link(native(path).constData(), native(dir.file("doc.txt~")).constData()), 0);
    replaceByRename(path, kOther);
    ASSERT_TRUE(waitFor([&] { return changed == 1; }));
    // The user keeps the document. An in-place write then reaches only the
    // watch on the new inode (the folder sees no change of its entries).
    pump(kQuietMs);
    writeInPlace(path, "/var {third} {version}\r\n");
    ASSERT_TRUE(waitFor([&] { return changed == 2; }));
    pump(kQuietMs);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(removed, 0);
}

// Version control deletes and writes the file again.
TEST_F(FileWatchTest, DeletedAndCreatedAgainWithinTheSettleTimeIsJudgedOnce)
{
    const struct {
        QByteArray bytes;
        int told;
    } cases[] = { { kOther, 1 }, { kText, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        start(fastOptions());
        changed = removed = 0;
        ASSERT_TRUE(QFile::remove(path));
        pump(kSettleMs / 3);
        writeInPlace(path, c.bytes);
        pump(kQuietMs);
        if (c.told)
            ASSERT_TRUE(waitFor([&] { return changed == c.told; }));
        pump(kQuietMs);
        EXPECT_EQ(changed, c.told);
        EXPECT_EQ(removed, 0);
        // The path is watched again: a later change is seen.
        append(path, "later");
        ASSERT_TRUE(waitFor([&] { return changed == c.told + 1; }));
    }
}

TEST_F(FileWatchTest, ADeletionIsToldOnce)
{
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(waitFor([&] { return removed == 1; }));
    watch->check();
    dir.write("neighbour.txt", "x"); // the folder's events go on
    pump(kQuietMs);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(changed, 0);
    EXPECT_FALSE(watch->differsFromRecorded(path)); // Save writes it again

    writeInPlace(path, kOther);
    ASSERT_TRUE(waitFor([&] { return changed == 1; }));
    EXPECT_EQ(removed, 1);
}

TEST_F(FileWatchTest, AFileBeingWrittenIsJudgedOnlyOnceItHoldsStill)
{
    FileWatch::Options o = fastOptions();
    o.settleMs = 200;
    start(o);
    for (int piece = 0; piece < 8; ++piece) {
        append(path, "/var {piece} {more}\r\n");
        pump(40);
    }
    EXPECT_EQ(changed, 0); // never read half-way
    ASSERT_TRUE(waitFor([&] { return changed == 1; }));
    pump(3 * o.settleMs);
    EXPECT_EQ(changed, 1);
}

TEST_F(FileWatchTest, AHeldJudgementIsToldOnceAfterTheHold)
{
    {
        const FileWatch::Hold outer = watch->hold();
        {
            const FileWatch::Hold inner = watch->hold();
            writeInPlace(path, kOther);
            pump(kQuietMs);
        }
        pump(kQuietMs);
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(watch->pending(), FileWatch::Pending::Changed);
        // Moves again just before the hold ends: only the newest is told.
        append(path, "again");
    }
    ASSERT_TRUE(waitFor([&] { return changed == 1; }));
    pump(kQuietMs);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(watch->pending(), FileWatch::Pending::None);
}

// Another program writing in the timestamp tick of our own record leaves
// every stat field equal; a recent record is checked by its content.
TEST_F(FileWatchTest, ARecentRecordIsCheckedByContent)
{
    FileIdentity record = FileIdentity::of(path);
    ASSERT_TRUE(record.recent);
    record.hash ^= 1; // the bytes on disk are not the ones recorded
    watch->watch(path, record);
    watch->check();
    ASSERT_TRUE(waitFor([&] { return changed == 1; }));
}

TEST_F(FileWatchTest, QuestionsWaitForAPauseInTyping)
{
    writeInPlace(path, kOther);
    for (int key = 0; key < 15; ++key) {
        watch->noteTyping();
        pump(30);
    }
    EXPECT_EQ(changed, 0);
    ASSERT_TRUE(waitFor([&] { return changed == 1; }));
}

TEST_F(FileWatchTest, QuestionsWaitForTheGate)
{
    bool modalOpen = true;
    watch->setAskGate([&] { return !modalOpen; });
    ASSERT_TRUE(QFile::remove(path));
    pump(kQuietMs);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(watch->pending(), FileWatch::Pending::Removed);
    modalOpen = false;
    ASSERT_TRUE(waitFor([&] { return removed == 1; }));
}

// The handler asks a modal question; what changes meanwhile is told after
// it returns, once.
TEST_F(FileWatchTest, AChangeDuringTheQuestionIsToldAfterIt)
{
    bool inQuestion = false;
    onChanged = [&] {
        EXPECT_FALSE(inQuestion);
        if (changed > 1)
            return;
        inQuestion = true;
        append(path, "again");
        pump(kQuietMs); // the modal dialog's own event loop
        inQuestion = false;
    };
    writeInPlace(path, kOther);
    ASSERT_TRUE(waitFor([&] { return changed == 2; }));
    pump(kQuietMs);
    EXPECT_EQ(changed, 2);
}

// Changes the watcher missed (inotify limits, network file systems) are
// found by the check on activation.
TEST_F(FileWatchTest, CheckFindsWhatNotificationsMissed)
{
    FileWatch::Options o = fastOptions();
    o.notifications = false;
    start(o);
    writeInPlace(path, kOther);
    pump(kQuietMs);
    EXPECT_EQ(changed, 0);
    watch->check();
    ASSERT_TRUE(waitFor([&] { return changed == 1; }));
}

// A file that has held still for the settle time already is told at once.
TEST_F(FileWatchTest, CheckOfALongSettledChangeDoesNotWait)
{
    FileWatch::Options o = fastOptions();
    o.notifications = false;
    o.settleMs = 400;
    start(o);
    writeInPlace(path, kOther);
    ::usleep(450'000);
    watch->check();
    pump(100);
    EXPECT_EQ(changed, 1);
}

TEST_F(FileWatchTest, DiffersFromRecordedOnlyForTheWatchedFile)
{
    const QString link = dir.file("link.txt");
    ASSERT_EQ(::symlink(native(path).constData(), native(link).constData()), 0);
    const QString other = dir.write("other.txt", kText);
    writeInPlace(path, kOther);
    EXPECT_TRUE(watch->differsFromRecorded(path));
    EXPECT_TRUE(watch->differsFromRecorded(link));
    EXPECT_FALSE(watch->differsFromRecorded(other));
    watch->stop();
    EXPECT_FALSE(watch->differsFromRecorded(path));
}

TEST_F(FileWatchTest, StopAndWatchingAnotherFileLeaveTheOldOneAlone)
{
    writeInPlace(path, kOther);
    watch->stop();
    pump(kQuietMs);
    watch->check();
    EXPECT_EQ(changed, 0);

    const QString old = path;
    path = dir.write("second.txt", kText);
    watch->watch(path, FileIdentity::of(path));
    append(old, "ignored");
    pump(kQuietMs);
    EXPECT_EQ(changed, 0);
    append(path, "seen");
    ASSERT_TRUE(waitFor([&] { return changed == 1; }));
}

} // namespace
