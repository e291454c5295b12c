#pragma once

#include "bracers/bracerplaces.h"

#include <QString>
#include <QStringView>
#include <vector>

// The script's problems as the editor shows them while the user types: the
// bracers without a partner in the whole text, found as `zarn check-bracers
// --skip-notes` finds them, each where it stands now.
namespace zarn::bracers {

struct Problem {
    int position = 0; // follows the edits made since the check
    QChar bracer;
    friend bool operator==(const Problem&, const Problem&) = default;
};

class Problems {
public:
    // Replaces the list with the check of the text `front` then `back` (the
    // tracked copy's two pieces: a break is U+2029 or LF); a position counts
    // from the start of `front`. One pass, no copy of the text.
    void check(QStringView front, QStringView back = {});

    const std::vector<Problem>& list() const { return m_list; }
    bool isEmpty() const { return m_list.empty(); }
    void clear() { m_list.clear(); }

    // An edit replaced [position, position + removed) with `added`
    // characters: a bracer after it moves with it, one it removed goes.
    void followEdit(int position, int removed, int added);

    // The problem after `caret` (forward) or before it, wrapping; -1 when
    // there is none.
    int next(int caret, bool forward) const;

    // Where each problem stands in the same pieces, as the command line
    // counts lines and columns; one pass for all of them.
    std::vector<BracerPlace> places(QStringView front, QStringView back = {}) const;

    // "1 problem", "2 problems"; empty when there is none.
    QString countText() const;

private:
    std::vector<Problem> m_list;
};

// One problem as the command line words it, without the file name:
// "3:5: unmatched '{'".
QString problemText(int line, int column, QChar bracer);

} // namespace zarn::bracers
