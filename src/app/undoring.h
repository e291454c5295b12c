#pragma once

#include "document/colorlayer.h"
#include "document/formatruns.h"
#include "document/textedit.h"

#include <QString>
#include <QStringView>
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
    // The colours and fonts of entry k, given the document's now: the same
    // edits taken back on them. Where an entry holds only characters (the
    // empty start entries) they are the defaults.
    void entryFormats(int k, ColorLayer& colors, FormatRuns& fonts) const;
    // The undo shift: entry 1 takes entry 2, ..., entry 4 takes entry 5;
    // entry 5 keeps its value. An undo is: k = first of entries 2..5 that is
    // not empty; set the document to entry(k) as one edit (minimalEdit),
    // passing it to track(); then shiftUp(). Shifting first and restoring
    // the text read beforehand gives the same history.
    void shiftUp();
    // What the entries hold, in bytes (texts and edits), for the memory figure.
    size_t memoryBytes() const;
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

// The single replacement that turns `from` into `to`, keeping their common
// prefix and then as much of the common suffix as is left. Equal texts give
// an empty edit (position 0, nothing removed or added).
TextEdit minimalEdit(QStringView from, QStringView to);

} // namespace zarn
