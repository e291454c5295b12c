#pragma once

// The scan's core, over any text source and into any sink; colorscan.h is
// the way in.

#include "colorizer/colorrun.h"

#include <QStringView>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace zarn::colorizer {

namespace scanner {

// What the first character of a step can start; Command overrides the rest
// because the command character is tested before every other class.
enum class CharClass : quint8 { Plain, Command, At, CloseParen, Dollar, Bracer, Operator, Percent };

enum StopBit : quint8 {
    NotationStop = 1, // carriage return
    CommandStop = 2, // "}", space, ";"
    ProcStop = 4, // "(", space
    VarStop = 8, // the variable stop set
};

constexpr char16_t kBackslash = u'\\';
constexpr char16_t kNone = 0; // the empty character: no backslash, digit or notation marker
constexpr char16_t kBreak = 0x2029; // a raw text's line break
constexpr int kAscii = 128;

constexpr bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
constexpr bool isNotationMarker(char16_t c)
{
    return c == u'&' || c == u'~' || c == u'*';
}

struct Tables {
    std::array<CharClass, kAscii> classes {};
    std::array<quint8, kAscii> stops {};
};

constexpr Tables baseTables()
{
    Tables t;
    t.classes[u'@'] = CharClass::At;
    t.classes[u')'] = CharClass::CloseParen;
    t.classes[u'$'] = CharClass::Dollar;
    for (char16_t c : std::u16string_view(u"{;}"))
        t.classes[c] = CharClass::Bracer;
    for (char16_t c : std::u16string_view(u"\"=<>!&|"))
        t.classes[c] = CharClass::Operator;
    t.classes[u'%'] = CharClass::Percent;
    t.stops[u'\r'] |= NotationStop;
    for (char16_t c : std::u16string_view(u"} ;"))
        t.stops[c] |= CommandStop;
    for (char16_t c : std::u16string_view(u"( "))
        t.stops[c] |= ProcStop;
    // The command character joins this set per run.
    for (char16_t c : std::u16string_view(u"; )}!=<>.,@+-*%"))
        t.stops[c] |= VarStop;
    return t;
}

inline constexpr Tables kBaseTables = baseTables();

// A text with CR LF breaks, read in place: its offsets are its positions.
class CrLfCursor {
public:
    CrLfCursor(QStringView text, qsizetype offset)
        : m_text(text.utf16())
        , m_i(std::min(offset, text.size()))
        , m_size(text.size())
    {
    }
    qsizetype offset() const { return m_i; }
    qsizetype raw() const { return m_i; }
    bool onLf() const { return false; }
    char16_t get() const { return m_text[m_i]; }
    char16_t peek() const { return m_i + 1 < m_size ? m_text[m_i + 1] : kNone; }
    // The character before the cursor; there must be one.
    char16_t previous() const { return m_text[m_i - 1]; }
    void next() { ++m_i; }
    // Moves on while the offset is below `limit` and pred(character) holds.
    template <typename Pred> void skipWhile(qsizetype limit, Pred pred)
    {
        while (m_i < limit && pred(m_text[m_i]))
            ++m_i;
    }

private:
    const char16_t* m_text;
    qsizetype m_i;
    qsizetype m_size;
};

// A raw text in two pieces (one U+2029 per break) read as the CR LF text it
// stands for: a break is a CR then an LF, two offsets on one raw position.
class RawCursor {
public:
    RawCursor(std::pair<QStringView, QStringView> pieces, qsizetype offset)
        : m_front(pieces.first)
        , m_back(pieces.second)
    {
        if (pieces.first.isEmpty())
            toBack();
        else
            enter(pieces.first, 0);
        seek(offset);
    }
    qsizetype offset() const { return m_offset; }
    // The raw position of the character at the cursor; both halves of a
    // break give the break's.
    qsizetype raw() const { return m_rawBase + (m_p - m_piece); }
    bool onLf() const { return m_lf; }
    char16_t get() const
    {
        const char16_t c = *m_p;
        return c != kBreak ? c : m_lf ? u'\n' : u'\r';
    }
    char16_t peek() const
    {
        if (!m_lf && *m_p == kBreak)
            return u'\n';
        const char16_t* q = m_p + 1;
        if (q == m_end) {
            if (m_inBack || m_back.isEmpty())
                return kNone;
            q = m_back.utf16();
        }
        return *q == kBreak ? u'\r' : *q;
    }
    char16_t previous() const
    {
        if (m_lf)
            return u'\r';
        const char16_t c = m_p != m_piece ? m_p[-1] : m_front.back().unicode();
        return c == kBreak ? u'\n' : c;
    }
    void next()
    {
        ++m_offset;
        if (!m_lf && *m_p == kBreak) {
            m_lf = true;
            return;
        }
        m_lf = false;
        if (++m_p == m_end && !m_inBack)
            toBack();
    }
    // Moves on while the offset is below `limit` and pred(character) holds.
    template <typename Pred> void skipWhile(qsizetype limit, Pred pred)
    {
        while (m_offset < limit && pred(get()))
            next();
    }

private:
    void enter(QStringView piece, qsizetype rawBase)
    {
        m_piece = piece.utf16();
        m_p = m_piece;
        m_end = m_piece + piece.size();
        m_rawBase = rawBase;
    }
    // An empty back piece leaves the cursor at the front's end.
    void toBack()
    {
        if (m_back.isEmpty() && m_piece)
            return;
        enter(m_back, m_front.size());
        m_inBack = true;
    }

