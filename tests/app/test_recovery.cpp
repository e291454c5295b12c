/*
 * Takes unsaved work from a document snapshot through its encoded copy and the locked file in the
 * recovery folder back to a document, and checks how each step fails. A store writes on a worker,
 * so tests call waitForIdle() before they look at files, and they run the event loop before they
 * judge reported failures. A copy planted without a lock stands for an editor that is gone, while
 * a second store in the same process stands for another running editor. The last group drives a
 * keeper, which decides when a store is given a snapshot, with short intervals and a counting
 * source.
 */
#include "app/recoverycopy.h"
#include "app/recoverystore.h"
#include "document/filestore.h"
#include "document/scriptdocument.h"
#include "sanitizers.h"
#include "tempdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextCharFormat>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using zarn::DocumentSnapshot;
using zarn::RecoveryKeeper;
using zarn::RecoveryOffer;
using zarn::RecoveryStore;
using zarn::ScriptDocument;
namespace recoverycopy = zarn::recoverycopy;

namespace {

// Set just for the child process, so a run that includes disabled tests by hand skips the child's
// part and doesn't sleep for a minute.
constexpr char kChildVariable[] = "ZARN_RECOVERY_CHILD";

// A coloured document with every kind of font format, in a plain-text
// format that is not the default.
void fillDocument(ScriptDocument& d, zarntest::TempDir& dir)
{
    // Windows-1252 with LF breaks, as a file can come.
    ASSERT_TRUE(d.loadFile(dir.write(QStringLiteral("in.txt"), "caf\xe9\n/var {x} {1}\n\n\\{tab\there}\n"),
                     zarn::PlainLook { QStringLiteral("Mono B"), 11, zarn::colorValue(10, 20, 30) })
                    .ok);
    // Puts six positions in front, because the emoji takes two UTF-16 units (3 and 4). These
    // characters don't exist in Windows-1252, so the copy has to carry text that the document's
    // plain format cannot.
    d.replace(0, 0, QStringLiteral("\u4e2d\u6587 \U0001F600 "));
    // The first run covers 0 to 3 and ends between the two halves of the emoji. The second covers
    // 9 to 14, across the line break at 10.
    d.applyColorRuns({ { 0, 4, zarn::colorValue(200, 0, 0) }, { 9, 6, zarn::colorValue(0, 0, 255) } });
    // Clears 12 and 13 inside the second run, which leaves colour on 9 to 11 and on 14 alone.
    d.recolor(12, 2, std::nullopt);
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    f.setFontUnderline(true);
    // Covers 2 to 9, so its edges fall inside the coloured runs and font and colour changes don't
    // coincide.
    d.mergeFormat(2, 8, f);
    QTextCharFormat g;
    g.setFontFamilies(QStringList { QStringLiteral("Serif A") });
    g.setFontPointSize(14.5);
    g.setFontItalic(true);
    d.mergeFormat(14, 9, g);
    // One line break lies before the caret, at 10, so its raw position and its offset in CR LF
    // text differ.
    d.setCaret(17);
}

// Text, colours and fonts as the document's own walk gives them.
void expectSameDocument(const ScriptDocument& a, const ScriptDocument& b)
{
    // The text is compared on its own as well, so a difference there shows plainly before the runs
    // are looked at.
    EXPECT_EQ(a.text(), b.text());
    const zarn::RichDocument ra = a.richDocument();
    const zarn::RichDocument rb = b.richDocument();
    EXPECT_EQ(ra.text, rb.text);
    EXPECT_EQ(ra.runs, rb.runs);
}

// Lists locks and hidden temporary files too, but no subfolders. A folder that doesn't exist gives
// an empty list, so "nothing left" also holds where nothing was ever written.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// A lock's name ends in ".zarnrecovery.lock", so the pattern passes it by and the count is of
// copies alone.
QStringList copiesIn(const QString& folder)
{
    return QDir(folder).entryList({ QStringLiteral("*.zarnrecovery") }, QDir::Files | QDir::Hidden);
}

// Runs the event loop until `done` or a generous limit.
template <typename F> bool waitFor(F done, int ms = 5000)
{
    // Processing events lets timers and posted calls run while waiting. With a condition that
    // stays false this is a plain wait of `ms` that keeps the loop going, which the keeper tests
    // use to show that nothing more happens.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    // Asked once more, so a condition that came true in the last round before the limit still
    // counts.
    return done();
}

// The document is destroyed on return, so the snapshot has to stand on its own.
DocumentSnapshot snapshotOf(const QString& text)
{
    ScriptDocument d;
    d.setText(text);
    return d.recoverySnapshot();
}

// Takes the snapshot by value: a temporary can be passed, and what write() does to it doesn't
// reach the caller's.
QByteArray copyOf(
    DocumentSnapshot s, const QString& fileName = {}, const QDateTime& at = QDateTime::currentDateTimeUtc())
{
    return recoverycopy::write(s, fileName, at).value();
}

mode_t modeOf(const QString& path)
{
    // lstat() doesn't follow a symbolic link, so a link in place of the file would show its own
    // mode. The mask keeps the setuid, setgid and sticky bits, so a comparison with 0600 also
    // demands that those are off.
    struct stat st { };
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// The copy an editor that is gone left behind in `folder`, made 0700.
QString leaveCopyIn(const QString& folder, const QString& name, const QString& text, const QDateTime& at,
    const QString& fileName = {})
{
    // mkpath() makes folders with the umask's mode, so the mode is set explicitly afterwards; a
    // store refuses a folder that others can write.
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".zarnrecovery"));
    // Written directly and without a lock. The file is closed when this goes out of scope, so the
    // bytes are on their way to disk before a store reads them.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(copyOf(snapshotOf(text), fileName, at));
    return path;
}

// ---- the copy's format --------------------------------------------------------

TEST(RecoveryCopyFormat, RoundTripGivesTheSameDocumentAndFields)
{
    zarntest::TempDir dir;
    ScriptDocument d;
    fillDocument(d, dir);
    // The odd milliseconds show whether the time is kept to that precision or rounded to seconds.
    const QDateTime at = QDateTime::fromString(QStringLiteral("2026-03-04T05:06:07.089Z"), Qt::ISODateWithMs);
    // A name with letters outside ASCII, a space and braces, and a document that has no name yet.
    struct Case {
        QString fileName;
    } cases[] = { { QStringLiteral("/home/u/scripts/\u00e9t\u00e9 {1}.rtf") }, { QString() } };
    for (const Case& c : cases) {
        const QByteArray bytes = copyOf(d.recoverySnapshot(), c.fileName, at);
        QString error;
        const auto copy = recoverycopy::read(bytes, &error);
        ASSERT_TRUE(copy) << error.toStdString();
        EXPECT_EQ(copy->fileName, c.fileName);
        EXPECT_EQ(copy->savedAt, at);
        // QDateTime compares instants, so the equality above would hold for a local time too; the
        // time zone kind needs a check of its own.
        EXPECT_EQ(copy->savedAt.timeSpec(), Qt::UTC);
        // The line break at 10 counts as two characters in CR LF text, so raw position 17 becomes
        // offset 18.
        EXPECT_EQ(copy->caret, d.toOffset(17)) << "an offset of the CR LF text";
        EXPECT_EQ(copy->plainFormat, d.plainFormat());
        // The encoding is carried along as a property of the document, even though the text now
        // holds characters it cannot express.
        EXPECT_EQ(copy->plainFormat.encoding, zarn::PlainTextFormat::Encoding::Cp1252);
        EXPECT_EQ(copy->defaults.fontName, d.defaultFont().family());

        // Restored into a new document, so nothing can match by having been there already.
        ScriptDocument back;
        back.restoreRecovered(copy->document, copy->plainFormat, copy->defaults);
        expectSameDocument(back, d);
        EXPECT_EQ(back.plainFormat(), d.plainFormat());
        EXPECT_EQ(back.defaultFont().family(), d.defaultFont().family());

        // The list of offers needs just the name and the time, so the short reading must agree
        // with the full one.
        const auto header = recoverycopy::readHeader(bytes);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->fileName, c.fileName);
        EXPECT_EQ(header->savedAt, at);
    }
}

