#pragma once

#include "app/recoverycopy.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QLockFile;

namespace zarn {

// A copy found at start that no running editor holds.
struct RecoveryOffer {
    QString path; // the copy's own file
    QString fileName; // the document's; empty for an unnamed document
    QDateTime savedAt; // UTC; for a damaged copy, when its file was written
    QString error; // why it cannot be read; empty when it can
    // Its lock could not be made for want of space ("the disk is full"):
    // no running editor holds it, but this run does not either until a
    // lock can be taken, so it is not deleted before then.
    bool lockFailed = false;
    QString lockReason;
    bool damaged() const { return !error.isEmpty(); }
    // "It could not be locked: the disk is full."; empty when it is locked.
    QString lockNote() const;
};

// The recovery folder and this run's copy in it. Each running editor owns
// its copy, "<id>.zarnrecovery", and holds it with a lock file beside it
// that dies with the process. The folder must be the user's own, no link,
// and writable by no one else: what is read from it comes back as the
// user's work. Copies, locks and temporary files are the user's alone
// (0600). Copies are serialised and written on a
// worker thread the store owns; nothing here blocks for a write but
// discard() and adopt(), which wait for one in flight. Nothing is created
// on disk before the first schedule(); no call throws.
class RecoveryStore : public QObject {
    Q_OBJECT
public:
    // GenericDataLocation + "/zarn-edit/recovery" (the application name
    // has a space, which AppLocalDataLocation would carry into the path).
    static QString defaultFolder();
    static constexpr char kSuffix[] = ".zarnrecovery";

    // Test seam: asked before each lock file is made; a non-zero errno
    // fails the making with it, as the file system would. Empty: no seam.
    using LockFault = std::function<int(const QString& lockFile)>;
    static void setLockFaultForTesting(LockFault fault);

    explicit RecoveryStore(const QString& folder = defaultFolder(), QObject* parent = nullptr);
    // Waits for a write in flight and drops a pending one; the copy stays
    // for a later start.
    ~RecoveryStore() override;

    QString folder() const { return m_folder; }
    // This run's copy, written or not: a fresh name or an adopted copy's.
    QString copyPath() const;

    // Writes the snapshot as this run's copy on the worker, stamped now;
    // a pending write that has not begun gives way to it.
    void schedule(DocumentSnapshot snapshot, const QString& fileName);
    // Deletes this run's copy: a pending write is dropped and one in flight
    // stopped or waited for, so no write lands after this returns.
    void discard();
    // Until the worker has written or dropped everything scheduled.
    void waitForIdle();
    // The buffers of a snapshot already written, or made ready by
    // prepareSpare(), for the next snapshot to fill (empty when there are
    // none): at 10 MB, copying into pages the process has is several times
    // faster than into new ones. Dropped by discard().
    DocumentSnapshot takeSpare();
    // Has the worker make buffers ready for a snapshot of up to about
    // `characters`, unless a spare or a write will leave some.
    void prepareSpare(int characters);

    // The copies no running editor holds, newest first, damaged ones among
    // them. Each stays locked for this run until adopt, remove, release or
    // setAside; asking again lists them again. A folder others could write
    // is reported through failed() and offers nothing.
    std::vector<RecoveryOffer> offerable();
    // The whole copy, read again from its file.
    std::optional<RecoveryCopy> open(const RecoveryOffer& offer, QString* error = nullptr) const;
    // Its work is back in the window: the copy becomes this run's, kept
    // until a fresh one is written over it. A write still pending is
    // dropped; a copy this run had written is kept for a later start. A
    // copy that could not be locked is locked by the first write.
    void adopt(const RecoveryOffer& offer);
    // Deletes an offered copy; one that still cannot be locked is kept.
    void remove(const RecoveryOffer& offer);
    // Keeps an offered copy for a later start and lets its lock go.
    void release(const RecoveryOffer& offer);
    // Moves a copy that cannot be read into the folder's "damaged" folder
    // (else renames it with ".damaged" where it is), so it is kept and never
    // offered again. Returns the folder that holds it.
    QString setAside(const RecoveryOffer& offer);

signals:
    // The first time in a run the folder cannot be made or used, or a copy
    // cannot be written; never again in that run. Delivered on the store's
    // thread.
    void failed(const QString& folder, const QString& reason);

private:
    struct Job {
        DocumentSnapshot document;
        QString fileName;
        QDateTime takenAt;
        quint64 generation = 0;
    };
    void run();
    void warmUp(std::unique_lock<std::mutex>& lock);
    void write(Job& job, const QString& path);
    void report(const QString& reason);
    // With the worker idle and m_mutex held: deletes this run's copy and
    // lets its lock go.
    void dropOwnCopy();
    // An offered copy's lock, taken now if it could not be at the offer;
    // nothing when the copy was not offered.
    std::optional<std::unique_ptr<QLockFile>> takeHeld(const QString& path);
    // Drops the pending write into *dropped and waits for one in flight.
    void cancelWrites(std::unique_lock<std::mutex>& lock, std::optional<Job>* dropped);

    const QString m_folder;
    QString m_path; // changed only with the worker idle
    std::unique_ptr<QLockFile> m_lock; // this run's; the worker's while it writes
    bool m_adoptedUnlocked = false; // m_path is an adopted copy m_lock does not hold yet
    std::map<QString, std::unique_ptr<QLockFile>> m_held; // offered copies; null: not lockable yet
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<Job> m_pending;
    DocumentSnapshot m_spare;
    bool m_writing = false;
    int m_warmUp = 0; // characters the worker is to make a spare for
    bool m_warming = false;
    quint64 m_discards = 0; // a spare made before a discard is not kept
    bool m_stopping = false;
    quint64 m_generation = 0; // of the latest schedule
    std::atomic<quint64> m_cancelled { 0 }; // writes up to this one are dropped
    std::atomic<bool> m_reported { false };
    std::thread m_worker;
};

// What the window hands over for one copy.
struct RecoveryJob {
    DocumentSnapshot document;
    QString fileName;
};

// When copies are written: a pause after the last edit (2 s), and no more
// than the longest wait (30 s) after the first edit not yet in a copy, so
// typing that goes on is still kept. Owns the store.
class RecoveryKeeper : public QObject {
    Q_OBJECT
public:
    // Called on the window's thread when a copy is due, with buffers to
    // fill (ScriptDocument::recoverySnapshot(spare)); nothing: no copy.
    using Source = std::function<std::optional<RecoveryJob>(DocumentSnapshot spare)>;

    explicit RecoveryKeeper(
        Source source, const QString& folder = RecoveryStore::defaultFolder(), QObject* parent = nullptr);

    RecoveryStore& store() { return m_store; }
    void setIntervals(std::chrono::milliseconds pause, std::chrono::milliseconds longest);

    // An unsaved change was made; `characters`, the document's length,
    // lets the worker ready the buffers of the copy before it is due.
    void documentEdited(int characters = 0);
    // The changes are gone or safe: no copy is due, this run's is deleted.
    void discard();

signals:
    // The store's failed(), once a run.
    void failed(const QString& folder, const QString& reason);

private:
    void writeCopy();

    Source m_source;
    RecoveryStore m_store;
    QTimer m_pause;
    QTimer m_longest;
};

} // namespace zarn
