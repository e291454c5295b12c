#include "recoverystore.h"

#include "document/filestore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {

namespace {

constexpr char kLockSuffix[] = ".lock";
constexpr char kDamaged[] = "damaged";

QString reasonFor(int err)
{
    if (err == EACCES || err == EPERM)
        return QStringLiteral("permission denied");
    QString s = QString::fromLocal8Bit(std::strerror(err));
    if (!s.isEmpty())
        s[0] = s[0].toLower();
    return s;
}

// A missing parent of the folder; any mode the user's umask gives.
bool makeParent(const QString& path, QString* reason)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st { };
    if (::stat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        *reason = reasonFor(ENOTDIR);
        return false;
    }
    const QString parent = QFileInfo(path).absolutePath();
    if (parent != path && !makeParent(parent, reason))
        return false;
    if (::mkdir(native.constData(), 0755) != 0 && errno != EEXIST) {
        *reason = reasonFor(errno);
        return false;
    }
    return true;
}

// What is read from the folder comes back as the user's work, so nobody
// else may have put it there or be able to swap the folder for another.
bool isPrivate(const struct stat& st, QString* reason)
{
    if (S_ISLNK(st.st_mode))
        *reason = QStringLiteral("the folder is a symbolic link");
    else if (!S_ISDIR(st.st_mode))
        *reason = reasonFor(ENOTDIR);
    else if (st.st_uid != ::geteuid())
        *reason = QStringLiteral("the folder belongs to another user");
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        *reason = QStringLiteral("the folder can be written by other users");
    else
        return true;
    return false;
}

// Makes the folder, 0700, and any missing parent; one that is there must
// pass isPrivate().
bool makeFolder(const QString& path, QString* reason)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st { };
    if (::lstat(native.constData(), &st) != 0) {
        if (errno != ENOENT) {
            *reason = reasonFor(errno);
            return false;
        }
        const QString parent = QFileInfo(path).absolutePath();
        if (parent != path && !makeParent(parent, reason))
            return false;
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            *reason = reasonFor(errno);
            return false;
        }
        // Made by another run meanwhile, perhaps not by us.
        if (::lstat(native.constData(), &st) != 0) {
            *reason = reasonFor(errno);
            return false;
        }
    }
    return isPrivate(st, reason);
}

RecoveryStore::LockFault& lockFault()
{
    static RecoveryStore::LockFault fault;
    return fault;
}

bool isSpaceError(int err)
{
    return err == ENOSPC || err == EDQUOT;
}

// A lock that could not be made for no reason the system would tell.
constexpr int kUnknownLockError = -1;

// QLockFile says only "unknown error" when the disk is full, and removes
// what it made; a small file of the same kind tells why.
int whyUnlockable(const QString& lockFile)
{
    const QByteArray probe = QFile::encodeName(
        lockFile + QStringLiteral(".%1.probe").arg(QRandomGenerator::system()->generate64(), 0, 16));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    // As long as a lock's contents: the process, its name and its host.
    const char bytes[128] = {};
    int err = kUnknownLockError;
    const ssize_t n = ::write(fd, bytes, sizeof bytes);
    if (n < 0)
        err = errno;
    else if (n < ssize_t(sizeof bytes))
        err = ENOSPC;
    ::close(fd);
    ::unlink(probe.constData());
    return err;
}

// This run's lock on a copy, or nothing and why: EEXIST when another
// editor holds it, else the errno that kept the lock file from being made.
std::unique_ptr<QLockFile> lockFor(const QString& copy, int* error = nullptr)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    const QString name = copy + QLatin1String(kLockSuffix);
    if (const RecoveryStore::LockFault& fault = lockFault()) {
        if ((err = fault(name)) != 0)
            return nullptr;
    }
    auto lock = std::make_unique<QLockFile>(name);
    // A lock is stale only when its process is gone, however old it is.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        err = 0;
        // QLockFile makes it with the umask's mode.
        ::chmod(QFile::encodeName(name).constData(), 0600);
        return lock;
    }
    switch (lock->error()) {
    case QLockFile::LockFailedError:
        err = EEXIST;
        break;
    case QLockFile::PermissionError:
        err = EACCES;
        break;
    default:
        err = whyUnlockable(name);
        break;
    }
    return nullptr;
}