TEST(RecoveryCopyFormat, EmptyDocumentRoundTrips)
{
    // An empty document still makes a copy with a header and a body; a file of no bytes is a
    // different case and is treated as holding no work.
    ScriptDocument d;
    const auto copy = recoverycopy::read(copyOf(d.recoverySnapshot()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->document.text, QString());
    EXPECT_EQ(copy->caret, 0);
}

// Every cut, every flipped byte and any tail is a torn copy: the rich text
// inside would read as a shorter document.
TEST(RecoveryCopyFormat, TornCopiesAreRejected)
{
    zarntest::TempDir dir;
    ScriptDocument d;
    fillDocument(d, dir);
    const QByteArray whole = copyOf(d.recoverySnapshot(), QStringLiteral("/a.rtf"));
    ASSERT_TRUE(recoverycopy::read(whole));
    // The reason changes exactly at kHeaderSize: one byte less is a cut header, while the full
    // header with nothing after it is a cut body.
    struct Expected {
        qsizetype size;
        const char* reason;
    } cuts[] = { { 0, "cut short in its header" }, { 7, "cut short in its header" },
        { recoverycopy::kHeaderSize - 1, "cut short in its header" },
        { recoverycopy::kHeaderSize, "cut short" }, { whole.size() / 2, "cut short" },
        { whole.size() - 1, "cut short" } };
    for (const Expected& e : cuts) {
        QString error;
        EXPECT_FALSE(recoverycopy::read(whole.left(e.size), &error)) << e.size;
        EXPECT_EQ(error.toStdString(), e.reason) << e.size;
        // Holds for the cuts after the header too, so readHeader() has to look at what follows the
        // header before it trusts the fields.
        EXPECT_FALSE(recoverycopy::readHeader(whole.left(e.size))) << e.size;
    }
    // Tries each length from nothing up to one byte short of the whole.
    for (qsizetype size = 0; size < whole.size(); ++size)
        ASSERT_FALSE(recoverycopy::readHeader(whole.left(size))) << size;
    for (qsizetype at = 0; at < whole.size(); ++at) {
        QByteArray flipped = whole;
        // Flips a single bit. Since this goes through the whole copy, header and body, a change
        // anywhere has to be noticed, not just one in the fields that are returned.
        flipped[at] = char(flipped[at] ^ 0x10);
        ASSERT_FALSE(recoverycopy::readHeader(flipped)) << "byte " << at;
    }
    QString error;
    // Bytes after the end are refused as well, so a short copy written over a longer one without
    // cutting the file would be found out.
    EXPECT_FALSE(recoverycopy::read(whole + "x", &error));
    EXPECT_EQ(error.toStdString(), "longer than its header says");
    QByteArray later = whole;
    // Byte 8 is read as the format's version, and the answer names the version although the
    // altered byte would also upset a checksum.
    later[8] = 2;
    EXPECT_FALSE(recoverycopy::read(later, &error));
    EXPECT_EQ(error.toStdString(), "written by another version");
    // An ordinary rich text file gets a reason of its own, not one that calls it a damaged copy.
    EXPECT_FALSE(recoverycopy::read("{\\rtf1\\ansi a document saved as rich text}", &error));
    EXPECT_EQ(error.toStdString(), "not a recovery copy");
}

TEST(RecoveryCopyFormat, Crc32MatchesTheKnownCheckValue)
{
    // The digits 1 to 9 are the customary test input for CRC-32, and this is its published result.
    EXPECT_EQ(recoverycopy::crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(recoverycopy::crc32(""), 0u);
    const QByteArray long_(1000, 'z');
    // The second argument carries the sum so far: the first 7 bytes and then the other 993 must
    // give the sum of all 1000. Summing a copy piece by piece rests on this.
    EXPECT_EQ(
        recoverycopy::crc32(long_.mid(7), recoverycopy::crc32(long_.left(7))), recoverycopy::crc32(long_));
}

// Documents whose copies must keep their bytes: the snapshot as the window
// hands it over, with fixed default fonts so no system font shows.
struct GoldenCopy {
    const char* what;
    // Fills an empty document. The folder is for entries that load a file first.
    std::function<void(ScriptDocument& d, zarntest::TempDir& dir)> make;
    // Stored in the copy, so it is part of the expected size and sum.
    QString fileName;
    // Checked beside the sum, so a failure tells a changed length from changed content.
    qsizetype size;
    quint32 crc;
};

// The text depends on nothing but the line number. The golden sizes and sums rest on it, so a
// change here changes the expected bytes of the script entries.
QString scriptText(int lines)
{
    QString s;
    for (int i = 0; i < lines; ++i)
        s += QStringLiteral("/action {%1 says, '%0'} {/var {x%2} {%3};/echo {$x is @Len($x)}} {}\r\n")
                 .arg(QStringLiteral("Joe"))
                 .arg(i % 7)
                 .arg(i * 31 % 1000);
    return s;
}

std::vector<GoldenCopy> goldenCopies()
{
    // Lays runs of `step` positions end to end from 0. The last one may reach past the end of the
    // text, when the length is no multiple of `step`.
    const auto colourEvery = [](ScriptDocument& d, int step, int colours) {
        std::vector<zarn::ColorSpan> runs;
        for (int at = 0, k = 0; at < d.length(); at += step, ++k)
            runs.push_back({ at, step, zarn::colorValue(k % colours, 255 - k % colours, (k * 7) % 256) });
        d.applyColorRuns(runs);
    };
    // Sizes and sums hold for the fixed time and default font that CopiesKeepTheirBytes sets; with
    // others the same documents give other bytes.
    return {
        { "empty", [](ScriptDocument&, zarntest::TempDir&) {}, {}, 166, 0xe3336b52u },
        { "every font format", [](ScriptDocument& d, zarntest::TempDir& dir) { fillDocument(d, dir); },
            QStringLiteral("/home/u/\u00e9t\u00e9 {1}.rtf"), 463, 0xa3e55281u },
        { "plain script, auto", [](ScriptDocument& d, zarntest::TempDir&) { d.setText(scriptText(3000)); },
            QStringLiteral("/s.txt"), 254854, 0xd4783a2au },
        { "script in one colour",
            [](ScriptDocument& d, zarntest::TempDir&) {
                d.setText(scriptText(200));
                // One run over the whole text, the opposite of the entries below where the colour
                // changes every few characters.
                d.recolor(0, d.length(), zarn::colorValue(1, 2, 3));
            },
            {}, 17171, 0x9691cef6u },
        { "script in a dozen colours",
            [&](ScriptDocument& d, zarntest::TempDir&) {
                d.setText(scriptText(6000));
                colourEvery(d, 5, 12);
                // The caret is part of the copy, so one entry places it in the middle of a long
                // text.
                d.setCaret(d.length() / 2);
            },
            QStringLiteral("/s.txt"), 1102181, 0xeda17becu },
        { "script in 300 colours",
            [&](ScriptDocument& d, zarntest::TempDir&) {
                d.setText(scriptText(400));
                colourEvery(d, 3, 300);
                // Leaves 10 to 29 without a colour, so coloured text has to go back to the
                // automatic colour and on again.
                d.recolor(10, 20, std::nullopt);
            },
            {}, 295890, 0x07ac1d03u },
    };
}

// The bytes of each copy, as first written whole in one buffer: a later
// writer must give the very same file.
TEST(RecoveryCopyFormat, CopiesKeepTheirBytes)
{
    // The time is written into the copy, so the current time would give other bytes on each run.
    const QDateTime at = QDateTime::fromString(QStringLiteral("2026-03-04T05:06:07.089Z"), Qt::ISODateWithMs);
    for (const GoldenCopy& g : goldenCopies()) {
        SCOPED_TRACE(g.what);
        zarntest::TempDir dir;
        ScriptDocument d;
        g.make(d, dir);
        DocumentSnapshot s = d.recoverySnapshot();
        // Empties the defaults before setting two of them, so fields not named here don't come
        // from the machine either.
        s.defaults = {};
        s.defaults.fontName = QStringLiteral("Mono B");
        s.defaults.pointSize = 10.5;
        const QByteArray bytes = copyOf(std::move(s), g.fileName, at);
        EXPECT_EQ(bytes.size(), g.size);
        EXPECT_EQ(recoverycopy::crc32(bytes), g.crc);
    }
}

// A large copy reaches its sink a megabyte or so at a time, never whole,
// and the pieces with their header are the copy written whole.
TEST(RecoveryCopyFormat, IsStreamedInBoundedPieces)
{
    ScriptDocument d;
    // Enough lines and colour changes to pass 8 MB, so that the limit on the size of a piece means
    // something.
    d.setText(scriptText(60'000));
    std::vector<zarn::ColorSpan> runs;
    for (int at = 0, k = 0; at < d.length(); at += 5, ++k)
        runs.push_back({ at, 5, zarn::colorValue(k % 12, 0, 0) });
    d.applyColorRuns(runs);
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    DocumentSnapshot s = d.recoverySnapshot();
    QByteArray streamed;
    qsizetype largest = 0;
    // The header is returned at the end and doesn't come as a finished piece, since it describes a
    // body that is known only once it has gone out.
    const auto header = recoverycopy::stream(s, QStringLiteral("/s.txt"), at, [&](QByteArrayView piece) {
        largest = std::max(largest, piece.size());
        streamed += piece;
        return true;
    });
    ASSERT_TRUE(header);
    // Lays the header over the first kHeaderSize bytes, for which the stream has left room. The
    // call replaces bytes and doesn't insert them, so the body stays where it is.
    streamed.replace(0, recoverycopy::kHeaderSize, QByteArray(header->data(), header->size()));
    // Made from a new snapshot, because the other has been through stream().
    const QByteArray whole = copyOf(d.recoverySnapshot(), QStringLiteral("/s.txt"), at);
    EXPECT_GT(whole.size(), 8 << 20);
    EXPECT_EQ(streamed, whole);
    // The limit is 1572864 bytes, a megabyte and a half, against a copy of more than eight.
    EXPECT_LE(largest, (3 << 20) / 2);
}

// A spent snapshot's buffers take the next one, whatever it held before.
TEST(RecoverySnapshot, ASpareIsFilledLikeAFreshSnapshot)
{
    zarntest::TempDir dir;
    ScriptDocument d;
    fillDocument(d, dir);
    ScriptDocument big;
    big.setText(QString(5000, QLatin1Char('b')));
    big.applyColorRuns({ { 10, 4000, zarn::colorValue(7, 7, 7) } });
    // A spare with longer text, one of the same size and one with no buffer at all. The loop takes
    // them by value because elements of an initializer list are const, and the spare is written
    // and then moved from.
    for (DocumentSnapshot spare : { big.recoverySnapshot(), d.recoverySnapshot(), DocumentSnapshot {} }) {
        recoverycopy::write(spare, {}, {}); // as the worker leaves it
        // Noted before the move, to tell afterwards whether the same memory was filled again.
        const QChar* buffer = spare.text.constData();
        const bool fits = spare.text.capacity() >= d.rawView().size();
        const DocumentSnapshot s = d.recoverySnapshot(std::move(spare));
        EXPECT_EQ(s.text, d.rawText());
        // Compares the full range of runs, so colours left from the spare's earlier document would
        // show.
        EXPECT_EQ(s.colors.runs(0, s.colors.size()), d.colors().runs(0, d.colors().size()));
        EXPECT_EQ(s.formats, d.formatRuns());
        EXPECT_EQ(s.caret, 17);
        EXPECT_EQ(s.plainFormat, d.plainFormat());
        // A buffer that is too small has to be replaced by a larger one, so the address is
        // compared just where the text fits.
        if (fits)
            EXPECT_EQ(s.text.constData(), buffer) << "no new buffer";
    }
}

// ---- the store ------------------------------------------------------------------

// Every test has a data folder of its own, set before anything reads it.
class RecoveryStoreTest : public ::testing::Test {
protected:
    // The store takes its default folder from this variable, so it must point at the test's folder
    // before a store is made.
    void SetUp() override
    {
        m_saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit());
    }
    void TearDown() override
    {
        // The faults are static settings that outlast the test. Clearing them here also covers a
        // test that an ASSERT ended early.
        zarn::filestore::setWriteFaultForTesting({});
        zarn::filestore::setWriteStageFaultForTesting({});
        RecoveryStore::setLockFaultForTesting({});
        qputenv("XDG_DATA_HOME", m_saved);
    }
    // Spelled out and not asked of the store, so the first test can check the store's own choice
    // against it.
    QString folder() const { return m_home.path() + QStringLiteral("/zarn-edit/recovery"); }
    // A copy an editor that is gone left behind: no lock is held.
    QString leaveCopy(
        const QString& name, const QString& text, const QDateTime& at, const QString& fileName = {})
    {
        return leaveCopyIn(folder(), name, text, at, fileName);
    }
    // What the store reports, as "folder: reason".
    static std::shared_ptr<QStringList> reportsOf(RecoveryStore& store)
    {
        auto reports = std::make_shared<QStringList>();
        QObject::connect(&store, &RecoveryStore::failed, [reports](const QString& f, const QString& reason) {
            *reports << f + QStringLiteral(": ") + reason;
        });
        return reports;
    }

    zarntest::TempDir m_home;
    QByteArray m_saved;
};

TEST_F(RecoveryStoreTest, WritesInAPrivateFolderAndReadsBack)
{
    RecoveryStore store;
    EXPECT_EQ(store.folder(), folder());
    EXPECT_FALSE(QFileInfo::exists(folder())) << "nothing before the first copy";
    store.schedule(snapshotOf(QStringLiteral("one\r\ntwo")), QStringLiteral("/x/a.txt"));
    // The write happens on the worker; before this returns, the file may be missing or half done.
    store.waitForIdle();
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_TRUE(QFileInfo::exists(store.copyPath()));
    EXPECT_TRUE(QFileInfo::exists(store.copyPath() + QStringLiteral(".lock")));
    QByteArray bytes = zarntest::TempDir::read(store.copyPath());
    const auto copy = recoverycopy::read(bytes);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->document.text, QStringLiteral("one\ntwo"));
    EXPECT_EQ(copy->fileName, QStringLiteral("/x/a.txt"));
    // The store stamps the time itself, so the test can only ask that it is near the present.
    EXPECT_LE(qAbs(copy->savedAt.secsTo(QDateTime::currentDateTimeUtc())), 60);
    // The line break is one character in the snapshot, so "one" and "two" with it make 7.
    EXPECT_EQ(store.takeSpare().text.size(), 7) << "the written snapshot's buffers come back";
    // Taking the spare hands it over, so a second call finds none.
    EXPECT_TRUE(store.takeSpare().text.isNull());
    // Asks for a buffer ahead of need. The capacity counts here, since no text is in it yet.
    store.prepareSpare(100000);
    store.waitForIdle();
    EXPECT_GE(store.takeSpare().text.capacity(), 100000) << "made ready by the worker";
    store.prepareSpare(100000);
    store.waitForIdle();
    store.discard();
    EXPECT_TRUE(store.takeSpare().text.isNull()) << "dropped with the copy";
}

// The store streams each copy to its file, over the one before: the bytes
// of the copy written whole.
TEST_F(RecoveryStoreTest, AStreamedCopyIsTheCopyWrittenWhole)
{
    // One store for the whole table, so a copy of a quarter megabyte is followed by one of some 17
    // KB. A tail left from the longer one would break the equality.
    RecoveryStore store;
    for (const GoldenCopy& g : goldenCopies()) {
        SCOPED_TRACE(g.what);
        zarntest::TempDir dir;
        ScriptDocument d;
        g.make(d, dir);
        store.schedule(d.recoverySnapshot(), g.fileName);
        store.waitForIdle();
        const QByteArray file = zarntest::TempDir::read(store.copyPath());
        const auto header = recoverycopy::readHeader(file);
        ASSERT_TRUE(header);
        // The store chose the time, so the expected copy is built with the one read from the file.
        EXPECT_EQ(file, copyOf(d.recoverySnapshot(), g.fileName, header->savedAt));
    }
    EXPECT_EQ(copiesIn(folder()).size(), 1);
}

TEST_F(RecoveryStoreTest, ANewerScheduleSupersedesAPendingOne)
{
    RecoveryStore store;
    // Twenty long texts that differ in the number at their end. How many reach the disk in between
    // depends on timing; what counts is that the last, number 19, is what remains.
    for (int i = 0; i < 20; ++i)
        store.schedule(snapshotOf(QString(20000, QLatin1Char('a' + i % 26)) + QString::number(i)), {});
    store.waitForIdle();
    const auto copy = recoverycopy::read(zarntest::TempDir::read(store.copyPath()));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->document.text.endsWith(QStringLiteral("19")));
}

TEST_F(RecoveryStoreTest, DiscardLeavesNothingEvenWithAWriteInFlight)
{
    RecoveryStore store;
    store.schedule(snapshotOf(QStringLiteral("x")), {});
    store.discard();
    store.waitForIdle();
    EXPECT_EQ(filesIn(folder()), QStringList());

    // A document saved while its copy is being written: the late write
    // must never bring the copy back.
    zarntest::TempDir dir;
    ScriptDocument d;
    // Long enough that the write takes a while and the discard can fall in the middle of it.
    d.setText(QString(300000, QLatin1Char('w')));
    for (int i = 0; i < 40; ++i) {
        d.replace(i, 0, QStringLiteral("k"));
        store.schedule(d.recoverySnapshot(), dir.file(QStringLiteral("s.txt")));
        // Odd rounds wait from 0.1 to 3.9 milliseconds and even ones not at all, so the discard
        // meets the write at different stages.
        if (i % 2)
            QThread::usleep(unsigned(i * 100));
        ASSERT_TRUE(d.saveFile(dir.file(QStringLiteral("s.txt")), zarn::SaveType::Plain).ok);
        store.discard();
        store.waitForIdle();
        // Gives a write that slipped past the discard time to show itself before the folder is
        // listed.
        QThread::msleep(1);
        ASSERT_EQ(filesIn(folder()), QStringList()) << i;
    }
    store.schedule(d.recoverySnapshot(), {});
    store.waitForIdle();
    EXPECT_EQ(copiesIn(folder()).size(), 1) << "a write after the discard is a fresh copy";
}

TEST_F(RecoveryStoreTest, TwoRunsKeepApart)
{
    // Held by pointer so that it can be ended in the middle of the test.
    auto first = std::make_unique<RecoveryStore>();
    RecoveryStore second;
    first->schedule(snapshotOf(QStringLiteral("first's work")), QStringLiteral("/f.txt"));
    second.schedule(snapshotOf(QStringLiteral("second's work")), {});
    first->waitForIdle();
    second.waitForIdle();
    EXPECT_EQ(copiesIn(folder()).size(), 2);
    EXPECT_TRUE(second.offerable().empty()) << "a running editor's copy is not offered";
    const QString path = first->copyPath();
    // The first ends without a clean close: its copy stays, its lock goes.
    first.reset();
    // Asking takes the lock on what is offered, which is why the third store below sees nothing.
    const auto offers = second.offerable();
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].path, path);
    EXPECT_EQ(offers[0].fileName, QStringLiteral("/f.txt"));
    EXPECT_FALSE(offers[0].damaged());
    // Held while this run asks about it.
    RecoveryStore third;
    EXPECT_TRUE(third.offerable().empty());
    // The second store holds the lock on the first's copy, but holding an offer doesn't make the
    // copy its own.
    second.discard();
    EXPECT_EQ(copiesIn(folder()), QStringList { QFileInfo(path).fileName() })
        << "discard deletes only its own";
}

