#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <vector>

// Where a whole script's bracers stand, and the note lines whose bracers
// the check skips: shared by the command line and the window.
namespace zarn::bracers {

struct BracerPlace {
    int line; // 1-based; lines end at LF
    int column; // 1-based, in characters: a tab or a surrogate pair counts one
    QChar bracer;

    bool operator==(const BracerPlace&) const = default;
};

// Where 0-based offsets of `text` stand, asked in ascending order: one pass
// over the text for all of them.
class PlaceFinder {
public:
    explicit PlaceFinder(QStringView text)
        : m_text(text)
    {
    }
    BracerPlace at(int offset);

private:
    QStringView m_text;
    int m_line = 1;
    int m_column = 1;
    qsizetype m_at = 0;
};

// Where each 0-based offset of `text` stands; `offsets` in ascending order.
std::vector<BracerPlace> placesOf(QStringView text, const std::vector<int>& offsets);

// `text` with the bracers of note lines (first non-blank characters "/~")
// and those right after a backslash turned into spaces, so the check neither
// counts nor reports them. Same length, so offsets still agree.
QString withoutNoteBracers(QStringView text);
// The same, in place.
void blankNoteBracers(QString& text);

} // namespace zarn::bracers
