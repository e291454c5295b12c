#pragma once

#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

// The multi-function finder's two searches over the editor's text (CR LF
// breaks, offsets as SelStart counts them). Rows hold offsets, not copies:
// a found text may run to the end of its line.
namespace zarn::finder {

// A found text, text[start, end), at `position`.
struct Row {
    int start = 0;
    int end = 0;
    int position = 0;
};

enum class ParseError { None, TooLong, Empty };

struct ParseResult {
    ParseError error = ParseError::None;
    std::vector<Row> rows;
};

// Parse Current Doc: every occurrence of `typed` (a leading "^" anchors it
// to line starts), overlapping, case-sensitive or by the lower case of each
// code point; with `extend` each found text runs to the first "}" or ";"
// before the line's end, else to the line's end (to the end of the text
// when nothing follows).
ParseResult parse(QStringView text, const QString& typed, bool caseSensitive, bool extend);

// "000000000#": ten places, offset 0 written as nine zeros.
QString formatPosition(int offset);

// What List Groups changes in the document before it lists: a final CR LF
// when the text does not end with LF, and every run of spaces directly
// before a CR LF (the added one included), as (start, length) in offsets of
// the text before the fix, in order.
struct GroupFix {
    bool addFinalBreak = false;
    std::vector<std::pair<int, int>> spaceRuns;
    bool empty() const { return !addFinalBreak && spaceRuns.empty(); }
};
GroupFix groupFix(QStringView text);

// One group line: the group as shown ("*Undefined*" for code, "! " before
// a group the trigger holds), the trigger/key text text[keyStart, keyEnd),
// and the position of the line's CR.
struct GroupRow {
    QString group;
    int keyStart = 0;
    int keyEnd = 0;
    int position = 0;
};

// List Groups over a text that groupFix leaves unchanged.
std::vector<GroupRow> listGroups(QStringView text);

} // namespace zarn::finder