TEST_F(RecoveryStoreTest, OffersComeNewestFirstAndNoDeletesCancelKeeps)
{
    // By time the order is b, c, a, which is neither the order of the names nor the order in which
    // the files are made, so a listing that wasn't sorted by time would fail.
    const QDateTime t0 = QDateTime::currentDateTimeUtc().addSecs(-600);
    const QString oldest = leaveCopy(QStringLiteral("a"), QStringLiteral("old"), t0);
    const QString newest
        = leaveCopy(QStringLiteral("b"), QStringLiteral("new"), t0.addSecs(300), QStringLiteral("/n.rtf"));
    const QString middle = leaveCopy(QStringLiteral("c"), QStringLiteral("mid"), t0.addSecs(100));
    {
        RecoveryStore store;
        const auto offers = store.offerable();
        ASSERT_EQ(offers.size(), 3u);
        EXPECT_EQ(offers[0].path, newest);
        EXPECT_EQ(offers[0].savedAt, t0.addSecs(300));
        EXPECT_EQ(offers[1].path, middle);
        EXPECT_EQ(offers[2].path, oldest);
        QString error;
        // Opens the full copy through the offer; the offer itself carries just the name, the time
        // and the state.
        const auto copy = store.open(offers[0], &error);
        ASSERT_TRUE(copy) << error.toStdString();
        EXPECT_EQ(copy->document.text, QStringLiteral("new"));
        // The answers differ in effect: this deletes the file, the next call gives up the hold and
        // keeps it.
        store.remove(offers[0]); // No
        store.release(offers[1]); // Cancel
        EXPECT_EQ(store.offerable().size(), 2u) << "released and unanswered copies are offered again";
    }
    EXPECT_FALSE(QFileInfo::exists(newest));
    // The first store is gone by now and its holds with it, so the two copies that were kept can
    // be offered to a new one.
    RecoveryStore later;
    EXPECT_EQ(later.offerable().size(), 2u);
}

