#include "filewatch.h"

#include "document/filestore.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>

namespace zarn {

namespace {

// A file written without pause for this many settle times is judged all
// the same, or a log kept open by another program would never be.
constexpr int kMaxSettleRounds = 20;

// Nothing has touched the file for the settle time: there is nothing to
// wait for. A missing file gives no such proof (it may be back soon).
bool heldStill(const FileIdentity& id, int settleMs)
{
    if (!id.exists)
        return false;
    const qint64 nowNs = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    return nowNs - std::max(id.mtimeNs, id.ctimeNs) >= qint64(settleMs) * 1'000'000;
}

} // namespace

FileWatch::Hold::Hold(FileWatch* watch)
    : m_watch(watch)
{
    ++watch->m_holds;
}

FileWatch::Hold::Hold(Hold&& other) noexcept
    : m_watch(other.m_watch)
{
    other.m_watch.clear();
}

FileWatch::Hold& FileWatch::Hold::operator=(Hold&& other) noexcept
{
    if (this != &other) {
        release();
        m_watch = other.m_watch;
        other.m_watch.clear();
    }
    return *this;
}

FileWatch::Hold::~Hold()
{
    release();
}

void FileWatch::Hold::release()
{
    FileWatch* watch = m_watch;
    m_watch.clear();
    if (watch && --watch->m_holds == 0)
        watch->scheduleDelivery();
}

FileWatch::FileWatch(QObject* parent)
    : FileWatch(Options {}, parent)
{
}

FileWatch::FileWatch(const Options& options, QObject* parent)
    : QObject(parent)
    , m_options(options)
{
    m_settle.setSingleShot(true);
    m_delivery.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &FileWatch::settled);
    connect(&m_delivery, &QTimer::timeout, this, &FileWatch::deliver);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& changed) {
        if (changed == m_path)
            check();
    });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& changed) {
        if (changed == m_folder)
            check();
    });
}

FileWatch::~FileWatch() = default;

void FileWatch::watch(const QString& path, const FileIdentity& identity)
{
    stop();
    m_path = path;
    m_folder = QFileInfo(path).absolutePath();
    m_recorded = identity;
    rewatch();
}

void FileWatch::recordOwnSave(const FileIdentity& identity)
{
    if (m_path.isEmpty())
        return;
    accept(identity);
    rewatch();
}

void FileWatch::stop()
{
    clearJudgements();
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    m_path.clear();
    m_folder.clear();
    m_recorded = {};
    m_watchedInode = 0;
}

void FileWatch::check()
{
    rewatch();
    look();
}

bool FileWatch::differsFromRecorded(const QString& target)
{
    if (m_path.isEmpty() || (target != m_path && !filestore::isSameFile(target, m_path)))
        return false;
    FileIdentity now;
    switch (judgeFile(m_path, m_recorded, &now)) {
    case FileChange::Same:
        accept(now);
        return false;
    case FileChange::Missing:
        return false;
    case FileChange::Changed:
        break;
    }
    return true;
}

FileWatch::Hold FileWatch::hold()
{
    return Hold(this);
}

void FileWatch::noteTyping()
{
    m_typing.setRemainingTime(m_options.typingPauseMs);
}

void FileWatch::setAskGate(std::function<bool()> canAsk)
{
    m_canAsk = std::move(canAsk);
}

// An atomic save, ours or another program's, puts a new inode behind the
// path, and a watch stays on the inode it was given: follow the path.
void FileWatch::rewatch()
{
    if (!m_options.notifications || m_path.isEmpty())
        return;
    const FileIdentity now = FileIdentity::stat(m_path);
    const bool watched = m_watcher.files().contains(m_path);
    if (watched && (!now.exists || now.inode != m_watchedInode))
        m_watcher.removePath(m_path);
    if (now.exists && (!watched || now.inode != m_watchedInode)) {
        m_watcher.addPath(m_path);
        m_watchedInode = now.inode;
    }
    // The folder sees a file deleted and created again, which the file's
    // own watch cannot.
    if (!m_watcher.directories().contains(m_folder) && QFileInfo(m_folder).isDir())
        m_watcher.addPath(m_folder);
}

void FileWatch::look()
{
    if (m_path.isEmpty() || m_settle.isActive())
        return;
    const FileIdentity now = FileIdentity::stat(m_path);
    if (isKnown(now))
        return;
    m_probe = now;
    m_settleRounds = 0;
    if (heldStill(now, m_options.settleMs))
        judge();
    else
        m_settle.start(m_options.settleMs);
}

void FileWatch::settled()
{
    const FileIdentity now = FileIdentity::stat(m_path);
    if (!now.sameStat(m_probe) && ++m_settleRounds < kMaxSettleRounds) {
        m_probe = now;
        m_settle.start(m_options.settleMs);
        return;
    }
    judge();
}

void FileWatch::judge()
{
    FileIdentity now;
    const FileChange change = judgeFile(m_path, m_recorded, &now);
    // Nothing recorded and nothing there: no loss to tell.
    if (change == FileChange::Same || (change == FileChange::Missing && !m_recorded.exists)) {
        accept(now);
        return;
    }
    if (m_hasAnnounced && now.sameContent(m_announced)) {
        // Told already; only its stat fields moved (a touch).
        m_announced = now;
        m_pending = Pending::None;
        return;
    }
    m_pending = change == FileChange::Missing ? Pending::Removed : Pending::Changed;
    m_pendingIdentity = now;
    scheduleDelivery();
}

void FileWatch::deliver()
{
    if (m_pending == Pending::None)
        return;
    if (!mayAsk()) {
        scheduleDelivery();
        return;
    }
    // Moved again while it waited: what is told must be what is there.
    if (!FileIdentity::stat(m_path).sameStat(m_pendingIdentity)) {
        m_pending = Pending::None;
        look();
        return;
    }
    const Pending told = m_pending;
    const QString path = m_path;
    m_pending = Pending::None;
    m_announced = m_pendingIdentity;
    m_hasAnnounced = true;
    // The handler asks a modal question: the hold keeps any judgement made
    // meanwhile for after it, and the hold's end delivers it.
    const Hold asking = hold();
    if (told == Pending::Changed)
        emit changedOnDisk(path);
    else
        emit removedFromDisk(path);
}

void FileWatch::scheduleDelivery()
{
    if (m_pending == Pending::None || m_holds > 0)
        return;
    int wait = 0;
    if (!m_typing.hasExpired())
        wait = int(std::max<qint64>(1, m_typing.remainingTime()));
    else if (m_canAsk && !m_canAsk())
        wait = m_options.retryMs;
    m_delivery.start(wait);
}

void FileWatch::accept(const FileIdentity& identity)
{
    clearJudgements();
    m_recorded = identity;
}

void FileWatch::clearJudgements()
{
    m_settle.stop();
    m_delivery.stop();
    m_pending = Pending::None;
    m_hasAnnounced = false;
}

bool FileWatch::mayAsk() const
{
    return m_holds == 0 && m_typing.hasExpired() && (!m_canAsk || m_canAsk());
}

// Equal stat fields prove nothing moved, unless the identity is recent.
bool FileWatch::isKnown(const FileIdentity& onDisk) const
{
    const auto provenBy = [&](const FileIdentity& id) { return !id.recent && onDisk.sameStat(id); };
    return provenBy(m_recorded) || (m_hasAnnounced && provenBy(m_announced))
        || (m_pending != Pending::None && onDisk.sameStat(m_pendingIdentity));
}

} // namespace zarn
