#include "filestore.h"

#include "codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zarn::filestore {

namespace {

// Linux allows 40 links in one lookup; a longer chain is a loop.
constexpr int kMaxLinkDepth = 40;
constexpr qint64 kFirstChunk = 64 * 1024;

WriteFault& writeFault()
{
    static WriteFault fault;
    return fault;
}

WriteStageFault& stageFault()
{
    static WriteStageFault fault;
    return fault;
}

// The common codes get fixed words that do not vary with the system's language; the rest use the
// system's text with a small first letter, to match.
QString reasonFor(int err)
{
    switch (err) {
    case ENOENT:
        return QStringLiteral("not found");
    case EISDIR:
        return QStringLiteral("is a directory");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied");
    case ENOMEM:
        return QStringLiteral("not enough memory");
    default:
        break;
    }
    QString s = QString::fromLocal8Bit(std::strerror(err));
    if (!s.isEmpty())
        s[0] = s[0].toLower();
    return s;
}

// Qt's message, in the same lower-case form as ours; Qt gives "Unknown
// error" where errno still tells more.
QString reasonFrom(const QFileDevice& f, int err)
{
    QString s = f.errorString();
    // An err of 0 means no system call left a code, so EIO stands in; otherwise the text would
    // report success.
    if (s.isEmpty() || s == QLatin1String("Unknown error"))
        return reasonFor(err != 0 ? err : EIO);
    s[0] = s[0].toLower();
    return s;
}

QString notRegular()
{
    return QStringLiteral("not a regular file");
}

QString tooLarge()
{
    return QStringLiteral("larger than 1 GiB");
}

// Returns false in every case, so a caller can report and leave in one statement; a null error
// drops the reason.
bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// Saving through a link must replace what the link points at, so the link
// survives; a dangling link names the file to create.
bool resolveLinks(const QString& path, QString* target)
{
    QFileInfo fi(path);
    // depth counts the links already followed: 40 are followed, and a 41st makes the call fail
    // with *target untouched.
    for (int depth = 0; fi.isSymLink(); ++depth) {
        if (depth == kMaxLinkDepth)
            return false;
        fi.setFile(fi.symLinkTarget());
    }
    *target = fi.absoluteFilePath();
    return true;
}

QString faultFor(const QString& path)
{
    const WriteFault& fault = writeFault();
    return fault ? fault(path) : QString();
}

QString faultAt(const QString& path, WriteStage stage)
{
    const WriteStageFault& fault = stageFault();
    return fault ? fault(path, stage) : QString();
}

// Grows the buffer as the bytes come, from the size the file claims (files
// under /proc claim none) up to one byte past the limit, which tells a
// source that is too large.
bool readBounded(int fd, qint64 sizeHint, QByteArray* out, QString* error)
{
    try {
        QByteArray buf;
        // The extra byte lets the end be found without growing: a file of 100,000 bytes gets
        // 100,001, the first read can fill 100,000 and the next returns 0. A hint of 0 starts at
        // 64 KiB.
        buf.resize(std::min(std::max(sizeHint + 1, kFirstChunk), kMaxFileSize + 1));
        qint64 filled = 0;
        for (;;) {
            // A full buffer either proves the source too large or is enlarged. Without this read()
            // would be asked for 0 bytes, and its answer of 0 would pass for the end of the file.
            if (filled == buf.size()) {
                if (filled > kMaxFileSize)
                    return fail(error, tooLarge());
                buf.resize(std::min(buf.size() * 2, kMaxFileSize + 1));
            }
            const ssize_t n = ::read(fd, buf.data() + filled, size_t(buf.size() - filled));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(error, reasonFor(errno));
            if (n == 0)
                break;
            filled += n;
        }
        if (filled > kMaxFileSize)
            return fail(error, tooLarge());
        // *out is set only after a complete read, so a failure leaves the caller's bytes as they
        // were.
        buf.truncate(filled);
        *out = std::move(buf);
        return true;
    } catch (const std::bad_alloc&) {
        return fail(error, reasonFor(ENOMEM));
    }
}

bool readOpen(int fd, bool regularOnly, QByteArray* out, QString* error)
{
    // The checks use the descriptor, so they judge the very file that will be read, even if the
    // path names another one by now.
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return fail(error, reasonFor(errno));
    if (S_ISDIR(st.st_mode))
        return fail(error, reasonFor(EISDIR));
    if (regularOnly && !S_ISREG(st.st_mode))
        return fail(error, notRegular());
    // Only a regular file's size is used as a hint. The limit check below refuses a large file
    // before any buffer is allocated; readBounded() still counts, since the file can grow
    // meanwhile.
    const qint64 size = S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    if (size > kMaxFileSize)
        return fail(error, tooLarge());
    return readBounded(fd, size, out, error);
}

// Writes at an explicit offset, so the descriptor's own position, which reading the old content
// moved to the end, does not matter. Short writes are continued from where they stopped.
bool writeAllAt(int fd, QByteArrayView bytes, qint64 offset)
{
    const char* p = bytes.data();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, p, size_t(left), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A result of 0 sets no errno, yet callers build their message from it.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        p += n;
        offset += n;
        left -= n;
    }
    return true;
}

