#pragma once

#include <QString>
#include <QtGlobal>

namespace zarn {

// What a file was at one moment: enough to tell a change of its bytes from
// a touch, a change of mode or an atomic rewrite with the same bytes.
struct FileIdentity {
    bool exists = false; // a regular file is there, links followed
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0; // nanoseconds since the epoch
    qint64 ctimeNs = 0; // unlike the modification time, no program can set it back
    bool hashed = false; // false: the bytes were not read, or could not be
    quint64 hash = 0;
    // The file had changed so shortly before this was taken that a later
    // write within the same timestamp tick would leave every stat field as
    // it is: equal stat fields then prove nothing.
    bool recent = false;

    // The stat fields alone; no byte is read.
    static FileIdentity stat(const QString& path);
    // Stat fields and hash of one open file. A file that changes while it
    // is read is read again, and left unhashed when it keeps changing.
    static FileIdentity of(const QString& path);

    // Exists, device, inode, size and both times are equal.
    bool sameStat(const FileIdentity& other) const;
    // Both missing, or both there with equal size and hash; where a hash is
    // missing, equal size and modification time.
    bool sameContent(const FileIdentity& other) const;
};

enum class FileChange {
    Same, // record the new identity silently (touch, chmod, same bytes rewritten)
    Changed, // other bytes, or a file where none was recorded: ask the user
    Missing, // nothing, or no regular file, at the path
};

// Judges what is at `path` now against the identity recorded at the last
// load or own save. Reads and hashes the file only when the stat fields
// moved or the recorded identity is recent. *now receives what is on disk,
// with its hash when read; after Same it is the identity to record.
FileChange judgeFile(const QString& path, const FileIdentity& recorded, FileIdentity* now);

} // namespace zarn
