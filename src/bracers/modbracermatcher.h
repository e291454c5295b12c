#pragma once

#include <QStringView>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

// The bracer matcher: pure functions over the text and the caret or the
// selection. They say what to select or report; the window applies it.
// Offsets are those of the editing surface: 0-based, a CR LF break counts two.
// Bracers are "{" "}" (curly) and "(" ")" (round); only the pair of the bracer
// being matched is counted, the other pair is ignored.
namespace zarn::bracers {

struct MatchOutcome {
    enum class Kind {
        Found, // select [selStart, selStart + 1): the partner
        NotFound, // report "Unable to find a matching bracer!", then select [selStart, selStart + 1)
        Help, // show the cursor-positioning help; the selection is left alone
    };
    Kind kind;
    int selStart; // the partner when Found, else the caret

    friend bool operator==(const MatchOutcome&, const MatchOutcome&) = default;
};

// The partner of the bracer just after `caret`.
MatchOutcome MatchBracer(QStringView text, int caret);

// The offset of the next bracer of any kind to select (length 1), or nullopt
// when nothing changes. `direction` is the menu index: 1 forward (the character
// just after the caret is skipped), 0 reverse (from the character just before
// the caret); any other value finds nothing.
std::optional<int> FindNextBracer(QStringView text, int caret, int direction);

// The bracers of a selection that have no partner inside it.
struct CheckResult {
    std::vector<int> unmatched; // 0-based positions within the selection, in document order
    qint64 curly = 0; // every "{" and "}" of the selection, matched or not
    qint64 round = 0; // every "(" and ")"

    friend bool operator==(const CheckResult&, const CheckResult&) = default;
};

// Linear in the length of the selection.
CheckResult checkBracers(QStringView selected);
// checkBracers without the list, for a selection that may be bracers alone:
// each unmatched bracer goes to `unmatched` in document order, and `counts`
// gets the counts with an empty list. A bit a character beside the text.
// False when `unmatched` answered false, which ends the walk.
bool checkBracersEach(
    QStringView selected, const std::function<bool(int i0)>& unmatched, CheckResult* counts);

// Offers each unmatched bracer of `result` to `report` in order; stops and
// returns false when `report` answers false (Cancel).
bool walkReports(const CheckResult& result, const std::function<bool(int i0)>& report);

// The same check searching each bracer's partner on its own, character by
// character, for showing the search as it happens (quadratic). `examine` gets
// the 0-based position of every character examined, in search order; `report`
// gets each unmatched bracer when its search ends. Either may be empty. A false
// answer from either ends the check at once and the result is false. `counts`,
// when given, receives the counts and the bracers reported so far.
bool checkBracersLiteral(QStringView selected, const std::function<bool(int l0)>& examine,
    const std::function<bool(int i0)>& report, CheckResult* counts);

} // namespace zarn::bracers
