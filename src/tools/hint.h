#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <utility>

// Which command's brace group the caret stands in, for a syntax hint.
namespace zarn::hint {

// How far back the search for the group goes, in characters: past this a
// body is too long to hint.
constexpr int kReach = (1 << 20) + (1 << 18);

struct Place {
    int commandStart = 0; // where the command character stands
    QString command; // as written, the command character included
    int group = 0; // 0 for the first {...} after it
    int groupStart = 0; // where that group's "{" stands
};

// The innermost group around `position` of a command that `named` knows,
// in a text given as two pieces (the tracked copy either side of its gap;
// `back` may be empty). Bracers after a backslash do not count; breaks and
// white space may stand between groups.
std::optional<Place> placeAt(QStringView front, QStringView back, int position, std::optional<QChar> command,
    const std::function<bool(const QString&)>& named);

// [start, start + length) of the `group`-th top-level {...} of a syntax
// line; nothing when it has fewer.
std::optional<std::pair<int, int>> groupSpan(QStringView syntax, int group);

} // namespace zarn::hint
