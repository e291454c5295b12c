#pragma once

#include <QString>
#include <QStringView>

namespace zarn::search {

// Where the Find dialog searches from: `origin` is the caret when it opened,
// `position` where the next search starts. Both are offsets in the document.
struct FindState {
    int origin = 0;
    int position = 0;
};

// The document's find options for the two boxes (ScriptDocument::WholeWord
// and ScriptDocument::MatchCase).
int findOptions(bool wholeWord, bool matchCase);

// The offset the next search starts at: 0 (a wrap) when a text of
// `searchLength` no longer fits between the position and the end.
int startOf(const FindState& state, int searchLength, int documentLength);

// Follows a search's result: after a match the next search starts behind it;
// after none it starts from 0, so a repeated search wraps.
void afterSearch(FindState& state, int result, int searchLength);

// Find Previous: the last match of `what` starting before `before`; when
// there is none, the last one in the whole text (a wrap at the start). -1
// when the text has none at all.
int findPrevious(QStringView text, QStringView what, int before, bool wholeWord, bool matchCase);

// A selection proposed as a search string, up to its first line break: the
// search boxes hold one line.
inline QString firstLine(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n'))
            return text.left(i);
    return text;
}

} // namespace zarn::search