TEST_F(RecoveryStoreTest, AnAdoptedCopyIsKeptUntilAFreshOneReplacesIt)
{
    const QString left
        = leaveCopy(QStringLiteral("left"), QStringLiteral("recovered"), QDateTime::currentDateTimeUtc());
    RecoveryStore store;
    const auto offers = store.offerable();
    ASSERT_EQ(offers.size(), 1u);
    // From here the recovered file is this store's own copy, and its path becomes copyPath(). The
    // file isn't touched yet, so a crash before the next write loses nothing.
    store.adopt(offers[0]);
    EXPECT_EQ(store.copyPath(), left);
    EXPECT_TRUE(QFileInfo::exists(left));
    RecoveryStore other;
    EXPECT_TRUE(other.offerable().empty()) << "held as this run's own";
    // Writes over the adopted file and not to a new name, so no second copy of the same work is
    // offered later.
    store.schedule(snapshotOf(QStringLiteral("recovered, then edited")), {});
    store.waitForIdle();
    EXPECT_EQ(copiesIn(folder()).size(), 1);
    EXPECT_EQ(recoverycopy::read(zarntest::TempDir::read(left))->document.text,
        QStringLiteral("recovered, then edited"));
    store.discard();
    // The listing includes locks, so the adopted copy's lock must be gone as well.
    EXPECT_EQ(filesIn(folder()), QStringList());
}