// Whether the file can grow to `end` bytes. Unknown counts as yes: the
// checked writes still catch a full disk.
bool hasRoomFor(int fd, qint64 end)
{
    struct stat st { };
    struct statvfs vfs { };
    if (::fstat(fd, &st) != 0 || ::fstatvfs(fd, &vfs) != 0)
        return true;
    const qint64 block = qint64(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
    if (block <= 0)
        return true;
    // The end is rounded up to whole blocks, less what the file already occupies. With 4096-byte
    // blocks, an end of 10,000 takes 12,288 bytes; a file holding one block (st_blocks 8, or 4096
    // bytes) needs 8192 more.
    const qint64 needed = (end + block - 1) / block * block - qint64(st.st_blocks) * 512;
    // Root may also use the blocks a file system reserves, other users may not.
    const qint64 free = qint64(::geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail) * block;
    return needed <= 0 || needed <= free;
}

// Past the file-size limit (ulimit -f) the kernel would kill the process
// mid-write, leaving a cut file in place or a temporary beside it; ignored,
// the write fails with EFBIG and is undone like a full disk. A handler the
// program set itself is left alone.
void ignoreFileSizeSignal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction old { };
        if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            std::signal(SIGXFSZ, SIG_IGN);
    });
}

// The temporary file gets the old file's mode and owner before it replaces
// it; QSaveFile alone derives the mode from access checks, which turns a
// read-only file writable when saved by root, and drops set-id bits.
void copyOwnership(int fd, const struct stat& old)
{
    // Giving a file to another owner takes privilege, so when that is refused the group alone is
    // tried; uid_t(-1) leaves the owner unchanged.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
    ::fchmod(fd, old.st_mode & 07777); // fchown clears set-id bits
}

} // namespace

class AtomicWriter::Target {
public:
    virtual ~Target() = default;
    virtual bool write(QByteArrayView bytes, QString* error) = 0;
    // [offset, offset + bytes.size()) lies within what was written.
    virtual bool rewrite(qint64 offset, QByteArrayView bytes, QString* error) = 0;
    virtual bool commit(QString* error) = 0;
};

namespace {

// A temporary file beside the target that replaces it on commit; dropped,
// it is removed.
class BesideTarget final : public AtomicWriter::Target {
public:
    BesideTarget(const QString& path, const QString& target, const struct stat* old)
        : m_path(path)
        , m_file(target)
        , m_hasOld(old != nullptr)
    {
        if (old)
            m_old = *old;
        // Makes open() fail when no temporary file can be created, rather than have QSaveFile
        // write straight over the target.
        m_file.setDirectWriteFallback(false);
    }

    bool open(QString* error)
    {
        if (!m_file.open(QIODevice::WriteOnly))
            return fail(error, reasonFrom(m_file, errno));
        if (const QString fault = faultAt(m_path, WriteStage::Start); !fault.isEmpty())
            return fail(error, fault);
        return true;
    }

    bool write(QByteArrayView bytes, QString* error) override
    {
        if (const QString fault = faultAt(m_path, WriteStage::PartWritten); !fault.isEmpty()) {
            // Half the bytes go out first, so the test sees a write that broke off midway.
            m_file.write(bytes.data(), bytes.size() / 2);
            return fail(error, fault);
        }
        if (m_file.write(bytes.data(), bytes.size()) != bytes.size())
            return fail(error, reasonFrom(m_file, errno));
        return true;
    }

    bool rewrite(qint64 offset, QByteArrayView bytes, QString* error) override
    {
        const qint64 end = m_file.pos();
        if (!m_file.seek(offset) || m_file.write(bytes.data(), bytes.size()) != bytes.size()
            || !m_file.seek(end))
            return fail(error, reasonFrom(m_file, errno));
        return true;
    }

