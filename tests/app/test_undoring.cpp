/*
 * Checks an undo history that is fed only edits against a simple model that stores five whole
 * texts. The ring gives back an entry from the current document, so whoever changes the document
 * must pass the same edits on, with record() for a new entry or track() for a change that makes
 * none. Random mixes of these calls are compared with the model first; fixed cases then pin down
 * empty entries and shifts. The last test covers minimalEdit(), which the undo steps use to turn
 * one text into another.
 */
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
        // Runs from the oldest slot down, because going upwards would copy the newest text into
        // all of them.
        for (int k = 4; k >= 1; --k)
            entries[size_t(k)] = entries[size_t(k - 1)];
        entries[0] = text;
    }
    void shiftUp()
    {
        // The last slot is not cleared, so the oldest text is kept twice: a b c d e becomes b c d
        // e e.
        for (int k = 0; k < 4; ++k)
            entries[size_t(k)] = entries[size_t(k + 1)];
    }
};

// Changes the text in place and returns the edit that describes it. The position may be the very
// end, and at most five characters go, fewer near the end. An edit may also remove and add
// nothing.
zarn::TextEdit randomEdit(QString& text, QRandomGenerator& rng)
{
    const int pos = int(rng.bounded(int(text.size()) + 1));
    const int removed = int(rng.bounded(std::min<int>(5, int(text.size()) - pos) + 1));
    QString added(int(rng.bounded(4)), QChar(u'a' + char16_t(rng.bounded(26))));
    if (rng.bounded(5) == 0)
        added += QChar::ParagraphSeparator;
    // Built before the replace, since the removed characters must come from the old text.
    zarn::TextEdit e { pos, text.mid(pos, removed), int(added.size()) };
    text.replace(pos, removed, added);
    return e;
}

// Sets the document to `target` through one edit and lets the ring follow.
void restore(zarn::UndoRing& ring, QString& doc, const QString& target)
{
    // An edit holds only the number of added characters, so the characters themselves are taken
    // from the target. They sit at the same position there, as the text before the edit is common
    // to both.
    const zarn::TextEdit e = zarn::minimalEdit(doc, target);
    doc.replace(e.position, int(e.removed.size()), target.mid(e.position, e.added));
    ASSERT_EQ(doc, target);
    ring.track({ e });
}