    // Jumps from break to break up to `offset`, clamped to the end.
    void seek(qsizetype offset)
    {
        while (m_offset < offset && m_p != m_end) {
            const qsizetype within = std::min<qsizetype>(offset - m_offset, m_end - m_p);
            const char16_t* stop = std::find(m_p, m_p + within, kBreak);
            m_offset += stop - m_p;
            m_p = stop;
            if (m_p == m_end) {
                if (!m_inBack)
                    toBack();
            } else if (m_offset < offset) {
                next(); // onto the break's LF
                if (m_offset < offset)
                    next();
            }
        }
    }

    QStringView m_front;
    QStringView m_back;
    const char16_t* m_piece = nullptr; // the piece the cursor is in
    const char16_t* m_p = nullptr;
    const char16_t* m_end = nullptr;
    qsizetype m_rawBase = 0; // the raw position of m_piece's first character
    qsizetype m_offset = 0;
    bool m_inBack = false;
    bool m_lf = false;
};

// One pass of the token table over `Cursor`'s text, handing each run to
// sink(const ColorRun&, int rawStart, int rawLength). After a step
// that ended with a scan the previous character is the stopping character
// itself, so a stop is never escaped unless the backslash is the command
// character and stops a variable.
template <typename Cursor, typename Sink> class Scanner {
public:
    Scanner(qsizetype size, int nStart, int nLength, QStringView commandCharacter, Sink& sink)
        : m_size(size)
        , m_tables(kBaseTables)
        , m_sink(sink)
    {
        // Capping E at the text's end + 1 changes no run: every run is cut to the text.
        const qint64 e = qint64(nStart) + nLength;
        m_rangeEnd = qsizetype(std::min<qint64>(e, qint64(m_size) + 1));
        m_examined = std::min(m_rangeEnd, m_size);
        if (!commandCharacter.isEmpty()) {
            m_command = commandCharacter.front().unicode();
            if (m_command < kAscii) {
                m_tables.classes[m_command] = CharClass::Command;
                m_tables.stops[m_command] |= VarStop;
            }
        }
    }

    // The cursor stays a local of the loop, in registers.
    void run(Cursor cur);

private:
    // Where a run starts or ends, in offsets and in raw positions.
    struct Mark {
        qsizetype offset;
        qsizetype raw;
    };
    struct Pending {
        int start;
        int end;
        int rawStart;
        int rawEnd;
        Slot slot;
    };

    CharClass classOf(char16_t c) const
    {
        if (c < kAscii)
            return m_tables.classes[c];
        return c == m_command ? CharClass::Command : CharClass::Plain;
    }

    bool stops(char16_t c, StopBit bit) const
    {
        if (c < kAscii)
            return m_tables.stops[c] & bit;
        return bit == VarStop && c == m_command;
    }

    static Mark here(const Cursor& cur) { return { cur.offset(), cur.raw() }; }
    // Up to the cursor: a break whose CR is in the run goes with it.
    static Mark before(const Cursor& cur) { return { cur.offset(), cur.raw() + cur.onLf() }; }
    // Through the character at the cursor, if any.
    Mark through(const Cursor& cur) const
    {
        const bool inside = cur.offset() < m_size;
        return { cur.offset() + inside, cur.raw() + inside };
    }
    // The next `n` characters from `from`, none of them a break.
    static Mark plus(Mark from, qsizetype n) { return { from.offset + n, from.raw + n }; }

    // Moves to the first stop after the cursor, or to E + 1 (cut to the
    // examined range) when the scan passes E.
    void toStop(Cursor& cur, StopBit bit) const
    {
        cur.next();
        cur.skipWhile(m_examined, [this, bit](char16_t c) { return !stops(c, bit); });
    }

    void addRun(Mark start, Mark end, Slot slot)
    {
        end.offset = std::min(end.offset, m_size);
        // Joining a run to its same-slot predecessor leaves the same colours and saves a call.
        if (m_hasPending && m_pending.slot == slot && start.offset >= m_pending.start
            && start.offset <= m_pending.end) {
            if (end.offset > m_pending.end) {
                m_pending.end = int(end.offset);
                m_pending.rawEnd = std::max(m_pending.rawEnd, int(end.raw));
            }
            return;
        }
        emitPending();
        m_pending = { int(start.offset), int(end.offset), int(start.raw), int(end.raw), slot };
        m_hasPending = true;
    }

    void emitPending()
    {
        if (m_hasPending)
            m_sink(ColorRun { m_pending.start, m_pending.end - m_pending.start, m_pending.slot },
                m_pending.rawStart, m_pending.rawEnd - m_pending.rawStart);
    }

    qsizetype m_size;
    Tables m_tables;
    Sink& m_sink;
    int m_command = -1; // never equals a char16_t when there is no command character
    qsizetype m_rangeEnd = 0; // offset of position E + 1
    qsizetype m_examined = 0;
    Pending m_pending {};
    bool m_hasPending = false;
};

template <typename Cursor, typename Sink> void Scanner<Cursor, Sink>::run(Cursor cur)
{
    char16_t prev = kNone;
    while (cur.offset() < m_examined) {
        const char16_t c = cur.get();
        const char16_t n = cur.peek();
        const bool escaped = prev == kBackslash;
        bool scanned = false;
        const Mark start = here(cur);
        switch (classOf(c)) {
        case CharClass::Command:
            if (escaped) {
                cur.next();
            } else if (isNotationMarker(n)) {
                toStop(cur, NotationStop);
                addRun(start, before(cur), Slot::Notation);
                scanned = true;
            } else if (isDigit(n)) {
                cur.next();
                cur.next();
            } else {
                toStop(cur, CommandStop);
                addRun(start, before(cur), Slot::Command);
                scanned = true;
            }
            break;
        case CharClass::At:
            if (escaped) {
                cur.next();
                break;
            }
            toStop(cur, ProcStop);
            addRun(start, through(cur), Slot::Proc);
            scanned = true;
            break;
        case CharClass::CloseParen:
            addRun(start, plus(start, 1), Slot::Proc);
            cur.next();
            break;
        case CharClass::Dollar:
            if (escaped) {
                cur.next();
            } else if (isDigit(n)) {
                addRun(start, plus(start, 2), Slot::Var);
                cur.next(); // the digit is then examined on its own
            } else {
                toStop(cur, VarStop);
                addRun(start, before(cur), Slot::Var);
                scanned = true;
            }
            break;
        case CharClass::Bracer:
            addRun(start, plus(start, 1), Slot::Bracer);
            cur.next();
            break;
        case CharClass::Operator:
            addRun(start, plus(start, 1), Slot::Operator);
            cur.next();
            break;
        case CharClass::Percent:
            if (isDigit(n)) {
                addRun(start, plus(start, 2), Slot::Operator);
                cur.next();
                cur.next();
            } else {
                cur.next();
            }
            break;
        case CharClass::Plain: {
            cur.next();
            cur.skipWhile(m_examined, [this](char16_t d) { return classOf(d) == CharClass::Plain; });
            prev = cur.previous();
            continue;
        }
        }
        if (scanned)
            prev = cur.offset() < m_examined ? cur.get() : kNone;
        else
            prev = c;
    }
    emitPending();
}

} // namespace scanner

} // namespace zarn::colorizer
