#include "fileidentity.h"

#include <QByteArrayView>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {

namespace {

constexpr qint64 kChunk = 1 << 20;
constexpr int kReadAttempts = 3;
// Covers the coarsest timestamps in use (two seconds on FAT); finer file
// systems only pay one extra read of a file just written.
constexpr qint64 kRecentNs = 2'000'000'000;
// A fixed seed: hashes are compared only within one run.
constexpr size_t kSeed = 0x5a61726e45646974;

qint64 nanos(const struct timespec& t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

qint64 clockNow()
{
    struct timespec t { };
    ::clock_gettime(CLOCK_REALTIME, &t);
    return nanos(t);
}

FileIdentity fromStat(const struct stat& st)
{
    FileIdentity id;
    if (!S_ISREG(st.st_mode))
        return id;
    id.exists = true;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.mtimeNs = nanos(st.st_mtim);
    id.ctimeNs = nanos(st.st_ctim);
    // A time ahead of the clock (a server's clock) counts as recent too.
    id.recent = clockNow() - std::max(id.mtimeNs, id.ctimeNs) < kRecentNs;
    return id;
}

// Fills the buffer before hashing it, so the chunk borders, and with them
// the hash, depend on the bytes alone and not on how read() split them.
qint64 readFull(int fd, char* buf, qint64 want)
{
    qint64 got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, buf + got, size_t(want - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// Chained qHash over fixed chunks: AES-based where the processor has it,
// twenty times the speed of MD5 or SHA-1 here, and a 64-bit hash is ample to
// tell an accidental change; the file is streamed, never held whole.
bool hashOpen(int fd, char* buf, quint64* hash, qint64* length)
{
    size_t h = kSeed;
    qint64 total = 0;
    for (;;) {
        const qint64 n = readFull(fd, buf, kChunk);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        h = qHash(QByteArrayView(buf, n), h);
        total += n;
        if (n < kChunk)
            break;
    }
    *hash = quint64(h);
    *length = total;
    return true;
}

} // namespace

FileIdentity FileIdentity::stat(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return fromStat(st);
}

FileIdentity FileIdentity::of(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const auto buf = std::make_unique<char[]>(size_t(kChunk));
    FileIdentity id;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        // Non-blocking, so a FIFO put at the path does not wait for a writer.
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return stat(path); // missing, or there but unreadable
        struct stat before { };
        struct stat after { };
        if (::fstat(fd, &before) != 0) {
            ::close(fd);
            return stat(path);
        }
        id = fromStat(before);
        if (!id.exists) {
            ::close(fd);
            return id;
        }
        quint64 hash = 0;
        qint64 length = 0;
        const bool read = hashOpen(fd, buf.get(), &hash, &length);
        const bool statted = ::fstat(fd, &after) == 0;
        ::close(fd);
        if (!read)
            return id;
        if (statted && fromStat(after).sameStat(id) && length == id.size) {
            id.hashed = true;
            id.hash = hash;
            return id;
        }
    }
    return id;
}

bool FileIdentity::sameStat(const FileIdentity& other) const
{
    if (!exists || !other.exists)
        return exists == other.exists;
    return device == other.device && inode == other.inode && size == other.size && mtimeNs == other.mtimeNs
        && ctimeNs == other.ctimeNs;
}

bool FileIdentity::sameContent(const FileIdentity& other) const
{
    if (!exists || !other.exists)
        return exists == other.exists;
    if (size != other.size)
        return false;
    if (hashed && other.hashed)
        return hash == other.hash;
    return mtimeNs == other.mtimeNs;
}

FileChange judgeFile(const QString& path, const FileIdentity& recorded, FileIdentity* now)
{
    FileIdentity current = FileIdentity::stat(path);
    if (!current.exists) {
        *now = current;
        return FileChange::Missing;
    }
    if (!recorded.recent && current.sameStat(recorded)) {
        *now = recorded;
        return FileChange::Same;
    }
    current = FileIdentity::of(path);
    *now = current;
    if (!current.exists)
        return FileChange::Missing;
    return current.sameContent(recorded) ? FileChange::Same : FileChange::Changed;
}

} // namespace zarn
