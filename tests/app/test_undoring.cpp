#include "app/undoring.h"

#include <QRandomGenerator>
#include <array>
#include <gtest/gtest.h>

namespace {

// The history as literal snapshots: entry 1 newest.
struct SnapshotRing {
    std::array<QString, 5> entries;
    void record(const QString& text)
    {
        for (int k = 4; k >= 1; --k)
            entries[size_t(k)] = entries[size_t(k - 1)];
        entries[0] = text;
    }
};

zarn::TextEdit randomEdit(QString& text, QRandomGenerator& rng)
{
    const int pos = int(rng.bounded(int(text.size()) + 1));
    const int removed = int(rng.bounded(std::min<int>(5, int(text.size()) - pos) + 1));
    QString added(int(rng.bounded(4)), QChar(u'a' + char16_t(rng.bounded(26))));
    if (rng.bounded(5) == 0)
        added += QChar::ParagraphSeparator;
    zarn::TextEdit e { pos, text.mid(pos, removed), int(added.size()) };
    text.replace(pos, removed, added);
    return e;
}

// Recorded and unrecorded changes in any mix give the snapshots' entries.
TEST(UndoRing, BehavesLikeFiveSnapshots)
{
    for (quint32 seed = 1; seed <= 40; ++seed) {
        QRandomGenerator rng(seed);
        QString doc = QStringLiteral("start text");
        zarn::UndoRing ring;
        SnapshotRing model;
        for (int step = 0; step < 60; ++step) {
            zarn::EditList change;
            const int edits = 1 + int(rng.bounded(3));
            for (int i = 0; i < edits; ++i)
                change.push_back(randomEdit(doc, rng));
            if (rng.bounded(4) == 0) {
                ring.track(change);
            } else {
                ring.record(change);
                model.record(doc);
            }
            for (int k = 1; k <= 5; ++k)
                ASSERT_EQ(ring.entry(k, doc), model.entries[size_t(k - 1)])
                    << "seed " << seed << " step " << step << " entry " << k;
        }
    }
}

TEST(UndoRing, StartsWithFiveEmptyEntries)
{
    zarn::UndoRing ring;
    for (int k = 1; k <= 5; ++k)
        EXPECT_TRUE(ring.entry(k, QStringLiteral("loaded before the ring")).isEmpty());
    ring.track({ { 0, {}, 3 } });
    EXPECT_TRUE(ring.entry(1, QStringLiteral("abc")).isEmpty());
}

} // namespace
