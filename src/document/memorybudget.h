#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

// Whether a text of a given size can still be held by this process, told
// before the document is touched: a file of short lines costs the window far
// more than its bytes, and running out halfway loses the open document.
namespace zarn::memorybudget {

// Measured on a release build of the editor (peak RSS of opening files of
// N lines under the offscreen platform, less the empty editor): 447 bytes a
// line for empty lines at 100k to 800k lines; 6 bytes a byte for lines of
// 1,000 characters, about 8 for lines of 14. Rounded up.
constexpr qint64 kBytesPerLine = 450;
constexpr qint64 kBytesPerChar = 7;

// A text's shape: its characters (or a file's bytes) and its lines.
struct TextSize {
    qint64 chars = 0;
    qint64 lines = 1;
};

// A file's content: its bytes, and a line for each LF or CR, whichever the
// file has more of (CR LF counts one), plus the last line.
TextSize sizeOfFile(QByteArrayView bytes);

// What the editor's window needs to hold a text of that size.
qint64 cost(const TextSize& size);

// What the process may still take, in bytes; empty when unknown or unlimited.
struct Limits {
    std::optional<qint64> available; // the system's MemAvailable
    std::optional<qint64> addressSpaceLeft; // RLIMIT_AS less the address space in use
    std::optional<qint64> dataLeft; // RLIMIT_DATA less the data in use
    std::optional<qint64> cgroupLeft; // the tightest memory limit of the process's cgroups, less their use
};

// The least of the known limits; the largest qint64 when none is known.
qint64 headroom(const Limits& limits);
bool fits(qint64 bytes, const Limits& limits);

// A "Key:   N kB" field of /proc/meminfo or /proc/self/status, in bytes.
std::optional<qint64> kiloByteField(QByteArrayView text, QByteArrayView key);

// The room left under the process's cgroups: each level from the process's
// own up to the root, through `read` (a path's content, nullopt when it
// cannot be read), for cgroup v2 ("memory.max", "memory.current") and v1
// ("memory.limit_in_bytes", "memory.usage_in_bytes"). `procSelfCgroup` is
// the content of /proc/self/cgroup.
using FileReader = std::function<std::optional<QByteArray>(const QString& path)>;
std::optional<qint64> cgroupLeft(QByteArrayView procSelfCgroup, const FileReader& read);

// The limits in force now, read from /proc, /sys and getrlimit.
Limits currentLimits();

// "not enough memory" when a text of that size does not fit now; else empty.
QString refusal(const TextSize& size);
QString refusal(const TextSize& size, const Limits& limits);

} // namespace zarn::memorybudget
