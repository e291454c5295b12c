/*
 * Finds the curly and round bracers without a partner in a text held in two pieces and keeps them
 * in a list sorted by position. A check runs one state machine over the front and then the back,
 * so a note or an escape may straddle the gap, and merges what its stacks leave over. Between
 * checks an edit shifts or drops entries but pairs nothing again, so a bracer typed meanwhile is
 * listed after the next check. Placing the problems and stepping through them both rely on the
 * sorted order.
 */
#include "bracers/problems.h"

#include <algorithm>
#include <array>

namespace zarn::bracers {

namespace {

constexpr char16_t kParagraph = 0x2029;

// What the scan does with a character: most are Plain.
enum Kind : quint8 { Plain, Break, CurlyOpener, CurlyCloser, RoundOpener, RoundCloser };

constexpr Kind kindOf(char16_t c)
{
    switch (c) {
    case u'\n':
    case kParagraph:
        return Break;
    case u'{':
        return CurlyOpener;
    case u'}':
        return CurlyCloser;
    case u'(':
        return RoundOpener;
    case u')':
        return RoundCloser;
    default:
        return Plain;
    }
}

// Filled at compile time from kindOf, so the table and the switch cannot disagree.
constexpr auto kAscii = [] {
    std::array<Kind, 128> kinds {};
    for (char16_t c = 0; c < 128; ++c)
        kinds[c] = kindOf(c);
    return kinds;
}();

constexpr Kind kindAt(char16_t c)
{
    return c < 128 ? kAscii[c] : c == kParagraph ? Break : Plain;
}

// The command line's check of a text whose note lines' and escaped bracers
// are blanked, without the blanked copy: a note line is skipped as it is
// met, and the bracers are paired on a stack per pair, whose leftovers are
// the unmatched openers. A pair's own search finds a partner exactly when
// the stack pairs it, so the reports agree.
class Scan {
public:
    void feed(QStringView piece)
    {
        const char16_t* s = piece.utf16();
        const qsizetype n = piece.size();
        qsizetype i = 0;
        while (i < n) {
            const char16_t c = s[i];
            // A note that runs to the end of the piece leaves the mode as it is, so the next piece
            // goes on skipping it.
            if (m_mode == Mode::Note) {
                while (i < n && kindAt(s[i]) != Break)
                    ++i;
                if (i < n) {
                    m_mode = Mode::Leading;
                    ++i;
                }
                continue;
            }
            if (m_mode == Mode::Leading) {
                if (c == u' ' || c == u'\t' || kindAt(c) == Break) {
                    ++i;
                    continue;
                }
                // A slash alone decides nothing: the character after it, perhaps the first of the
                // next piece, makes the line a note or body.
                if (c == u'/') {
                    m_mode = Mode::Slash;
                    ++i;
                    continue;
                }
            } else if (m_mode == Mode::Slash && c == u'~') {
                m_mode = Mode::Note;
                ++i;
                continue;
            }
            // The character is not consumed here, because body still has to see it: the opener in
            // `/(`, or a break right after the slash.
            m_mode = Mode::Body;
            i = body(s, i, n);
        }
        if (n > 0)
            m_last = s[n - 1];
        // Positions run on across the pieces: after a front of 10 characters, index 2 of the back
        // is position 12.
        m_base += int(n);
    }

    // The unmatched bracers in document order.
    std::vector<Problem> finish()
    {
        std::vector<Problem> out = std::move(m_closers);
        const size_t closers = out.size();
        out.reserve(closers + m_open[0].size() + m_open[1].size());
        for (int p : m_open[0])
            out.push_back({ p, u'{' });
        const size_t curly = out.size();
        for (int p : m_open[1])
            out.push_back({ p, u'(' });
        const auto byPosition = [](const Problem& a, const Problem& b) { return a.position < b.position; };
        // Closers, curly openers and round openers are three runs, each already ascending, so two
        // merges order them without a sort. For `}(}{` the closers 0 and 2 merge with the curly 3,
        // then the round 1 goes in: 0, 1, 2, 3.
        std::inplace_merge(
            out.begin(), out.begin() + qsizetype(closers), out.begin() + qsizetype(curly), byPosition);
        std::inplace_merge(out.begin(), out.begin() + qsizetype(curly), out.end(), byPosition);
        return out;
    }

private:
    enum class Mode { Leading, Slash, Note, Body };