QString lockReason(int err)
{
    if (err == EEXIST)
        return QStringLiteral("the copy is locked by another editor");
    if (err == kUnknownLockError)
        return QStringLiteral("the copy cannot be locked");
    return reasonFor(err);
}

// For the question at start, where the copy is offered all the same.
QString spaceReason(int err)
{
    return err == EDQUOT ? QStringLiteral("the disk quota is used up") : QStringLiteral("the disk is full");
}

// A copy's file is made 0600 before QSaveFile writes it, since QSaveFile
// gives a new file (and its temporary file) the umask's mode but keeps
// that of one that is there; an older copy is made private too. Tells
// whether it made the file, which is then still empty.
bool makePrivateFile(const QString& path, bool* created, QString* reason)
{
    const QByteArray native = QFile::encodeName(path);
    *created = false;
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        *created = true;
        return true;
    }
    struct stat st { };
    if (errno != EEXIST || ::lstat(native.constData(), &st) != 0) {
        *reason = reasonFor(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *reason = QStringLiteral("not a regular file");
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), st.st_mode & 0700) != 0) {
        *reason = reasonFor(errno);
        return false;
    }
    return true;
}

// The random part is padded to 16 hex digits: process 4242 with the value 255 gives
// 4242-00000000000000ff and the suffix. It keeps apart two stores of one process, and runs that
// get the same process id.
QString freshName()
{
    return QStringLiteral("%1-%2%3")
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
        .arg(QLatin1String(RecoveryStore::kSuffix));
}

} // namespace

QString RecoveryOffer::lockNote() const
{
    if (!lockFailed)
        return {};
    return QStringLiteral("It could not be locked: ") + lockReason + QLatin1Char('.');
}

void RecoveryStore::setLockFaultForTesting(LockFault fault)
{
    lockFault() = std::move(fault);
}

QString RecoveryStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/zarn-edit/recovery");
}