    bool commit(QString* error) override
    {
        // The order matters: Qt's buffer must reach the descriptor before fsync() can cover it,
        // and the bytes must be on disk before the rename, or a crash could leave the name on an
        // incomplete file. Until m_file.commit() the target is untouched.
        if (!m_file.flush())
            return fail(error, reasonFrom(m_file, errno));
        if (const QString fault = faultAt(m_path, WriteStage::Sync); !fault.isEmpty())
            return fail(error, fault);
        if (::fsync(m_file.handle()) != 0)
            return fail(error, reasonFor(errno));
        if (m_hasOld)
            copyOwnership(m_file.handle(), m_old);
        if (const QString fault = faultFor(m_path); !fault.isEmpty())
            return fail(error, fault);
        if (!m_file.commit())
            return fail(error, reasonFrom(m_file, errno));
        return true;
    }

private:
    QString m_path;
    QSaveFile m_file;
    bool m_hasOld;
    struct stat m_old { };
};

// The folder takes no new file but the file itself is writable: rewrite it
// in place. Not atomic, so the old bytes are kept and written back on any
// failure; the new bytes go over them before the file is cut to length, so
// the old file's blocks stay its own until the new content is safe.
class InPlaceTarget final : public AtomicWriter::Target {
public:
    explicit InPlaceTarget(const QString& path)
        : m_path(path)
    {
    }

