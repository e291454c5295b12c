#pragma once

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
    // Replaces the list with the check of `text` (CR LF breaks, offsets as
    // the editor counts them); `toPosition` turns an offset into the
    // position the list keeps.
    template <typename ToPosition> void check(QStringView text, ToPosition toPosition)
    {
        m_list.clear();
        for (int offset : unmatchedOffsets(text))
            m_list.push_back({ toPosition(offset), text[offset] });
    }
    // The offsets the check reports, in order.
    static std::vector<int> unmatchedOffsets(QStringView text);

    const std::vector<Problem>& list() const { return m_list; }
    bool isEmpty() const { return m_list.empty(); }
    void clear() { m_list.clear(); }

    // An edit replaced [position, position + removed) with `added`
    // characters: a bracer after it moves with it, one it removed goes.
    void followEdit(int position, int removed, int added);

    // The problem after `caret` (forward) or before it, wrapping; -1 when
    // there is none.
    int next(int caret, bool forward) const;

    // "1 problem", "2 problems"; empty when there is none.
    QString countText() const;

private:
    std::vector<Problem> m_list;
};

// One problem as the command line words it, without the file name:
// "3:5: unmatched '{'".
QString problemText(int line, int column, QChar bracer);

} // namespace zarn::bracers