RecoveryStore::RecoveryStore(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(QDir::cleanPath(folder))
    , m_path(QDir(m_folder).filePath(freshName()))
{
    m_worker = std::thread([this] { run(); });
}

RecoveryStore::~RecoveryStore()
{
    {
        std::lock_guard l(m_mutex);
        // A job not yet begun is dropped, while a write under way runs to its end before join()
        // returns. The copy on disk stays.
        m_stopping = true;
        m_pending.reset();
    }
    m_wake.notify_all();
    m_worker.join();
}

QString RecoveryStore::copyPath() const
{
    std::lock_guard l(m_mutex);
    return m_path;
}

// ---- writing ------------------------------------------------------------------

void RecoveryStore::schedule(DocumentSnapshot snapshot, const QString& fileName)
{
    std::optional<Job> superseded;
    {
        std::lock_guard l(m_mutex);
        // A newer snapshot replaces one still waiting, so at most one job waits. The old document
        // becomes the spare if there is none, else it is freed after the lock is let go.
        superseded = std::move(m_pending);
        // The time is that of the snapshot, not of the write.
        m_pending = Job { std::move(snapshot), fileName, QDateTime::currentDateTimeUtc(), ++m_generation };
        if (superseded && m_spare.text.isNull())
            m_spare = std::move(superseded->document);
    }
    m_wake.notify_one();
}

void RecoveryStore::run()
{
    std::unique_lock l(m_mutex);
    for (;;) {
        m_wake.wait(l, [this] { return m_stopping || m_pending || m_warmUp > 0; });
        if (m_stopping)
            return;
        if (!m_pending) {
            warmUp(l);
            continue;
        }
        Job job = std::move(*m_pending);
        m_pending.reset();
        // Set before the lock is let go, so that cancelWrites() cannot slip in between and miss
        // this write.
        m_writing = true;
        const QString path = m_path;
        l.unlock();
        write(job, path);
        l.lock();
        if (m_spare.text.isNull() && !m_stopping)
            m_spare = std::move(job.document);
        l.unlock();
        // Anything not kept is freed here, off the window's thread.
        job = Job {};
        l.lock();
        m_writing = false;
        m_idle.notify_all();
    }
}

// Entered and left with the lock held, but the memory is prepared without it. A discard() in the
// meantime changes m_discards, and the new buffer is then dropped instead of kept.
void RecoveryStore::warmUp(std::unique_lock<std::mutex>& lock)
{
    const int characters = std::exchange(m_warmUp, 0);
    const quint64 discards = m_discards;
    m_warming = true;
    lock.unlock();
    DocumentSnapshot made;
    made.reserve(characters);
    // Every page written, so that it is the process's.
    made.text.resize(made.capacity());
    std::memset(static_cast<void*>(made.text.data()), 0, size_t(made.text.size()) * sizeof(QChar));
    lock.lock();
    if (m_discards == discards && m_spare.text.capacity() < characters)
        std::swap(m_spare, made);
    m_warming = false;
    m_idle.notify_all();
    lock.unlock();
    made = DocumentSnapshot {};
    lock.lock();
}

void RecoveryStore::write(Job& job, const QString& path)
{
    const quint64 generation = job.generation;
    const auto keepGoing = [this, generation] { return m_cancelled.load() < generation; };
    QString reason;
    if (!makeFolder(m_folder, &reason)) {
        report(reason);
        return;
    }
    if (!m_lock) {
        int err = 0;
        auto lock = lockFor(path, &err);
        if (!lock) {
            report(lockReason(err));
            return;
        }
        m_lock = std::move(lock);
    }
    bool created = false;
    if (!makePrivateFile(path, &created, &reason)) {
        report(reason);
        return;
    }
    // Streamed through the writer, so the worker holds a piece of the copy
    // at a time; the header, which needs all of it, goes in last.
    filestore::AtomicWriter out(path);
    bool ok = out.open(&reason);
    if (ok) {
        const auto header = recoverycopy::stream(
            job.document, job.fileName, job.takenAt,
            [&](QByteArrayView piece) { return out.write(piece, &reason); }, keepGoing);
        ok = header && keepGoing() && out.rewrite(0, QByteArrayView(header->data(), header->size()), &reason)
            && out.commit(&reason);
    }
    if (ok)
        return;
    // The empty file made for it is no copy.
    if (created)
        QFile::remove(path);
    // A cancelled write is no failure.
    if (!reason.isEmpty())
        report(reason);
}

void RecoveryStore::report(const QString& reason)
{
    // A later failure finds the flag set and stays silent, so a full disk does not report at each
    // write.
    if (m_reported.exchange(true))
        return;
    // Queued, so the signal is emitted on the store's own thread and not on the worker.
    QMetaObject::invokeMethod(
        this, [this, reason] { emit failed(m_folder, reason); }, Qt::QueuedConnection);
}

// Needs the lock held; the wait lets it go meanwhile. On return no write is pending or running, so
// m_lock and m_path may be changed. The dropped job goes to the caller, who can free it after
// unlocking.
void RecoveryStore::cancelWrites(std::unique_lock<std::mutex>& lock, std::optional<Job>* dropped)
{
    *dropped = std::move(m_pending);
    // A moved-from optional still counts as holding a value, so it has to be emptied separately.
    m_pending.reset();
    m_cancelled.store(m_generation);
    m_idle.wait(lock, [this] { return !m_writing; });
}

void RecoveryStore::discard()
{
    // Freed once the lock is let go.
    std::optional<Job> dropped;
    DocumentSnapshot spare;
    std::unique_lock l(m_mutex);
    cancelWrites(l, &dropped);
    dropOwnCopy();
    spare = std::move(m_spare);
    m_warmUp = 0;
    ++m_discards;
}

void RecoveryStore::prepareSpare(int characters)
{
    {
        std::lock_guard l(m_mutex);
        // A job waiting or being written leaves its document as a spare, so none is prepared then.
        if (characters <= 0 || m_pending || m_writing || m_spare.text.capacity() >= characters)
            return;
        m_warmUp = std::max(m_warmUp, characters);
    }
    m_wake.notify_one();
}

DocumentSnapshot RecoveryStore::takeSpare()
{
    std::lock_guard l(m_mutex);
    return std::exchange(m_spare, DocumentSnapshot {});
}

void RecoveryStore::waitForIdle()
{
    std::unique_lock l(m_mutex);
    m_idle.wait(l, [this] { return !m_writing && !m_pending && !m_warming && m_warmUp == 0; });
}

void RecoveryStore::dropOwnCopy()
{
    if (!m_lock && m_adoptedUnlocked)
        m_lock = lockFor(m_path);
    // Only a copy this run holds is ever deleted.
    if (!m_lock)
        return;
    m_adoptedUnlocked = false;
    QFile::remove(m_path);
    m_lock.reset();
}

// ---- copies found at start ------------------------------------------------------

std::vector<RecoveryOffer> RecoveryStore::offerable()
{
    struct stat st { };
    if (::lstat(QFile::encodeName(m_folder).constData(), &st) != 0)
        return {};
    if (QString reason; !isPrivate(st, &reason)) {
        report(reason);
        return {};
    }
    const QDir dir(m_folder);
    const QString own = copyPath();
    // Locks whose copy is gone (a run ended between the two deletions).
    const QString lockPattern = QLatin1Char('*') + QLatin1String(kSuffix) + QLatin1String(kLockSuffix);
    for (const QFileInfo& lockFile : dir.entryInfoList({ lockPattern }, QDir::Files | QDir::Hidden)) {
        const QString copy = lockFile.absoluteFilePath().chopped(int(std::strlen(kLockSuffix)));
        if (copy != own && !m_held.count(copy) && !QFileInfo::exists(copy))
            lockFor(copy);
    }
    std::vector<RecoveryOffer> offers;
    const QString pattern = QLatin1Char('*') + QLatin1String(kSuffix);
    for (const QFileInfo& file : dir.entryInfoList({ pattern }, QDir::Files | QDir::Hidden)) {
        const QString path = file.absoluteFilePath();
        if (path == own)
            continue;
        RecoveryOffer offer;
        offer.path = path;
        const auto held = m_held.find(path);
        if (held == m_held.end() || !held->second) {
            int err = 0;
            auto lock = lockFor(path, &err);
            // Reading needs no space: a full disk must not hide the work.
            if (!lock && !isSpaceError(err)) {
                m_held.erase(path);
                continue; // a running editor's
            }
            if (!lock) {
                offer.lockFailed = true;
                offer.lockReason = spaceReason(err);
            }
            m_held[path] = std::move(lock);
        }
        // Made for a first write that never came: it holds no work.
        if (file.size() == 0) {
            if (m_held[path])
                QFile::remove(path);
            m_held.erase(path);
            continue;
        }
        QByteArray bytes;
        QString error;
        if (!filestore::readFile(path, &bytes, &error)) {
            if (!QFileInfo::exists(path)) {
                m_held.erase(path); // deleted by its editor meanwhile
                continue;
            }
            offer.error = error;
        } else if (const auto copy = recoverycopy::readHeader(bytes, &error)) {
            offer.fileName = copy->fileName;
            offer.savedAt = copy->savedAt;
        } else {
            offer.error = error;
        }
        if (offer.damaged())
            offer.savedAt = file.lastModified().toUTC();
        offers.push_back(std::move(offer));
    }
    std::stable_sort(offers.begin(), offers.end(),
        [](const RecoveryOffer& a, const RecoveryOffer& b) { return a.savedAt > b.savedAt; });
    return offers;
}

// The rich text is parsed here and not in offerable(), so a copy offered without an error can
// still fail.
std::optional<RecoveryCopy> RecoveryStore::open(const RecoveryOffer& offer, QString* error) const
{
    QByteArray bytes;
    if (!filestore::readFile(offer.path, &bytes, error))
        return std::nullopt;
    return recoverycopy::read(bytes, error);
}

std::optional<std::unique_ptr<QLockFile>> RecoveryStore::takeHeld(const QString& path)
{
    const auto it = m_held.find(path);
    if (it == m_held.end())
        return std::nullopt;
    auto lock = std::move(it->second);
    m_held.erase(it);
    if (!lock)
        lock = lockFor(path);
    return lock;
}

void RecoveryStore::adopt(const RecoveryOffer& offer)
{
    auto lock = takeHeld(offer.path);
    if (!lock)
        return;
    std::optional<Job> dropped;
    std::unique_lock l(m_mutex);
    // A write still pending holds the document from before the copy came
    // back: it must not land over the copy.
    cancelWrites(l, &dropped);
    m_adoptedUnlocked = !*lock;
    m_lock = std::move(*lock);
    m_path = offer.path;
}

void RecoveryStore::remove(const RecoveryOffer& offer)
{
    if (const auto lock = takeHeld(offer.path); lock && *lock)
        QFile::remove(offer.path);
}

void RecoveryStore::release(const RecoveryOffer& offer)
{
    m_held.erase(offer.path);
}

QString RecoveryStore::setAside(const RecoveryOffer& offer)
{
    const auto lock = takeHeld(offer.path);
    const QString damaged = QDir(m_folder).filePath(QLatin1String(kDamaged));
    QString reason;
    if (makeFolder(damaged, &reason)) {
        const QString target = QDir(damaged).filePath(QFileInfo(offer.path).fileName());
        QFile::remove(target);
        if (QFile::rename(offer.path, target))
            return damaged;
    }
    QFile::rename(offer.path, offer.path + QStringLiteral(".damaged"));
    return m_folder;
}

// ---- when to write ----------------------------------------------------------------

RecoveryKeeper::RecoveryKeeper(Source source, const QString& folder, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_store(folder)
{
    m_pause.setSingleShot(true);
    m_longest.setSingleShot(true);
    setIntervals(std::chrono::seconds(2), std::chrono::seconds(30));
    connect(&m_pause, &QTimer::timeout, this, &RecoveryKeeper::writeCopy);
    connect(&m_longest, &QTimer::timeout, this, &RecoveryKeeper::writeCopy);
    connect(&m_store, &RecoveryStore::failed, this, &RecoveryKeeper::failed);
}

void RecoveryKeeper::setIntervals(std::chrono::milliseconds pause, std::chrono::milliseconds longest)
{
    m_pause.setInterval(pause);
    m_longest.setInterval(longest);
}

// Each edit restarts the pause timer but not the longest one. With an edit every second, the
// default 2-second pause never runs out, and the 30-second timer writes the copy instead.
void RecoveryKeeper::documentEdited(int characters)
{
    m_pause.start();
    if (m_longest.isActive())
        return;
    m_longest.start();
    m_store.prepareSpare(characters);
}

void RecoveryKeeper::discard()
{
    // A timeout still to come would otherwise write the copy again.
    m_pause.stop();
    m_longest.stop();
    m_store.discard();
}

void RecoveryKeeper::writeCopy()
{
    // Either timer can lead here, so both are stopped, and the next edit starts a new round.
    m_pause.stop();
    m_longest.stop();
    if (auto job = m_source(m_store.takeSpare()))
        m_store.schedule(std::move(job->document), job->fileName);
}

} // namespace zarn
