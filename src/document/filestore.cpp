#include "filestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn::filestore {

namespace {

// Linux allows 40 links in one lookup; a longer chain is a loop.
constexpr int kMaxLinkDepth = 40;

WriteFault& writeFault()
{
    static WriteFault fault;
    return fault;
}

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
    if (s.isEmpty() || s == QLatin1String("Unknown error"))
        return reasonFor(err != 0 ? err : EIO);
    s[0] = s[0].toLower();
    return s;
}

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

// The temporary file gets the old file's mode and owner before it replaces
// it; QSaveFile alone derives the mode from access checks, which turns a
// read-only file writable when saved by root, and drops set-id bits.
void copyOwnership(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
    ::fchmod(fd, old.st_mode & 07777); // fchown clears set-id bits
}

bool writeBeside(const QString& path, const QString& target, const struct stat* old, const QByteArray& data,
    QString* error)
{
    QSaveFile f(target);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly))
        return fail(error, reasonFrom(f, errno));
    if (f.write(data) != data.size() || !f.flush())
        return fail(error, reasonFrom(f, errno));
    if (::fsync(f.handle()) != 0)
        return fail(error, reasonFor(errno));
    if (old)
        copyOwnership(f.handle(), *old);
    if (const QString fault = faultFor(path); !fault.isEmpty())
        return fail(error, fault);
    if (!f.commit())
        return fail(error, reasonFrom(f, errno));
    return true;
}

bool writeAll(QFile& f, const QByteArray& data)
{
    return f.write(data) == data.size() && f.flush() && ::fsync(f.handle()) == 0;
}

// The folder takes no new file but the file itself is writable: rewrite it
// in place. Not atomic, so on a failure the old bytes are put back if the
// disk still takes them.
bool writeInPlace(const QString& path, const QString& target, const QByteArray& data, QString* error)
{
    if (const QString fault = faultFor(path); !fault.isEmpty())
        return fail(error, fault);
    QFile f(target);
    if (!f.open(QIODevice::ReadWrite))
        return fail(error, reasonFrom(f, errno));
    const QByteArray old = f.readAll();
    if (f.seek(0) && f.resize(0) && writeAll(f, data))
        return true;
    const QString reason = reasonFrom(f, errno);
    if (f.seek(0) && f.resize(0))
        writeAll(f, old);
    return fail(error, reason);
}

} // namespace

bool readFile(const QString& path, QByteArray* out, QString* error)
{
    struct stat st { };
    if (::stat(nativePath(path).constData(), &st) != 0)
        return fail(error, reasonFor(errno));
    if (S_ISDIR(st.st_mode))
        return fail(error, reasonFor(EISDIR));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, reasonFrom(f, errno));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return fail(error, reasonFrom(f, errno));
    *out = std::move(bytes);
    return true;
}

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("no file name"));
    QString target;
    if (!resolveLinks(path, &target))
        return fail(error, reasonFor(ELOOP));
    const QByteArray native = nativePath(target);
    const QByteArray folder = nativePath(QFileInfo(target).absolutePath());
    struct stat st { };
    const bool exists = ::stat(native.constData(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return fail(error, reasonFor(EISDIR));
    if (exists && !S_ISREG(st.st_mode))
        return fail(error, QStringLiteral("not a regular file"));
    if (exists && ::access(native.constData(), W_OK) != 0)
        return fail(error, reasonFor(errno));
    if (::access(folder.constData(), W_OK) != 0) {
        const int err = errno;
        if (!exists)
            return fail(error, err == ENOENT ? QStringLiteral("folder not found") : reasonFor(err));
        return writeInPlace(path, target, data, error);
    }
    return writeBeside(path, target, exists ? &st : nullptr, data, error);
}

void setWriteFaultForTesting(WriteFault fault)
{
    writeFault() = std::move(fault);
}

} // namespace zarn::filestore