TEST_F(RecoveryStoreTest, ADamagedCopyIsSetAsideAndNeverOfferedAgain)
{
    const QString path
        = leaveCopy(QStringLiteral("torn"), QString(5000, QLatin1Char('t')), QDateTime::currentDateTimeUtc());
    // Half of a copy this long still holds the full header, so the reason is "cut short" and the
    // time can still be read.
    QFile::resize(path, QFileInfo(path).size() / 2);
    leaveCopy(QStringLiteral("good"), QStringLiteral("fine"), QDateTime::currentDateTimeUtc().addSecs(-5));
    RecoveryStore store;
    auto offers = store.offerable();
    ASSERT_EQ(offers.size(), 2u);
    const auto torn
        = std::find_if(offers.begin(), offers.end(), [](const RecoveryOffer& o) { return o.damaged(); });
    ASSERT_NE(torn, offers.end());
    EXPECT_EQ(torn->path, path);
    EXPECT_EQ(torn->error.toStdString(), "cut short");
    EXPECT_TRUE(torn->savedAt.isValid());
    const QString keptIn = store.setAside(*torn);
    EXPECT_EQ(keptIn, folder() + QStringLiteral("/damaged"));
    // The file keeps its name and its bytes, so whatever can be saved from it is still there.
    EXPECT_TRUE(QFileInfo::exists(keptIn + QStringLiteral("/torn.zarnrecovery")));
    // The subfolder isn't searched, which is what keeps a damaged copy from coming back with the
    // next question.
    offers = store.offerable();
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_FALSE(offers[0].damaged());
}

TEST_F(RecoveryStoreTest, AFolderThatCannotBeMadeIsReportedOnce)
{
    // A file where the folder's parent should be.
    ASSERT_TRUE(QFile(m_home.write(QStringLiteral("zarn-edit"), "in the way")).exists());
    RecoveryStore store;
    QStringList reports;
    QObject::connect(&store, &RecoveryStore::failed,
        [&](const QString& f, const QString& reason) { reports << f + QStringLiteral(": ") + reason; });
    // The three attempts fail in the same way, and the list must still hold one report at the end.
    for (int i = 0; i < 3; ++i) {
        store.schedule(snapshotOf(QStringLiteral("x")), {});
        store.waitForIdle();
    }
    ASSERT_TRUE(waitFor([&] { return !reports.isEmpty(); }));
    // Another round of events, so a second report that is already on its way would arrive before
    // the comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, QStringList { folder() + QStringLiteral(": not a directory") });
}

