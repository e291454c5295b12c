/*
 * Estimates the memory a text would take in the editor and compares it with what the process may
 * still claim. A text's size becomes bytes through cost(), while currentLimits() gathers the
 * system's available memory, two resource limits and the cgroup limits; headroom() takes the least
 * of them and refusal() turns the comparison into a message. A limit that is unset or cannot be
 * read stays nullopt and does not narrow the result. No state is kept between calls, so an answer
 * holds just for the moment it was asked.
 */
#include "memorybudget.h"

#include <QList>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

namespace zarn::memorybudget {

namespace {

constexpr qint64 kUnlimited = std::numeric_limits<qint64>::max();
// cgroup v1 writes "no limit" as a page-rounded 2^63 - 1.
constexpr qint64 kNoLimitAbove = qint64(1) << 60;
constexpr qint64 kMaxProcFile = 1 << 20;

constexpr bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "\par" as a control word of its own, not the start of "\pard".
qint64 countParagraphs(QByteArrayView bytes)
{
    qint64 n = 0;
    // In "\pard\par" the match at 0 is followed by 'd' and skipped; the one at 5 ends the bytes
    // and counts, giving 1.
    for (qsizetype at = bytes.indexOf("\\par"); at >= 0; at = bytes.indexOf("\\par", at + 4)) {
        if (at + 4 >= bytes.size() || !isLetter(bytes[at + 4]))
            ++n;
    }
    return n;
}

std::optional<qint64> number(QByteArrayView text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

// A limit file's value: "max" and v1's huge "no limit" are none.
std::optional<qint64> limitValue(const std::optional<QByteArray>& text)
{
    if (!text)
        return std::nullopt;
    const std::optional<qint64> v = number(*text);
    if (!v || *v >= kNoLimitAbove)
        return std::nullopt;
    return v;
}

// An empty side means no known limit, so the other side wins; empty comes back when both are.
std::optional<qint64> least(std::optional<qint64> a, std::optional<qint64> b)
{
    if (a && b)
        return std::min(*a, *b);
    return a ? a : b;
}

// From the process's own cgroup up to the root of the mounted hierarchy.
std::optional<qint64> leftUnder(
    const QString& root, QString path, const char* limitFile, const char* usageFile, const FileReader& read)
{
    std::optional<qint64> left;
    for (;;) {
        const QString dir = root + (path == u"/" ? QString() : path);
        const std::optional<qint64> limit = limitValue(read(dir + u'/' + QLatin1String(limitFile)));
        if (limit) {
            // Usage that cannot be read or parsed counts as 0, which leaves the whole limit as
            // room.
            const std::optional<QByteArray> usage = read(dir + u'/' + QLatin1String(usageFile));
            const qint64 used = usage ? number(*usage).value_or(0) : 0;
            // A parent's limit binds its children too, so the smallest remainder on the way up
            // decides. Usage above the limit gives 0, not a negative room.
            left = least(left, std::max<qint64>(*limit - used, 0));
        }
        if (path.isEmpty() || path == u"/")
            return left;
        // "/a/b" becomes "/a", then "/". Keeping at least one character leaves the "/" that ends
        // the loop after the root itself has been read.
        path.truncate(std::max<qsizetype>(path.lastIndexOf(u'/'), 1));
    }
}

std::optional<QByteArray> readSmallFile(const QString& path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file, a read error and the size cap all end the loop, and the bytes gathered so
        // far are returned; nullopt is kept for a file that cannot be opened.
        if (n <= 0 || bytes.size() + n > kMaxProcFile)
            break;
        bytes.append(buf, n);
    }
    ::close(fd);
    return bytes;
}

std::optional<qint64> limitLeft(int resource, const std::optional<qint64>& inUse)
{
    rlimit r {};
    if (::getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    // With usage unknown the full limit is reported.
    return std::max<qint64>(qint64(r.rlim_cur) - inUse.value_or(0), 0);
}

} // namespace

TextSize sizeOfFile(QByteArrayView bytes)
{
    const auto lf = std::count(bytes.begin(), bytes.end(), '\n');
    const auto cr = std::count(bytes.begin(), bytes.end(), '\r');
    qint64 breaks = std::max<qint64>(lf, cr);
    // Rich text can hold many paragraphs on one physical line, so the larger of the two counts is
    // used.
    if (bytes.startsWith("{\\rtf"))
        breaks = std::max(breaks, countParagraphs(bytes));
    return { bytes.size(), breaks + 1 };
}

qint64 cost(const TextSize& size)
{
    // 1,000 characters in 10 lines cost 7,000 + 4,500 = 11,500 bytes.
    return size.chars * kBytesPerChar + size.lines * kBytesPerLine;
}

qint64 headroom(const Limits& limits)
{
    std::optional<qint64> room = least(limits.available, limits.addressSpaceLeft);
    room = least(room, limits.dataLeft);
    room = least(room, limits.cgroupLeft);
    return room.value_or(kUnlimited);
}

bool fits(qint64 bytes, const Limits& limits)
{
    return bytes <= headroom(limits);
}

std::optional<qint64> kiloByteField(QByteArrayView text, QByteArrayView key)
{
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start);
        // The colon must follow the key directly, so a longer field name that begins with the key
        // does not match.
        if (line.startsWith(key) && line.size() > key.size() && line[key.size()] == ':') {
            QByteArrayView value = line.sliced(key.size() + 1).trimmed();
            // "MemAvailable:   2048 kB" leaves "2048 ", which number() trims, and the result is
            // 2048 * 1024 = 2097152.
            if (value.endsWith("kB"))
                value.chop(2);
            if (const std::optional<qint64> kb = number(value))
                return *kb * 1024;
            return std::nullopt;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<qint64> cgroupLeft(QByteArrayView procSelfCgroup, const FileReader& read)
{
    std::optional<qint64> left;
    for (const QByteArray& line : procSelfCgroup.toByteArray().split('\n')) {
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() < 3)
            continue;
        // The path is cut from the line rather than taken from parts[2], since it may contain
        // colons itself: "4:memory:/a:b" skips 1 + 6 + 2 characters and yields "/a:b".
        const QString path = QString::fromLocal8Bit(line.mid(parts[0].size() + parts[1].size() + 2));
        if (parts[0] == "0" && parts[1].isEmpty())
            left = least(left,
                leftUnder(QStringLiteral("/sys/fs/cgroup"), path, "memory.max", "memory.current", read));
        else if (parts[1].split(',').contains("memory"))
            left = least(left,
                leftUnder(QStringLiteral("/sys/fs/cgroup/memory"), path, "memory.limit_in_bytes",
                    "memory.usage_in_bytes", read));
    }
    return left;
}

Limits currentLimits()
{
    Limits limits;
    if (const std::optional<QByteArray> meminfo = readSmallFile(QStringLiteral("/proc/meminfo")))
        limits.available = kiloByteField(*meminfo, "MemAvailable");
    // Without a status file both fields are missing, and limitLeft() then counts nothing as in
    // use.
    const QByteArray status = readSmallFile(QStringLiteral("/proc/self/status")).value_or(QByteArray());
    limits.addressSpaceLeft = limitLeft(RLIMIT_AS, kiloByteField(status, "VmSize"));
    limits.dataLeft = limitLeft(RLIMIT_DATA, kiloByteField(status, "VmData"));
    if (const std::optional<QByteArray> cgroup = readSmallFile(QStringLiteral("/proc/self/cgroup")))
        limits.cgroupLeft = cgroupLeft(*cgroup, readSmallFile);
    return limits;
}

QString refusal(const TextSize& size)
{
    return refusal(size, currentLimits());
}

QString refusal(const TextSize& size, const Limits& limits)
{
    if (fits(cost(size), limits))
        return {};
    return QStringLiteral("not enough memory");
}

} // namespace zarn::memorybudget
