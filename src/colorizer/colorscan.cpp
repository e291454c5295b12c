#include "colorizer/colorscan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace zarn::colorizer {

namespace {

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

constexpr Tables kBaseTables = baseTables();

class Scanner {
public:
    Scanner(QStringView text, int nStart, int nLength, QStringView commandCharacter)
        : m_text(text.utf16())
        , m_size(text.size())
        , m_tables(kBaseTables)
    {
        // Capping E at the text's end + 1 changes no run: every run is cut to the text.
        const qint64 e = qint64(nStart) + nLength;
        m_rangeEnd = qsizetype(std::min<qint64>(e, qint64(m_size) + 1));
        m_examined = std::min(m_rangeEnd, m_size);
        m_first = qsizetype(std::max<qint64>(qint64(nStart) - 1, 0));
        if (!commandCharacter.isEmpty()) {
            m_command = commandCharacter.front().unicode();
            if (m_command < kAscii) {
                m_tables.classes[m_command] = CharClass::Command;
                m_tables.stops[m_command] |= VarStop;
            }
        }
    }

    std::vector<ColorRun> run();

private:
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

    // Index of the first stop after `from`, or E (0-based: one past the last
    // position examined) when the scan passes E.
    qsizetype findStop(qsizetype from, StopBit bit) const
    {
        for (qsizetype j = from; j < m_examined; ++j) {
            if (stops(m_text[j], bit))
                return j;
        }
        return m_rangeEnd;
    }

    void addRun(qsizetype start, qsizetype end, Slot slot)
    {
        end = std::min(end, m_size);
        // Joining a run to its same-slot predecessor leaves the same colours and saves a call.
        if (!m_runs.empty()) {
            ColorRun& back = m_runs.back();
            if (back.slot == slot && start >= back.start && start <= back.start + back.length) {
                back.length = int(std::max<qsizetype>(back.start + back.length, end) - back.start);
                return;
            }
        }
        m_runs.push_back({ int(start), int(end - start), slot });
    }

    char16_t at(qsizetype i) const { return i < m_size ? m_text[i] : kNone; }

    const char16_t* m_text;
    qsizetype m_size;
    Tables m_tables;
    int m_command = -1; // never equals a char16_t when there is no command character
    qsizetype m_first = 0;
    qsizetype m_rangeEnd = 0; // offset of position E + 1
    qsizetype m_examined = 0;
    std::vector<ColorRun> m_runs;
};

// One pass of the token table. After a step that ended with a scan the
// previous character is the stopping character itself, so a stop is never
// escaped unless the backslash is the command character and stops a variable.
std::vector<ColorRun> Scanner::run()
{
    m_runs.reserve(std::size_t(std::max<qsizetype>(m_examined - m_first, 0) / 4 + 4));
    qsizetype i = m_first;
    char16_t prev = kNone;
    while (i < m_examined) {
        const char16_t c = m_text[i];
        const char16_t n = at(i + 1);
        const bool escaped = prev == kBackslash;
        qsizetype stop = -1; // set by the rows that scan
        switch (classOf(c)) {
        case CharClass::Command:
            if (escaped) {
                ++i;
            } else if (isNotationMarker(n)) {
                stop = findStop(i + 1, NotationStop);
                addRun(i, stop, Slot::Notation);
            } else if (isDigit(n)) {
                i += 2;
            } else {
                stop = findStop(i + 1, CommandStop);
                addRun(i, stop, Slot::Command);
            }
            break;
        case CharClass::At:
            if (escaped) {
                ++i;
                break;
            }
            stop = findStop(i + 1, ProcStop);
            addRun(i, stop + 1, Slot::Proc);
            break;
        case CharClass::CloseParen:
            addRun(i, i + 1, Slot::Proc);
            ++i;
            break;
        case CharClass::Dollar:
            if (escaped) {
                ++i;
            } else if (isDigit(n)) {
                addRun(i, i + 2, Slot::Var);
                ++i; // the digit is then examined on its own
            } else {
                stop = findStop(i + 1, VarStop);
                addRun(i, stop, Slot::Var);
            }
            break;
        case CharClass::Bracer:
            addRun(i, i + 1, Slot::Bracer);
            ++i;
            break;
        case CharClass::Operator:
            addRun(i, i + 1, Slot::Operator);
            ++i;
            break;
        case CharClass::Percent:
            if (isDigit(n)) {
                addRun(i, i + 2, Slot::Operator);
                i += 2;
            } else {
                ++i;
            }
            break;
        case CharClass::Plain:
            ++i;
            while (i < m_examined && classOf(m_text[i]) == CharClass::Plain)
                ++i;
            prev = m_text[i - 1];
            continue;
        }
        if (stop >= 0) {
            i = stop;
            prev = at(i);
        } else {
            prev = c;
        }
    }
    return std::move(m_runs);
}

double roundHalfEven(double x)
{
    const double lower = std::floor(x);
    const double fraction = x - lower;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0))
        return lower + 1.0;
    return lower;
}

} // namespace

std::vector<ColorRun> scan(QStringView text, int nStart, int nLength, QStringView commandCharacter)
{
    if (nLength <= 0)
        return {};
    return Scanner(text, nStart, nLength, commandCharacter).run();
}

ColorRun resetRun(qsizetype textLength, int nStart, int nLength)
{
    if (nLength <= 0)
        return { 0, 0, Slot::Regular };
    const qint64 start = std::clamp<qint64>(qint64(nStart) - 1, 0, textLength);
    const qint64 end = std::clamp<qint64>(qint64(nStart) + nLength, start, textLength);
    return { int(start), int(end - start), Slot::Regular };
}

std::vector<Slot> paint(
    QStringView text, int nStart, int nLength, QStringView commandCharacter, std::vector<Slot> base)
{
    base.resize(std::size_t(text.size()), Slot::Regular);
    if (nLength <= 0)
        return base;
    const ColorRun reset = resetRun(text.size(), nStart, nLength);
    std::fill_n(base.begin() + reset.start, reset.length, Slot::Regular);
    for (const ColorRun& r : scan(text, nStart, nLength, commandCharacter))
        std::fill_n(base.begin() + r.start, r.length, r.slot);
    return base;
}

int progressPercent(int p, int nStart, int nLength)
{
    if (nLength <= 0)
        return 0;
    return int(roundHalfEven((double(p) - nStart + 1.0) * 100.0 / nLength));
}

} // namespace zarn::colorizer