TEST_F(RecoveryStoreTest, AWriteThatFailsIsReportedOnceAndEditingGoesOn)
{
    // The text returned is the error the write ends with, and it has to reach the report
    // unchanged.
    zarn::filestore::setWriteFaultForTesting(
        [](const QString&) { return QStringLiteral("no space left on device"); });
    RecoveryStore store;
    QStringList reasons;
    QObject::connect(&store, &RecoveryStore::failed, [&](const QString&, const QString& r) { reasons << r; });
    store.schedule(snapshotOf(QStringLiteral("x")), {});
    store.waitForIdle();
    // A second failure for the same reason, which must add no second report.
    store.schedule(snapshotOf(QStringLiteral("y")), {});
    store.waitForIdle();
    ASSERT_TRUE(waitFor([&] { return !reasons.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(reasons, QStringList { QStringLiteral("no space left on device") });
    EXPECT_TRUE(copiesIn(folder()).isEmpty());
    zarn::filestore::setWriteFaultForTesting({});
    // The same store goes on working once the cause is gone: an earlier failure doesn't turn it
    // off.
    store.schedule(snapshotOf(QStringLiteral("z")), {});
    store.waitForIdle();
    EXPECT_EQ(copiesIn(folder()).size(), 1);
}

// Every file made with the umask's mode would be open to others here.
TEST_F(RecoveryStoreTest, CopiesLocksAndTemporaryFilesAreTheUsersAlone)
{
    // Restores the umask however the test ends; it belongs to the process and would otherwise stay
    // at 0 for later tests.
    struct UmaskGuard {
        mode_t saved = ::umask(0);
        ~UmaskGuard() { ::umask(saved); }
    } openUmask;
    // The hook runs during the store's write, away from the test's own thread, so the map is
    // guarded.
    std::mutex seenMutex;
    std::map<QString, mode_t> seen; // at the start of a write: temporary file included
    zarn::filestore::setWriteStageFaultForTesting([&](const QString&, zarn::filestore::WriteStage stage) {
        std::lock_guard l(seenMutex);
        // At this stage the new file exists but isn't finished. A mode corrected after the write
        // would be too late, as others could have opened the file by then.
        if (stage == zarn::filestore::WriteStage::Start)
            for (const QString& name : filesIn(folder()))
                seen[name] = modeOf(QDir(folder()).filePath(name));
        return QString();
    });
    RecoveryStore store;
    store.schedule(snapshotOf(QStringLiteral("private")), {});
    store.waitForIdle();
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(modeOf(store.copyPath()), 0600u);
    EXPECT_EQ(modeOf(store.copyPath() + QStringLiteral(".lock")), 0600u);
    // QSaveFile's temporary file has no name where the system allows that;
    // its mode is the copy's.
    EXPECT_GE(seen.size(), 2u) << "the lock and the copy's file";
    for (const auto& [name, mode] : seen)
        EXPECT_EQ(mode, 0600u) << name.toStdString();

    // A copy an older run left open is made private by the first write.
    const QString left
        = leaveCopy(QStringLiteral("left"), QStringLiteral("old"), QDateTime::currentDateTimeUtc());
    ::chmod(QFile::encodeName(left).constData(), 0644);
    RecoveryStore next;
    const auto offers = next.offerable();
    ASSERT_EQ(offers.size(), 1u);
    next.adopt(offers[0]);
    // The old file had mode 0644, so the write has to set the mode itself and not carry over that
    // of the file it replaces.
    next.schedule(snapshotOf(QStringLiteral("old, edited")), {});
    next.waitForIdle();
    EXPECT_EQ(modeOf(left), 0600u);
    EXPECT_EQ(modeOf(left + QStringLiteral(".lock")), 0600u);
}

// A folder that another user could fill or swap: nothing in it is offered
// (a planted copy would come back as the user's work) and nothing is
// written to it; said once.
void expectRefused(const QString& folder, const QString& real, const QString& reason)
{
    // `folder` is the path the store is given and `real` the folder behind it. They differ when
    // the path is a link.
    RecoveryStore store(folder);
    QStringList reports;
    QObject::connect(&store, &RecoveryStore::failed,
        [&](const QString& f, const QString& r) { reports << f + QStringLiteral(": ") + r; });
    EXPECT_TRUE(store.offerable().empty());
    store.schedule(snapshotOf(QStringLiteral("mine")), {});
    store.waitForIdle();
    ASSERT_TRUE(waitFor([&] { return !reports.isEmpty(); }));
    QCoreApplication::processEvents();
    // Both the question and the write met the refusal, yet there is one report.
    EXPECT_EQ(reports, QStringList { folder + QStringLiteral(": ") + reason });
    // Neither a lock nor a new copy was left behind the link, and the planted file wasn't deleted
    // either.
    EXPECT_EQ(filesIn(real), QStringList { QStringLiteral("left.zarnrecovery") });
}

TEST_F(RecoveryStoreTest, AFolderOthersCouldWriteOrSwapIsRefused)
{
    // The last entry has a private folder behind the link, so there the link alone is the reason
    // for the refusal.
    const struct {
        const char* name;
        mode_t mode;
        bool link;
        const char* reason;
    } cases[] = {
        { "open to all", 0777, false, "the folder can be written by other users" },
        { "open to its group", 0770, false, "the folder can be written by other users" },
        { "a link to a folder open to all", 0777, true, "the folder is a symbolic link" },
        { "a link to a private folder", 0700, true, "the folder is a symbolic link" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zarntest::TempDir base;
        const QString real = base.path() + QStringLiteral("/real");
        const QString folder = c.link ? base.path() + QStringLiteral("/recovery") : real;
        leaveCopyIn(real, QStringLiteral("left"), QStringLiteral("planted"), QDateTime::currentDateTimeUtc());
        // Set after the copy is planted, because leaveCopyIn() makes the folder 0700.
        ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), c.mode), 0);
        if (c.link)
            ASSERT_TRUE(QFile::link(real, folder));
        expectRefused(folder, real, QString::fromLatin1(c.reason));
    }
}

TEST_F(RecoveryStoreTest, AnotherUsersFolderIsRefused)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "giving a folder to another user needs root";
    leaveCopy(QStringLiteral("left"), QStringLiteral("planted"), QDateTime::currentDateTimeUtc());
    // The folder keeps mode 0700 and root can read it all the same, so the owner is the only
    // ground left for refusing it.
    ASSERT_EQ(::chown(QFile::encodeName(folder()).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    expectRefused(folder(), folder(), QStringLiteral("the folder belongs to another user"));
}

// A crash between making the copy's file and writing it leaves it empty.
TEST_F(RecoveryStoreTest, AnEmptyCopyHoldsNoWorkAndIsDeleted)
{
    leaveCopy(QStringLiteral("left"), QStringLiteral("x"), QDateTime::currentDateTimeUtc());
    // Emptied after writing, which gives the state such a crash leaves: the right name and no
    // bytes.
    QFile::resize(QDir(folder()).filePath(QStringLiteral("left.zarnrecovery")), 0);
    RecoveryStore store;
    EXPECT_TRUE(store.offerable().empty());
    // The lock taken in order to delete the copy must be gone too.
    EXPECT_EQ(filesIn(folder()), QStringList());
}

// A full disk keeps the lock from being made, which is no sign of another
// editor: the copy is offered, since reading needs no space, and kept
// until it can be locked.
TEST_F(RecoveryStoreTest, ACopyThatCannotBeLockedForWantOfSpaceIsOfferedAndKept)
{
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QString left
        = leaveCopy(QStringLiteral("left"), QStringLiteral("work"), at, QStringLiteral("/w.txt"));
    // The error numbers a full disk and a used-up quota give, each with the words the user is
    // shown.
    const std::pair<int, QString> cases[] = { { ENOSPC, QStringLiteral("the disk is full") },
        { EDQUOT, QStringLiteral("the disk quota is used up") } };
    for (const auto& [err, reason] : cases) {
        SCOPED_TRACE(reason.toStdString());
        // The number is copied into the lambda by a named capture, because C++17 doesn't let a
        // lambda capture a structured binding directly.
        RecoveryStore::setLockFaultForTesting([err = err](const QString&) { return err; });
        RecoveryStore store;
        const auto offers = store.offerable();
        ASSERT_EQ(offers.size(), 1u);
        EXPECT_EQ(offers[0].path, left);
        EXPECT_EQ(offers[0].fileName, QStringLiteral("/w.txt"));
        EXPECT_EQ(offers[0].savedAt, at);
        EXPECT_FALSE(offers[0].damaged());
        EXPECT_TRUE(offers[0].lockFailed);
        // For ENOSPC the whole note reads "It could not be locked: the disk is full."
        EXPECT_EQ(
            offers[0].lockNote(), QStringLiteral("It could not be locked: ") + reason + QLatin1Char('.'));
        const auto copy = store.open(offers[0]);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->document.text, QStringLiteral("work"));
        // Without the lock there is no telling whether another editor has the copy, so the answer
        // No deletes nothing.
        store.remove(offers[0]); // No
        EXPECT_TRUE(QFileInfo::exists(left)) << "not deleted unlocked";
        EXPECT_EQ(store.offerable().size(), 1u) << "offered again";
    }
    // Space again: the next question locks it.
    RecoveryStore store;
    // The fault of the last round is still set here, so this store first meets the copy unlocked.
    // Asking the same store again after the fault is lifted must lock it.
    ASSERT_EQ(store.offerable().size(), 1u);
    RecoveryStore::setLockFaultForTesting({});
    const auto offers = store.offerable();
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_FALSE(offers[0].lockFailed);
    EXPECT_TRUE(offers[0].lockNote().isEmpty());
    RecoveryStore other;
    EXPECT_TRUE(other.offerable().empty()) << "locked now";
    store.remove(offers[0]);
    EXPECT_EQ(filesIn(folder()), QStringList());
}

TEST_F(RecoveryStoreTest, AnAdoptedCopyThatCouldNotBeLockedIsLockedByTheFirstWrite)
{
    const QString left
        = leaveCopy(QStringLiteral("left"), QStringLiteral("recovered"), QDateTime::currentDateTimeUtc());
    RecoveryStore::setLockFaultForTesting([](const QString&) { return ENOSPC; });
    RecoveryStore store;
    QStringList reasons;
    QObject::connect(&store, &RecoveryStore::failed, [&](const QString&, const QString& r) { reasons << r; });
    auto offers = store.offerable();
    ASSERT_EQ(offers.size(), 1u);
    store.adopt(offers[0]);
    EXPECT_EQ(store.copyPath(), left);
    // The copy is the store's own now, but the rule against deleting without a lock still holds.
    store.discard();
    EXPECT_TRUE(QFileInfo::exists(left)) << "not deleted unlocked";
    store.schedule(snapshotOf(QStringLiteral("edited on a full disk")), {});
    store.waitForIdle();
    ASSERT_TRUE(waitFor([&] { return !reasons.isEmpty(); }));
    // A failed write gives the system's wording for a full disk, not the one used in an offer's
    // lock note.
    EXPECT_EQ(reasons, QStringList { QStringLiteral("no space left on device") });
    // The write stopped before it touched the file, so the recovered work is still whole.
    EXPECT_EQ(recoverycopy::read(zarntest::TempDir::read(left))->document.text, QStringLiteral("recovered"));

    RecoveryStore::setLockFaultForTesting({});
    // The store has kept the adopted path through the discard and the failed write, and now locks
    // that file and writes over it.
    store.schedule(snapshotOf(QStringLiteral("recovered, then edited")), {});
    store.waitForIdle();
    EXPECT_EQ(recoverycopy::read(zarntest::TempDir::read(left))->document.text,
        QStringLiteral("recovered, then edited"));
    RecoveryStore other;
    EXPECT_TRUE(other.offerable().empty()) << "held as this run's own";
    store.discard();
    EXPECT_EQ(filesIn(folder()), QStringList());

    // Space back before any write: the discard locks it and deletes it.
    const QString again
        = leaveCopy(QStringLiteral("again"), QStringLiteral("x"), QDateTime::currentDateTimeUtc());
    RecoveryStore::setLockFaultForTesting([](const QString&) { return ENOSPC; });
    RecoveryStore third;
    offers = third.offerable();
    ASSERT_EQ(offers.size(), 1u);
    third.adopt(offers[0]);
    // The space returns after the copy was adopted and before it was written, so the discard is
    // the first call that can lock it.
    RecoveryStore::setLockFaultForTesting({});
    third.discard();
    EXPECT_FALSE(QFileInfo::exists(again));
}

// The same on a real full file system, where QLockFile tells only that it
// failed: a tmpfs of a few pages, filled.
TEST_F(RecoveryStoreTest, OnAFullDiskTheCopyIsOfferedUnlocked)
{
    zarntest::TempDir mountPoint;
    const QByteArray point = QFile::encodeName(mountPoint.path());
    // Mounting needs root and may be refused even then, so either case skips the test.
    if (::geteuid() != 0
        || ::mount("tmpfs", point.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=128k,mode=0700") != 0)
        GTEST_SKIP() << "needs a small tmpfs of its own (root)";
    // Made after mountPoint and so destroyed before it: the file system is detached before the
    // folder under it is removed. A lazy detach works even while something in it is still open.
    struct Unmount {
        QByteArray point;
        ~Unmount() { ::umount2(point.constData(), MNT_DETACH); }
    } unmount { point };
    const QString folder = mountPoint.path() + QStringLiteral("/recovery");
    // Planted while there is still room, since nothing can be written once the filler is in place.
    const QString left = leaveCopyIn(
        folder, QStringLiteral("left"), QStringLiteral("work"), QDateTime::currentDateTimeUtc());
    // Lies beside the recovery folder and not in it, so it doesn't appear in the listing at the
    // end.
    const int fd = ::open((point + "/filler").constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray page(4096, 'f');
    // 128k is 32 pages of 4096 bytes, so a few dozen writes fill it and the next one fails.
    while (::write(fd, page.constData(), size_t(page.size())) > 0) { }
    ::close(fd);
    {
        // The store ends with this block, so the listing after it also shows what its destruction
        // leaves.
        RecoveryStore store(folder);
        QStringList reasons;
        QObject::connect(
            &store, &RecoveryStore::failed, [&](const QString&, const QString& r) { reasons << r; });
        const auto offers = store.offerable();
        ASSERT_EQ(offers.size(), 1u);
        EXPECT_TRUE(offers[0].lockFailed);
        EXPECT_EQ(offers[0].lockReason, QStringLiteral("the disk is full"));
        // Reading works although nothing can be written, which is why the copy is worth offering.
        ASSERT_TRUE(store.open(offers[0]));
        store.schedule(snapshotOf(QStringLiteral("more")), {});
        store.waitForIdle();
        ASSERT_TRUE(waitFor([&] { return !reasons.isEmpty(); }));
        EXPECT_EQ(reasons, QStringList { QStringLiteral("no space left on device") });
    }
    EXPECT_EQ(filesIn(folder), QStringList { QStringLiteral("left.zarnrecovery") })
        << "no probe or lock left";
}

// ---- another process ----------------------------------------------------------------

// Run only as the child of the test below: holds a copy until it is killed.
TEST(RecoveryChild, DISABLED_HoldsACopyUntilKilled)
{
    if (qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP();
    ScriptDocument d;
    d.setText(QStringLiteral("unsaved\r\nwork"));
    d.applyColorRuns({ { 0, 7, zarn::colorValue(1, 2, 3) } });
    d.setCaret(3);
    RecoveryStore store;
    store.schedule(d.recoverySnapshot(), QStringLiteral("/scripts/child.txt"));
    store.waitForIdle();
    // std::endl flushes. Output to a pipe is buffered, and without the flush the parent would wait
    // in vain for the word.
    std::cout << "ready" << std::endl;
    // Killed long before; the limit only keeps an orphan from living on.
    QThread::sleep(60);
}

TEST_F(RecoveryStoreTest, ACopyOfAKilledEditorIsOfferedOnlyOnceItIsGone)
{
    // QProcess starts the child with clone(CLONE_VM | CLONE_VFORK); ThreadSanitizer
    // takes that for a fork and, in the borrowed memory, stops following this
    // thread's locks for good, so every later lock looks like a race.
    if (zarntest::kThreadSanitizer)
        GTEST_SKIP() << "ThreadSanitizer cannot follow Qt's vfork child";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    // The child must use the same recovery folder as this test, or its copy would not be seen
    // here.
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path());
    child.setProcessEnvironment(env);
    // Starts this same test program again, narrowed to the child's test, which is disabled by its
    // name and so needs the second option.
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=RecoveryChild.*"),
            QStringLiteral("--gtest_also_run_disabled_tests") });
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    // The test framework prints lines of its own first and output comes in pieces, so it is
    // gathered until the word appears. Twenty seconds without output end the loop.
    while (!out.contains("ready") && child.waitForReadyRead(20000))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("ready")) << out.toStdString();

    RecoveryStore store;
    EXPECT_EQ(copiesIn(folder()).size(), 1);
    EXPECT_TRUE(store.offerable().empty()) << "the child is running";
    child.kill(); // SIGKILL: no destructor, no unlock
    // The child must really be gone before the question, since the copy counts as in use while its
    // owner runs.
    ASSERT_TRUE(child.waitForFinished());
    const auto offers = store.offerable();
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].fileName, QStringLiteral("/scripts/child.txt"));
    const auto copy = store.open(offers[0]);
    ASSERT_TRUE(copy);
    ScriptDocument back;
    back.restoreRecovered(copy->document, copy->plainFormat, copy->defaults);
    EXPECT_EQ(back.text(), QStringLiteral("unsaved\r\nwork"));
    // The run covers 0 to 6, so 6 is its last position. The line break is at 7, and the "w" at 8
    // has no colour.
    EXPECT_EQ(back.colors().colorAt(6), zarn::colorValue(1, 2, 3));
    EXPECT_EQ(back.colors().colorAt(8), std::nullopt);
    // No line break comes before the caret, so its offset in CR LF text equals its raw position.
    EXPECT_EQ(copy->caret, 3);
}

