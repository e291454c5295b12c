/*
 * Checks the estimate that decides whether a file fits in memory: bytes become a count of
 * characters and lines, the count becomes a cost, and the cost is held against whatever limits are
 * known. The other half checks how those limits are read from meminfo-style fields and from cgroup
 * files. Inputs are literals and a table of fake files, so the results do not depend on the
 * machine that runs the tests.
 */
#include "document/memorybudget.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace zarn::memorybudget;

namespace {

TEST(MemoryBudget, SizeOfAFileCountsItsLines)
{
    const struct {
        const char* name;
        QByteArray bytes;
        // Breaks plus one, so an empty file has one line. In rich text \par counts and \pard does
        // not: two \par give 3.
        qint64 lines;
    } cases[] = {
        { "empty", "", 1 },
        { "no break", "abc", 1 },
        { "LF", "a\nb\n", 3 },
        { "CR LF counts once", "a\r\nb\r\n", 3 },
        { "lone CR", "a\rb\rc", 3 },
        { "rich text paragraphs", "{\\rtf1 a\\par b\\pard c\\par}", 3 },
        { "\\par in plain text is text", "a\\par b", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextSize size = sizeOfFile(c.bytes);
        // Counts raw bytes, with breaks and RTF control words included.
        EXPECT_EQ(size.chars, c.bytes.size());
        EXPECT_EQ(size.lines, c.lines);
    }
    EXPECT_EQ(cost({ 1000, 10 }), 1000 * kBytesPerChar + 10 * kBytesPerLine);
}

TEST(MemoryBudget, TheTightestKnownLimitDecides)
{
    // Typed as qint64 because 8 * G would overflow an int.
    constexpr qint64 G = qint64(1) << 30;
    const struct {
        const char* name;
        // An unset field means unknown and restricts nothing; with none set, even 2^50 bytes fit.
        Limits limits;
        qint64 need;
        bool fits;
    } cases[] = {
        { "nothing known", {}, qint64(1) << 50, true },
        { "enough everywhere", { 8 * G, 4 * G, 6 * G, 5 * G }, 3 * G, true },
        { "address space", { 8 * G, 2 * G, std::nullopt, std::nullopt }, 3 * G, false },
        { "data", { 8 * G, std::nullopt, 2 * G, std::nullopt }, 3 * G, false },
        { "cgroup", { 8 * G, std::nullopt, std::nullopt, 2 * G }, 3 * G, false },
        { "available memory", { 2 * G, std::nullopt, std::nullopt, std::nullopt }, 3 * G, false },
        { "exactly the room", { 3 * G, std::nullopt, std::nullopt, std::nullopt }, 3 * G, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fits(c.need, c.limits), c.fits);
    }
    // 20 MB of line breaks under a 4 GiB ceiling: refused.
    const Limits ceiling { 20 * G, 4 * G, std::nullopt, std::nullopt };
    EXPECT_EQ(refusal(sizeOfFile(QByteArray(20 << 20, '\n')), ceiling), QStringLiteral("not enough memory"));
    // An empty string is the answer for a file that may be opened.
    EXPECT_EQ(refusal(sizeOfFile(QByteArray(1 << 20, '\n')), ceiling), QString());
}

TEST(MemoryBudget, ReadsKiloByteFields)
{
    const QByteArray meminfo = "MemTotal:       24000000 kB\nMemFree:  100 kB\nMemAvailable:   2000 kB\n";
    EXPECT_EQ(kiloByteField(meminfo, "MemAvailable"), 2000 * 1024);
    EXPECT_EQ(kiloByteField(meminfo, "MemFree"), 100 * 1024);
    // The name must match up to the colon: "Mem" is only a prefix of the three fields.
    EXPECT_EQ(kiloByteField(meminfo, "Mem"), std::nullopt);
    EXPECT_EQ(kiloByteField("VmSize:\t  512 kB", "VmSize"), 512 * 1024);
    EXPECT_EQ(kiloByteField("VmSize: lots", "VmSize"), std::nullopt);
}

TEST(MemoryBudget, CgroupRoomIsTheTightestLevel)
{
    // Room is limit minus usage at each level, and the smallest wins: app says max, its parent
    // leaves 1000 - 300 = 700. The v1 jobs group leaves 5000 - 4000 = 1000, and the huge number at
    // the v1 root counts as no limit.
    const QHash<QString, QByteArray> files = {
        { "/sys/fs/cgroup/user/app/memory.max", "max\n" },
        { "/sys/fs/cgroup/user/app/memory.current", "100\n" },
        { "/sys/fs/cgroup/user/memory.max", "1000\n" },
        { "/sys/fs/cgroup/user/memory.current", "300\n" },
        { "/sys/fs/cgroup/memory/jobs/memory.limit_in_bytes", "5000\n" },
        { "/sys/fs/cgroup/memory/jobs/memory.usage_in_bytes", "4000\n" },
        { "/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n" },
        { "/sys/fs/cgroup/memory/memory.usage_in_bytes", "4000\n" },
    };
    // A path not in the table gives nullopt, which differs from a file that is there but empty.
    const FileReader read = [&files](const QString& path) -> std::optional<QByteArray> {
        if (!files.contains(path))
            return std::nullopt;
        return files.value(path);
    };
    const struct {
        const char* name;
        QByteArray cgroup;
        std::optional<qint64> left;
    } cases[] = {
        { "v2, the parent's limit", "0::/user/app\n", 700 },
        { "v1 memory controller", "4:memory:/jobs\n3:cpu:/\n", 1000 },
        { "v1 without a limit", "4:cpu,memory:/\n", std::nullopt },
        { "both, the tighter", "4:memory:/jobs\n0::/user/app\n", 700 },
        { "no such cgroup", "0::/elsewhere\n", std::nullopt },
        { "nothing readable", "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cgroupLeft(c.cgroup, read), c.left);
    }
}

} // namespace
