#include "search/findrules.h"

namespace zarn::search {

int findOptions(bool wholeWord, bool matchCase)
{
    return (matchCase ? 4 : 0) + (wholeWord ? 2 : 0);
}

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

} // namespace zarn::search
