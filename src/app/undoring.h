#pragma once

#include "document/textedit.h"

#include <QString>
#include <array>

namespace zarn {

// The five-entry undo history: entry 1 the text after the latest recorded
// change, entry 2 the one before it, and so on. It behaves exactly like five
// whole-text snapshots but keeps only the edits between them, so recording a
// key press costs the key press, not a copy of the document.
class UndoRing {
public:
    static constexpr int kEntries = 5;

    // Recording on: the document as it is now becomes entry 1, the others
    // move down one and entry 5 is dropped.
    void record(const EditList& change);
    // Recording off: the document moves on, the entries stay as they were.
    void track(const EditList& change);
    // Entry k (1..5) as raw text, given the document's raw text now.
    QString entry(int k, const QString& currentRaw) const;
    void clear();

private:
    // An entry is either a text of its own (the empty start entries) or the
    // next newer one with `toNewer` reverted.
    struct Slot {
        bool absolute = true;
        QString text;
        EditList toNewer;
    };
    std::array<Slot, kEntries> m_slots;
    EditList m_sinceEntry1; // edits since entry 1 was the document
};

} // namespace zarn
