#pragma once

#include "document/fileidentity.h"

#include <QDeadlineTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

namespace zarn {

// Watches the open document's file for changes by other programs. Events
// and check() only start a look; a judgement is made once the file's size
// and times have held still for the settle time, by identity against the
// one recorded at the last load or own save, and each new identity on disk
// is told at most once. A judgement waits while the watch is held, while
// typing goes on or while the ask gate says no; the signals then come from
// the event loop, and another judgement waits until their handler returns.
class FileWatch : public QObject {
    Q_OBJECT

public:
    struct Options {
        int settleMs = 500;
        int typingPauseMs = 1000; // quiet time after noteTyping() before a question
        int retryMs = 250; // how often a judgement held by the gate looks again
        bool notifications = true; // false: only check() looks (a test seam)
    };

    enum class Pending { None, Changed, Removed };

    // Keeps judgements back while it lives (a command running, a question
    // being asked); holds nest. Moving it moves the hold.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();

    private:
        friend class FileWatch;
        explicit Hold(FileWatch* watch);
        void release();
        QPointer<FileWatch> m_watch;
    };

    explicit FileWatch(QObject* parent = nullptr);
    explicit FileWatch(const Options& options, QObject* parent = nullptr);
    ~FileWatch() override;

    // Starts watching `path` as `identity` (taken by FileIdentity::of after
    // a load, a reload or a Save As), dropping any earlier path and anything
    // pending about it.
    void watch(const QString& path, const FileIdentity& identity);
    // The identity after our own save over the watched path: it is never
    // told as a change.
    void recordOwnSave(const FileIdentity& identity);
    void stop();
    QString path() const { return m_path; }
    const FileIdentity& recorded() const { return m_recorded; }

    // Looks at the file now, for when watchers miss changes (inotify
    // limits, network file systems): call it when the window is activated.
    void check();

    // Before writing over `target`: true when it is the watched file and
    // its content differs from the recorded identity. A missing file does
    // not differ; a touched one is recorded anew.
    bool differsFromRecorded(const QString& target);

    // The judgement waiting to be told, if any.
    Pending pending() const { return m_pending; }

    [[nodiscard]] Hold hold();
    // Questions wait until typing has paused for typingPauseMs.
    void noteTyping();
    // Asked before every question; false keeps it waiting (a modal dialog
    // is open). An empty function always allows.
    void setAskGate(std::function<bool()> canAsk);

signals:
    void changedOnDisk(const QString& path);
    void removedFromDisk(const QString& path);

private:
    void rewatch();
    void look();
    void settled();
    void judge();
    void deliver();
    void scheduleDelivery();
    void accept(const FileIdentity& identity);
    void clearJudgements();
    bool mayAsk() const;
    bool isKnown(const FileIdentity& onDisk) const;

    Options m_options;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QTimer m_delivery;
    QString m_path;
    QString m_folder;
    FileIdentity m_recorded;
    quint64 m_watchedInode = 0;
    FileIdentity m_probe; // what the file was when the settle time began
    int m_settleRounds = 0;
    FileIdentity m_announced; // the last identity told about
    bool m_hasAnnounced = false;
    Pending m_pending = Pending::None;
    FileIdentity m_pendingIdentity;
    int m_holds = 0;
    QDeadlineTimer m_typing;
    std::function<bool()> m_canAsk;
};

} // namespace zarn