    // Covers a writer dropped between write() and commit(); restore() does nothing when no byte
    // was changed or the old ones were already written back.
    ~InPlaceTarget() override
    {
        if (!m_committed)
            restore();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool open(const QString& target, QString* error)
    {
        if (const QString fault = faultFor(m_path); !fault.isEmpty())
            return fail(error, fault);
        if (const QString fault = faultAt(m_path, WriteStage::Start); !fault.isEmpty())
            return fail(error, fault);
        // Read and write access on one descriptor, and no truncation: the old content is read
        // through it next and must still be there.
        m_fd = ::open(nativePath(target).constData(), O_RDWR | O_CLOEXEC);
        if (m_fd < 0)
            return fail(error, reasonFor(errno));
        return readOpen(m_fd, true, &m_old, error);
    }

    bool write(QByteArrayView bytes, QString* error) override
    {
        if (const QString fault = faultAt(m_path, WriteStage::PartWritten); !fault.isEmpty()) {
            // Set before writing, because even a write that fails may have changed some bytes.
            m_touched = true;
            writeAllAt(m_fd, bytes.first(bytes.size() / 2), m_written);
            return failAndRestore(error, fault);
        }
        const qint64 end = m_written + bytes.size();
        // Room is checked only for growth past the old length: with 5000 old bytes and 4000
        // written, another 2000 ends at 6000 and is checked, another 500 is not.
        if (end > m_old.size() && !hasRoomFor(m_fd, end))
            return failAndRestore(error, reasonFor(ENOSPC));
        m_touched = true;
        // The reason is built from errno before restore() runs, whose own calls could overwrite
        // it.
        if (!writeAllAt(m_fd, bytes, m_written))
            return failAndRestore(error, reasonFor(errno));
        m_written = end;
        return true;
    }

    bool rewrite(qint64 offset, QByteArrayView bytes, QString* error) override
    {
        m_touched = true;
        if (!writeAllAt(m_fd, bytes, offset))
            return failAndRestore(error, reasonFor(errno));
        return true;
    }

    bool commit(QString* error) override
    {
        if (const QString fault = faultAt(m_path, WriteStage::Sync); !fault.isEmpty())
            return failAndRestore(error, fault);
        // The first fsync() secures the new bytes while the old tail still exists, ftruncate()
        // then drops that tail, and the second fsync() secures the new length.
        if (::fsync(m_fd) != 0 || ::ftruncate(m_fd, off_t(m_written)) != 0 || ::fsync(m_fd) != 0)
            return failAndRestore(error, reasonFor(errno));
        m_committed = true;
        return true;
    }

private:
    bool failAndRestore(QString* error, const QString& reason)
    {
        if (restore())
            return fail(error, reason);
        return fail(error, reason + QStringLiteral(" (the old content could not be put back)"));
    }

    bool restore()
    {
        if (!m_touched)
            return true;
        // Cleared first, so the destructor does not try again after a failed attempt. Cutting to
        // the old length then removes whatever the new content had added beyond it.
        m_touched = false;
        return writeAllAt(m_fd, m_old, 0) && ::ftruncate(m_fd, off_t(m_old.size())) == 0
            && ::fsync(m_fd) == 0;
    }

    QString m_path;
    int m_fd = -1;
    QByteArray m_old;
    qint64 m_written = 0;
    bool m_touched = false;
    bool m_committed = false;
};

} // namespace

bool readFile(const QString& path, QByteArray* out, QString* error)
{
    const QByteArray native = nativePath(path);
    struct stat st { };
    if (::stat(native.constData(), &st) != 0)
        return fail(error, reasonFor(errno));
    if (S_ISDIR(st.st_mode))
        return fail(error, reasonFor(EISDIR));
    // Opening a FIFO would wait for a writer, a device may never end.
    if (!S_ISREG(st.st_mode))
        return fail(error, notRegular());
    if (st.st_size > kMaxFileSize)
        return fail(error, tooLarge());
    // Should a FIFO take the path after the check above, the open still does not wait; readOpen()
    // then refuses it.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(error, reasonFor(errno));
    const bool ok = readOpen(fd, true, out, error);
    ::close(fd);
    return ok;
}

// Pipes and other sources are accepted here. Reading starts at the descriptor's current position,
// and the caller still has to close it.
bool readDescriptor(int fd, QByteArray* out, QString* error)
{
    return readOpen(fd, false, out, error);
}

AtomicWriter::AtomicWriter(const QString& path)
    : m_path(path)
{
}

AtomicWriter::~AtomicWriter() = default;

bool AtomicWriter::open(QString* error)
{
    m_target.reset();
    m_written = 0;
    ignoreFileSizeSignal();
    if (m_path.isEmpty())
        return fail(error, QStringLiteral("no file name"));
    QString target;
    if (!resolveLinks(m_path, &target))
        return fail(error, reasonFor(ELOOP));
    const QByteArray native = nativePath(target);
    const QByteArray folder = nativePath(QFileInfo(target).absolutePath());
    struct stat st { };
    const bool exists = ::stat(native.constData(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return fail(error, reasonFor(EISDIR));
    if (exists && !S_ISREG(st.st_mode))
        return fail(error, notRegular());
    if (exists && ::access(native.constData(), W_OK) != 0)
        return fail(error, reasonFor(errno));
    if (::access(folder.constData(), W_OK) != 0) {
        const int err = errno;
        if (!exists)
            return fail(error, err == ENOENT ? QStringLiteral("folder not found") : reasonFor(err));
        auto inPlace = std::make_unique<InPlaceTarget>(m_path);
        if (!inPlace->open(target, error))
            return false;
        m_target = std::move(inPlace);
        return true;
    }
    auto beside = std::make_unique<BesideTarget>(m_path, target, exists ? &st : nullptr);
    if (!beside->open(error))
        return false;
    m_target = std::move(beside);
    return true;
}

bool AtomicWriter::write(QByteArrayView bytes, QString* error)
{
    if (!m_target)
        return fail(error, QStringLiteral("not open for writing"));
    if (m_target->write(bytes, error)) {
        m_written += bytes.size();
        return true;
    }
    m_target.reset();
    return false;
}

bool AtomicWriter::rewrite(qint64 offset, QByteArrayView bytes, QString* error)
{
    if (!m_target)
        return fail(error, QStringLiteral("not open for writing"));
    if (offset < 0 || offset + bytes.size() > m_written)
        return fail(error, QStringLiteral("rewrites past what was written"));
    if (m_target->rewrite(offset, bytes, error))
        return true;
    m_target.reset();
    return false;
}

bool AtomicWriter::commit(QString* error)
{
    if (!m_target)
        return fail(error, QStringLiteral("not open for writing"));
    const bool ok = m_target->commit(error);
    m_target.reset();
    return ok;
}

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    AtomicWriter w(path);
    return w.open(error) && w.write(data, error) && w.commit(error);
}

bool isUtf8Name(QByteArrayView nativeName)
{
    return codepage::isValidUtf8(nativeName);
}

// Compares device and inode, so links and different spellings of a path match. False when either
// file cannot be examined, even for two equal paths.
bool isSameFile(const QString& a, const QString& b)
{
    struct stat sa { };
    struct stat sb { };
    return ::stat(nativePath(a).constData(), &sa) == 0 && ::stat(nativePath(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// An empty function turns the fault off again.
void setWriteFaultForTesting(WriteFault fault)
{
    writeFault() = std::move(fault);
}

void setWriteStageFaultForTesting(WriteStageFault fault)
{
    stageFault() = std::move(fault);
}

} // namespace zarn::filestore