// ---- when copies are written ---------------------------------------------------------

class RecoveryKeeperTest : public RecoveryStoreTest {
protected:
    // `pause` is the quiet time after an edit before a copy is due, and `longest` caps the wait
    // while edits keep coming. Tests set the one they don't examine to a minute, which keeps it
    // out of the way.
    std::unique_ptr<RecoveryKeeper> keeper(std::chrono::milliseconds pause, std::chrono::milliseconds longest)
    {
        // The source is called when a copy is due and returns what to write, or nullopt for
        // nothing. It refers to the fixture, so the keeper must not outlive the test.
        auto k
            = std::make_unique<RecoveryKeeper>([this](DocumentSnapshot) -> std::optional<zarn::RecoveryJob> {
                  // Counted before the check, so a request that yields nothing is counted too.
                  ++m_asked;
                  if (!m_changed)
                      return std::nullopt;
                  return zarn::RecoveryJob { snapshotOf(QStringLiteral("copy %1").arg(m_asked)),
                      QStringLiteral("/k.txt") };
              });
        k->setIntervals(pause, longest);
        return k;
    }
    // Edits every few milliseconds for `ms`.
    void type(RecoveryKeeper& k, int ms)
    {
        QElapsedTimer t;
        t.start();
        // A round takes from 4 to about 9 milliseconds, far less than the 300 millisecond pause
        // the typing test sets, so that pause cannot run out between two edits.
        while (t.elapsed() < ms) {
            k.documentEdited();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(4);
        }
    }
    int m_asked = 0;
    bool m_changed = true;
};

