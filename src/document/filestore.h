#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>

namespace zarn::filestore {

// Files larger than this are refused: the text would not fit the editor's
// offsets, and an endless source must not grow without bound.
constexpr qint64 kMaxFileSize = qint64(1) << 30;

// Whole-file read of a regular file. On failure returns false and a reason a
// user can read ("not found", "permission denied", "is a directory", "not a
// regular file", "larger than 1 GiB", "not enough memory", ...); *out is
// then left as it was.
bool readFile(const QString& path, QByteArray* out, QString* error);

// Reads an open descriptor (a pipe, a terminal, a file) to its end, with
// readFile's limit and reasons.
bool readDescriptor(int fd, QByteArray* out, QString* error);

// Writes beside the target, flushes and renames over it (QSaveFile), so the
// old file stays whole on any failure and no temporary file is left. Keeps
// the file's mode and owner; through a symbolic link it replaces the link's
// target and the link stays. Writes in place only when the folder takes no
// new file but the file is writable: then the free space is checked first,
// every write and the sync are checked, and on any failure the old bytes
// are written back. Reasons are lower-case phrases such as "permission
// denied", "is a directory", "no space left on device".
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error);

// The first write makes the process ignore SIGXFSZ, so a write past the
// file-size limit fails ("file too large") and is undone instead of killing
// the program halfway.
//
// writeFileAtomically for output made piece by piece: nothing replaces the
// old file before commit() succeeds, and a failure at any point, or dropping
// the writer uncommitted, leaves the old file as it was.
class AtomicWriter {
public:
    explicit AtomicWriter(const QString& path);
    ~AtomicWriter();
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;

    bool open(QString* error);
    bool write(QByteArrayView bytes, QString* error);
    // Writes over bytes already written from `offset` on (a header whose
    // fields are known only at the end); later writes go on at the end.
    bool rewrite(qint64 offset, QByteArrayView bytes, QString* error);
    bool commit(QString* error);

    class Target;

private:
    QString m_path;
    std::unique_ptr<Target> m_target;
    qint64 m_written = 0;
};

// True when a file name in the system's bytes is valid UTF-8, the only names
// a QString carries to the file system and back unchanged.
bool isUtf8Name(QByteArrayView nativeName);

// True when both names reach one existing file (links followed, hard links
// included).
bool isSameFile(const QString& a, const QString& b);

// Test seam: when set, called once per write with the path as given; a
// non-empty result fails the write with that reason at the last moment:
// after the data went to the temporary file and before it replaces the
// target (before anything is written when writing in place). An empty
// function removes the seam.
using WriteFault = std::function<QString(const QString& path)>;
void setWriteFaultForTesting(WriteFault fault);

// Test seam for the stages of every write, beside or in place: Start before
// any byte is written, PartWritten when half of a piece has gone out (the
// write then stops there), Sync where the bytes are flushed to the disk. A
// non-empty result fails the write at that stage with that reason.
enum class WriteStage { Start, PartWritten, Sync };
using WriteStageFault = std::function<QString(const QString& path, WriteStage stage)>;
void setWriteStageFaultForTesting(WriteStageFault fault);

} // namespace zarn::filestore