    // Up to the end of the line (past its break) or of the piece.
    qsizetype body(const char16_t* s, qsizetype i, qsizetype n)
    {
        for (; i < n; ++i) {
            const Kind kind = kindAt(s[i]);
            if (kind == Plain)
                continue;
            if (kind == Break) {
                m_mode = Mode::Leading;
                return i + 1;
            }
            // At index 0 the character before lies in the previous piece; for the first piece it
            // is 0, which escapes nothing. Backslashes are not counted: one right before the
            // bracer is enough.
            if ((i > 0 ? s[i - 1] : m_last) != u'\\')
                bracer(kind, m_base + int(i));
        }
        return n;
    }

    void bracer(Kind kind, int position)
    {
        // Relies on both round kinds coming after the curly ones in Kind. The stacks ignore each
        // other: `({)` pairs the round bracers and leaves the `{` at 1.
        std::vector<int>& open = m_open[kind >= RoundOpener ? 1 : 0];
        if (kind == CurlyOpener || kind == RoundOpener)
            open.push_back(position);
        else if (!open.empty())
            open.pop_back();
        else
            m_closers.push_back({ position, kind == CurlyCloser ? u'}' : u')' });
    }

    Mode m_mode = Mode::Leading;
    char16_t m_last = 0; // the character before the piece
    int m_base = 0;
    std::vector<int> m_open[2]; // curly, round
    std::vector<Problem> m_closers;
};

} // namespace

void Problems::check(QStringView front, QStringView back)
{
    Scan scan;
    scan.feed(front);
    scan.feed(back);
    m_list = scan.finish();
}

std::vector<BracerPlace> Problems::places(QStringView front, QStringView back) const
{
    std::vector<BracerPlace> out;
    out.reserve(m_list.size());
    const qsizetype total = front.size() + back.size();
    int line = 1;
    int column = 1;
    qsizetype at = 0;
    for (const Problem& p : m_list) {
        // The position, line and column carry over from one problem to the next, which works
        // because the list ascends. A low surrogate adds no column, so a pair counts as one.
        for (; at < p.position && at < total; ++at) {
            const QChar c = at < front.size() ? front[at] : back[at - front.size()];
            if (kindAt(c.unicode()) == Break) {
                ++line;
                column = 1;
            } else if (!c.isLowSurrogate()) {
                ++column;
            }
        }
        out.push_back({ line, column, p.bracer });
    }
    return out;
}

void Problems::followEdit(int position, int removed, int added)
{
    const int end = position + removed;
    // Erasing comes first, while positions still refer to the text before the edit. With position
    // 5, removed 2 and added 3, a problem at 6 goes, one at 7 moves to 8 and one at 4 stays. A
    // pure insertion erases nothing and pushes a bracer standing at `position` along.
    std::erase_if(m_list, [&](const Problem& p) { return p.position >= position && p.position < end; });
    for (Problem& p : m_list)
        if (p.position >= end)
            p.position += added - removed;
}

int Problems::next(int caret, bool forward) const
{
    if (m_list.empty())
        return -1;
    // A problem exactly at the caret is passed over in both directions, so repeated steps move on.
    // With problems at 3 and 9, caret 3 gives index 1 forward, and backward it wraps to index 1 as
    // well.
    if (forward) {
        const auto it = std::upper_bound(
            m_list.begin(), m_list.end(), caret, [](int c, const Problem& p) { return c < p.position; });
        return it == m_list.end() ? 0 : int(it - m_list.begin());
    }
    const auto it = std::lower_bound(
        m_list.begin(), m_list.end(), caret, [](const Problem& p, int c) { return p.position < c; });
    return it == m_list.begin() ? int(m_list.size()) - 1 : int(it - m_list.begin()) - 1;
}

QString Problems::countText() const
{
    if (m_list.empty())
        return QString();
    return m_list.size() == 1 ? QStringLiteral("1 problem")
                              : QStringLiteral("%1 problems").arg(m_list.size());
}

QString problemText(int line, int column, QChar bracer)
{
    return QStringLiteral("%1:%2: unmatched '%3'").arg(line).arg(column).arg(bracer);
}

} // namespace zarn::bracers