// Recorded and unrecorded changes, undos and bare shifts in any mix give the
// snapshots' entries.
TEST(UndoRing, BehavesLikeFiveSnapshots)
{
    // Fixed seeds make a failure repeatable from the numbers in its message.
    for (quint32 seed = 1; seed <= 40; ++seed) {
        QRandomGenerator rng(seed);
        QString doc = QStringLiteral("start text");
        zarn::UndoRing ring;
        SnapshotRing model;
        for (int step = 0; step < 80; ++step) {
            // Of ten values, 0 and 1 undo, 2 shifts alone, 3 changes without recording and 4 to 9
            // record.
            const int op = int(rng.bounded(10));
            if (op < 2) {
                // The undo: restore the newest non-empty older entry, shift.
                int k = 2;
                // Entries count from 1 and array slots from 0. If k reaches 6, no older entry has
                // text and this step does nothing.
                while (k <= 5 && model.entries[size_t(k - 1)].isEmpty())
                    ++k;
                if (k <= 5) {
                    const QString target = ring.entry(k, doc);
                    ASSERT_EQ(target, model.entries[size_t(k - 1)]) << "seed " << seed;
                    // Restoring before or after the shift must lead to the same entries, so both
                    // orders are tried.
                    if (rng.bounded(2) == 0) {
                        restore(ring, doc, target);
                        ring.shiftUp();
                    } else {
                        ring.shiftUp();
                        restore(ring, doc, target);
                    }
                    model.shiftUp();
                }
            } else if (op == 2) {
                ring.shiftUp();
                model.shiftUp();
            } else {
                // The edits apply one after another; each position counts in the text the previous
                // edits left.
                zarn::EditList change;
                int edits = 1 + int(rng.bounded(3));
                if (rng.bounded(4) == 0) {
                    // Empty the document so empty entries turn up mid-history.
                    change.push_back({ 0, doc, 0 });
                    doc.clear();
                    // With no further edit the document stays empty, and recording it then makes
                    // an empty entry.
                    edits = int(rng.bounded(2));
                }
                for (int i = 0; i < edits; ++i)
                    change.push_back(randomEdit(doc, rng));
                // The model is left alone here: the entries must keep their texts while the
                // document changes under them.
                if (op == 3) {
                    ring.track(change);
                } else {
                    ring.record(change);
                    model.record(doc);
                }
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
    // Three characters were inserted, yet the entry must stay empty and not pick up "abc".
    ring.track({ { 0, {}, 3 } });
    EXPECT_TRUE(ring.entry(1, QStringLiteral("abc")).isEmpty());
}

// Undo reaches past three empty entries to the oldest, then keeps it twice.
TEST(UndoRing, UndoSkipsEmptyEntries)
{
    zarn::UndoRing ring;
    QString doc;
    // Replaces the whole document by one edit, which has to take the old text before doc is
    // overwritten.
    const auto type = [&](const QString& text) {
        const zarn::TextEdit e { 0, doc, int(text.size()) };
        doc = text;
        ring.record({ e });
    };
    for (const char* text : { "oldest", "", "", "", "newest" })
        type(QString::fromUtf8(text));
    EXPECT_EQ(ring.entry(5, doc), QStringLiteral("oldest"));
    restore(ring, doc, ring.entry(5, doc));
    ring.shiftUp();
    // Shifting moves entries 2 to 5 up by one and leaves "oldest" in the fifth place as well;
    // "newest" is gone.
    const char* const after[] = { "", "", "", "oldest", "oldest" };
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(ring.entry(k, doc), QString::fromUtf8(after[k - 1])) << "entry " << k;
    EXPECT_EQ(doc, QStringLiteral("oldest"));
}

TEST(UndoRing, ShiftWithoutRecordsKeepsEntriesEmpty)
{
    zarn::UndoRing ring;
    ring.shiftUp();
    ring.track({ { 0, {}, 3 } });
    for (int k = 1; k <= 5; ++k)
        EXPECT_TRUE(ring.entry(k, QStringLiteral("abc")).isEmpty());
}

TEST(MinimalEdit, ReplacesOnlyTheDifference)
{
    struct Case {
        const char* from;
        const char* to;
        int position;
        const char* removed;
        int added;
    };
    // The common beginning is matched first, then the common end of what is left. From "one two
    // six" to "one ten six" the texts share "one t" and " six", so "wo" at 5 gives way to two
    // characters. In runs of equal letters the change therefore lands at the end: "aaa" to "aa"
    // removes at 2. Equal texts give position 0.
    const Case cases[] = {
        { "same", "same", 0, "", 0 },
        { "", "", 0, "", 0 },
        { "", "new", 0, "", 3 },
        { "old", "", 0, "old", 0 },
        { "abcd", "abXYcd", 2, "", 2 },
        { "abXYcd", "abcd", 2, "XY", 0 },
        { "one two six", "one ten six", 5, "wo", 2 },
        { "abc", "xbc", 0, "a", 1 },
        { "abc", "abx", 2, "c", 1 },
        { "aaa", "aa", 2, "a", 0 },
        { "aa", "aaa", 2, "", 1 },
        { "abab", "ab", 2, "ab", 0 },
        { "a\u2029b", "a\u2029\u2029b", 2, "", 1 },
    };
    for (const Case& c : cases) {
        const QString from = QString::fromUtf8(c.from);
        const QString to = QString::fromUtf8(c.to);
        const zarn::TextEdit e = zarn::minimalEdit(from, to);
        EXPECT_EQ(e.position, c.position) << c.from << " -> " << c.to;
        EXPECT_EQ(e.removed, QString::fromUtf8(c.removed)) << c.from << " -> " << c.to;
        EXPECT_EQ(e.added, c.added) << c.from << " -> " << c.to;
        // Applies the edit as restore() does, to show that it really leads to the target.
        QString applied = from;
        applied.replace(e.position, int(e.removed.size()), to.mid(e.position, e.added));
        EXPECT_EQ(applied, to) << c.from << " -> " << c.to;
    }
}

} // namespace
