#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <vector>

// The bracer check over a whole script, as the command line reports it.
namespace zarn::cli {

struct BracerPlace {
    int line; // 1-based; lines end at LF
    int column; // 1-based, in characters: a tab or a surrogate pair counts one
    QChar bracer;

    bool operator==(const BracerPlace&) const = default;
};

// Where each 0-based offset of `text` stands; `offsets` in ascending order.
std::vector<BracerPlace> placesOf(QStringView text, const std::vector<int>& offsets);

// `text` with the bracers of note lines (first non-blank characters "/~")
// and those right after a backslash turned into spaces, so the check neither
// counts nor reports them. Same length, so offsets still agree.
QString withoutNoteBracers(QStringView text);

} // namespace zarn::cli
