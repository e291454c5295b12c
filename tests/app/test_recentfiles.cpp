/*
 * Checks the order of the recent files list by pushing paths one after another and comparing the
 * complete result, newest first, with an expected one. The list helper copies the entries into a
 * QStringList, so a single comparison covers order, length and the empty slots.
 */
#include "app/recentfiles.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList list(const zarn::RecentFiles& r)
{
    QStringList out;
    for (const QString& e : r.entries())
        out << e;
    return out;
}

struct RecentCase {
    const char* name;
    QStringList start; // pushed oldest first
    QString saved;
    QStringList expected;
};

TEST(RecentFiles, PushRules)
{
    const RecentCase cases[] = {
        { "already on top", { "E", "D", "C", "B", "A" }, "A", { "A", "B", "C", "D", "E" } },
        { "listed moves up", { "E", "D", "C", "B", "A" }, "D", { "D", "A", "B", "C", "E" } },
        { "new pushes oldest", { "E", "D", "C", "B", "A" }, "F", { "F", "A", "B", "C", "D" } },
        { "two entries", { "B", "A" }, "B", { "B", "A", "", "", "" } },
        { "case matters", { "a" }, "A", { "A", "a", "", "", "" } },
        { "last listed", { "E", "D", "C", "B", "A" }, "E", { "E", "A", "B", "C", "D" } },
    };
    for (const auto& c : cases) {
        zarn::RecentFiles r;
        for (const QString& p : c.start)
            r.push(p);
        r.push(c.saved);
        EXPECT_EQ(list(r), c.expected) << c.name;
    }
}

TEST(RecentFiles, SevenLoadedLinesKeepTheLastFive)
{
    zarn::RecentFiles r;
    // The second "2" moves up instead of taking a slot, so four pushes leave 2, 3, 1. Adding 5, 6
    // and 7 makes six names, and 1 drops out.
    for (const char* p : { "1", "2", "3", "2", "5", "6", "7" })
        r.push(QString::fromLatin1(p));
    EXPECT_EQ(list(r), (QStringList { "7", "6", "5", "2", "3" }));
}

} // namespace