TEST_F(RecoveryKeeperTest, ACopyFollowsAPauseOnce)
{
    auto k = keeper(std::chrono::milliseconds(40), std::chrono::seconds(60));
    k->documentEdited();
    // The edit only starts the wait; the source isn't asked within the call.
    EXPECT_EQ(m_asked, 0);
    ASSERT_TRUE(waitFor([&] { return m_asked == 1; }));
    k->store().waitForIdle();
    EXPECT_EQ(copiesIn(folder()).size(), 1);
    // Five times the pause, so a timer that repeated would have fired again by now.
    waitFor([] { return false; }, 200);
    EXPECT_EQ(m_asked, 1) << "no edit, no copy";
}

// The buffers of the copy are made on the worker at the first edit, so the
// window's part fills pages the process has.
TEST_F(RecoveryKeeperTest, TheFirstEditReadiesTheCopysBuffers)
{
    // With both intervals at a minute no copy falls due, so a spare found here comes from the edit
    // and not from a written copy.
    auto k = keeper(std::chrono::seconds(60), std::chrono::seconds(60));
    k->documentEdited(200000);
    k->store().waitForIdle();
    EXPECT_GE(k->store().takeSpare().capacity(), 200000);
    // The spare was taken just above, and a further edit doesn't order another.
    k->documentEdited(200000);
    k->store().waitForIdle();
    EXPECT_EQ(k->store().takeSpare().capacity(), 0) << "once until the copy is written";
    EXPECT_EQ(m_asked, 0);
}

TEST_F(RecoveryKeeperTest, TypingThatGoesOnIsKeptWithinTheLongestWait)
{
    // The pause never comes while typing goes on.
    auto slow = keeper(std::chrono::milliseconds(300), std::chrono::seconds(60));
    type(*slow, 400);
    EXPECT_EQ(m_asked, 0);
    // This keeper counts in the same m_asked. Left waiting, its 300 milliseconds would run out
    // during the typing below and add to the count.
    slow->discard();

    // The pause is now longer than the longest wait, so the cap alone can bring about a copy while
    // typing goes on.
    auto k = keeper(std::chrono::milliseconds(300), std::chrono::milliseconds(100));
    type(*k, 700);
    // 700 milliseconds with a cap of 100 allow about seven copies. The lower bound leaves room for
    // a slow machine, and the upper one catches a copy made at each edit.
    EXPECT_GE(m_asked, 2);
    EXPECT_LE(m_asked, 8);
}

TEST_F(RecoveryKeeperTest, DiscardCancelsADueCopyAndDeletesTheLastOne)
{
    auto k = keeper(std::chrono::milliseconds(20), std::chrono::seconds(60));
    k->documentEdited();
    ASSERT_TRUE(waitFor([&] { return m_asked == 1; }));
    k->store().waitForIdle();
    ASSERT_EQ(copiesIn(folder()).size(), 1);
    k->documentEdited();
    k->discard();
    // More than seven times the pause, so a copy that was still due would have been asked for.
    waitFor([] { return false; }, 150);
    EXPECT_EQ(m_asked, 1);
    EXPECT_EQ(filesIn(folder()), QStringList());

    // A source with nothing to keep writes nothing.
    m_changed = false;
    k->documentEdited();
    // The source is still asked, but its nullopt must leave the folder empty, without even a lock.
    ASSERT_TRUE(waitFor([&] { return m_asked == 2; }));
    k->store().waitForIdle();
    EXPECT_EQ(filesIn(folder()), QStringList());
}

} // namespace
