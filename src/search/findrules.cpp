/*
 * Works out where the Find dialog's searches begin and how they wrap. startOf gives the offset for
 * a forward search and afterSearch stores the next one in the same FindState; findPrevious scans
 * backward without that state.
 */
#include "search/findrules.h"

#include "document/textmatch.h"

namespace zarn::search {

int findOptions(bool wholeWord, bool matchCase)
{
    return (matchCase ? 4 : 0) + (wholeWord ? 2 : 0);
}

// With a search length of 3 in a document of 10, position 7 still fits and 8 wraps to 0.
int startOf(const FindState& state, int searchLength, int documentLength)
{
    // In 64 bits: an origin can be any int, and the sum must not overflow.
    if (state.position < 0 || static_cast<long long>(state.position) + searchLength > documentLength)
        return 0;
    return state.position;
}

void afterSearch(FindState& state, int result, int searchLength)
{
    state.position = result >= 0 ? result + searchLength : 0;
}

int findPrevious(QStringView text, QStringView what, int before, bool wholeWord, bool matchCase)
{
    // Passes over matches that fail the whole-word test by searching again from one offset lower.
    auto lastFrom = [&](qsizetype from) -> qsizetype {
        for (qsizetype at = textmatch::lastIndexOf(text, what, from, matchCase); at >= 0;
             at = textmatch::lastIndexOf(text, what, at - 1, matchCase))
            if (!wholeWord || textmatch::standsAlone(text, at, what.size()))
                return at;
        return -1;
    };
    const qsizetype hit = lastFrom(qsizetype(before) - 1);
    return int(hit >= 0 ? hit : lastFrom(text.size()));
}

} // namespace zarn::search
