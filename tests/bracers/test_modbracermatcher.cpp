/*
 * Checks the bracer functions against tables of worked cases and, for whole selections, against a
 * second search written as plain loops. Matching and finding start from a caret, while checking
 * walks a selection and yields counts and unmatched offsets. The check exists in three forms that
 * must agree: one returns a result, one reports each offset to a callback, and one also reports
 * each character it examines. Random selections come from a fixed seed, so a failing one turns up
 * again on the same build. Offsets are 0-based UTF-16 units, so a CR LF break counts two.
 */
#include "bracers/modbracermatcher.h"

#include <QString>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <random>

using namespace zarn::bracers;
using Kind = MatchOutcome::Kind;

namespace {

// The bracer examined is the character right after the caret. selStart is its partner's offset
// when the kind is Found; in the rows for the other kinds it is the caret unchanged, even for -1.
struct MatchCase {
    const char16_t* text;
    int caret;
    Kind kind;
    int selStart;
};

// In "{a{b}c}" from 0, the "{" at 2 raises the depth to 2, the "}" at 4 lowers it to 1 and the one
// at 6 to 0, so the partner is at 6. Only the same pair counts: in "({)}" the "{" at 1 passes over
// the ")" and finds 3.
const MatchCase kMatchCases[] = {
    { u"{a{b}c}", 0, Kind::Found, 6 },
    { u"{a{b}c}", 6, Kind::Found, 0 },
    { u"{a{b}c}", 2, Kind::Found, 4 },
    { u"{}", 1, Kind::Found, 0 }, // partner is the first character
    { u"{{}", 0, Kind::NotFound, 0 },
    { u"}", 0, Kind::NotFound, 0 }, // nothing before it to examine
    { u"{ ( }", 0, Kind::Found, 4 }, // the unclosed "(" is ignored
    { u"(a{)", 0, Kind::Found, 3 },
    { u"({)}", 1, Kind::Found, 3 },
    { u"ab{", 2, Kind::NotFound, 2 }, // last character of the text
    { u"())", 2, Kind::NotFound, 2 },
    { u"(()", 2, Kind::Found, 1 },
    { u"x{a}}", 4, Kind::NotFound, 4 },
    { u"{\r\n}", 0, Kind::Found, 3 }, // a line break counts two
    { u"{\r\n}", 3, Kind::Found, 0 },
    { u"{x}", 3, Kind::Help, 3 }, // caret after the last character
    { u"a{b}", 0, Kind::Help, 0 },
    { u"[x]", 0, Kind::Help, 0 }, // square brackets are not bracers
    { u"", 0, Kind::Help, 0 },
    { u"{}", -1, Kind::Help, -1 },
};

TEST(MatchBracer, EdgeCases)
{
    for (const MatchCase& c : kMatchCases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " caret " + std::to_string(c.caret));
        // The parentheses around the expected outcome are needed, because the macro would
        // otherwise split its arguments at the comma inside the braces.
        EXPECT_EQ(MatchBracer(QStringView(c.text), c.caret), (MatchOutcome { c.kind, c.selStart }));
    }
}

// Matching must be its own inverse. In this text the "(" at 8 leads to 18, and 18 must lead back
// to 8; carets without a partner are passed over.
TEST(MatchBracer, RunningAgainReturnsToTheStart)
{
    const QStringView text = u"/var {a (b {c} (d)) {e}}";
    for (int caret = 0; caret < text.size(); ++caret) {
        const MatchOutcome there = MatchBracer(text, caret);
        if (there.kind != Kind::Found)
            continue;
        EXPECT_EQ(MatchBracer(text, there.selStart), (MatchOutcome { Kind::Found, caret })) << caret;
    }
}

struct FindCase {
    const char16_t* text;
    int caret;
    // 1 searches forward from the character after the selected one, 0 backward from the character
    // before the caret. Other values, such as 2 and -1, find nothing.
    int direction;
    // The nearest bracer of either pair, not the partner: in "a{b}c" the search back from 5 gives
    // 3. It is empty when none is left in that direction.
    std::optional<int> expected;
};

const FindCase kFindCases[] = {
    { u"a{b}c", 0, 1, 1 },
    { u"a{b}c", 1, 1, 3 }, // the selected "{" is skipped
    { u"a{b}c", 3, 1, std::nullopt },
    { u"{x}", 0, 1, 2 },
    { u"a{b}c", 5, 1, std::nullopt },
    { u"{\r\n}", 0, 1, 3 },
    { u"(x)", 2, 0, 0 },
    { u"(x)", 0, 0, std::nullopt },
    { u"{}", 1, 0, 0 },
    { u"a{b}c", 5, 0, 3 },
    { u"a(b)c", 3, 0, 1 }, // the bracer after the caret is not examined
    { u"[x]", 0, 1, std::nullopt },
    { u"a{b}c", 0, 2, std::nullopt },
    { u"a{b}c", 4, -1, std::nullopt },
};

TEST(FindNextBracer, Cases)
{
    for (const FindCase& c : kFindCases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " caret " + std::to_string(c.caret) + " dir "
            + std::to_string(c.direction));
        EXPECT_EQ(FindNextBracer(QStringView(c.text), c.caret, c.direction), c.expected);
    }
}

struct CheckCase {
    const char16_t* selected;
    // Offsets into the selection in ascending order, which is also the order in which the
    // callbacks must receive them.
    std::vector<int> unmatched;
    // Counts characters and not pairs, matched or not, so "{a(b)c}" has 2 curly and 2 round.
    qint64 curly;
    qint64 round;
};

// Equal counts don't make a match: in "}{" nothing opens before 0 and nothing closes after 1, so
// both are unmatched. In "{)(}" the curly pair matches across the round ones, which leaves 1 and
// 2.
const CheckCase kCheckCases[] = {
    { u"{a(b)c}", {}, 2, 2 },
    { u"{{}", { 0 }, 3, 0 },
    { u"a}", { 1 }, 1, 0 },
    { u"({)}", {}, 2, 2 }, // each pair counted on its own
    { u"no bracers here", {}, 0, 0 },
    { u"", {}, 0, 0 },
    { u"}{", { 0, 1 }, 2, 0 },
    { u"{)(}", { 1, 2 }, 2, 2 },
    { u")(}{", { 0, 1, 2, 3 }, 2, 2 },
    { u"(()", { 0 }, 0, 3 },
    { u"())", { 2 }, 0, 3 },
    { u"{(\r\n)}}(", { 6, 7 }, 3, 3 },
};

TEST(CheckBracers, Cases)
{
    for (const CheckCase& c : kCheckCases) {
        SCOPED_TRACE(QString::fromUtf16(c.selected).toStdString());
        const CheckResult expected { c.unmatched, c.curly, c.round };
        EXPECT_EQ(checkBracers(QStringView(c.selected)), expected);
        CheckResult literal;
        std::vector<int> reported;
        // The empty function in the examine place means that no examined characters are reported.
        // The report callback returns true to go on, so the whole check has to finish.
        EXPECT_TRUE(checkBracersLiteral(
            QStringView(c.selected), {},
            [&](int i0) {
                reported.push_back(i0);
                return true;
            },
            &literal));
        EXPECT_EQ(literal, expected);
        EXPECT_EQ(reported, c.unmatched);
    }
}

// The search as the user watches it, kept literal: 1-based positions, every
// bracer searching on its own, a 64-bit depth.
struct Transcript {
    // 0-based offsets in the order visited. An offset appears again for every bracer whose search
    // passes it.
    std::vector<int> examined;
    CheckResult result;
};

// Produces the expected result with one full search per bracer. Recording can be switched off
// because the list grows with the square of the nesting depth.
Transcript transcribe(QStringView t, bool recordExamined)
{
    Transcript out;
    const qsizetype L = t.size();
    const auto at = [t](qsizetype p) { return t[p - 1]; };
    for (qsizetype i = 1; i <= L; ++i) {
        const QChar b = at(i);
        QChar opener, closer;
        if (b == u'{' || b == u'}') {
            ++out.result.curly;
            opener = u'{';
            closer = u'}';
        } else if (b == u'(' || b == u')') {
            ++out.result.round;
            opener = u'(';
            closer = u')';
        } else {
            continue;
        }
        // Starts at 1 for the bracer itself and reaches 0 at its partner, which ends the loop, so
        // the partner is the last character examined. For the first bracer of "{{}" the depth goes
        // 1, 2, 1 and the text ends: offset 0 is unmatched.
        qint64 depth = 1;
        if (b == opener) {
            for (qsizetype l = i + 1; l <= L && depth != 0; ++l) {
                if (recordExamined)
                    out.examined.push_back(int(l - 1));
                if (at(l) == opener)
                    ++depth;
                else if (at(l) == closer)
                    --depth;
            }
        } else {
            for (qsizetype l = i - 1; l >= 1 && depth != 0; --l) {
                if (recordExamined)
                    out.examined.push_back(int(l - 1));
                if (at(l) == closer)
                    ++depth;
                else if (at(l) == opener)
                    --depth;
            }
        }
        if (depth != 0)
            out.result.unmatched.push_back(int(i - 1));
    }
    return out;
}

// Selections of several shapes: noise, well-formed nesting of both pairs with
// a few damaged characters, and openers and closers of both pairs shuffled.
class SelectionMaker {
public:
    explicit SelectionMaker(unsigned seed)
        : m_rng(seed)
    {
    }

    QString noise()
    {
        // The bracers are repeated to make them frequent, 8 of the 15 characters. CR and LF are
        // drawn singly, so lone halves of a break occur too.
        static constexpr char16_t kAlphabet[] = u"{}{}()()ab ;$\r\n";
        QString s;
        const int n = pick(0, 120);
        // Minus 2, since std::size counts the terminating zero and pick includes its upper bound.
        for (int k = 0; k < n; ++k)
            s += QChar(kAlphabet[pick(0, int(std::size(kAlphabet)) - 2)]);
        return s;
    }

    QString damaged()
    {
        QString s;
        nest(s, pick(1, 8));
        // The test for an empty string is needed because removals can use the text up, and pick(0,
        // -1) would be an invalid range.
        for (int k = pick(0, 3); k > 0 && !s.isEmpty(); --k) {
            const int at = pick(0, int(s.size()) - 1);
            if (pick(0, 1) == 0)
                s.remove(at, 1);
            else
                s.insert(at, QChar(u"{}()"[pick(0, 3)]));
        }
        return s;
    }

    QString shuffled()
    {
        // The four counts are drawn independently, so openers and closers often differ in number.
        // The shuffle can also part the CR from its LF.
        QString s = QString(pick(0, 6), u'{') + QString(pick(0, 6), u'}') + QString(pick(0, 6), u'(')
            + QString(pick(0, 6), u')') + QStringLiteral("x\r\ny");
        std::shuffle(s.begin(), s.end(), m_rng);
        return s;
    }

private:
    // Both ends are included and lo must not exceed hi. Each call advances the shared generator,
    // so an added or dropped draw changes the selections made after it.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    // Appends balanced text. The recursion ends because the budget is lowered before it is halved:
    // 8 leaves 7 and passes 3 inward, while 1 passes 0 and gives an empty pair. Two of the four
    // picks reach the default branch, so about half the pieces are pairs.
    void nest(QString& s, int budget)
    {
        while (budget-- > 0) {
            switch (pick(0, 3)) {
            case 0:
                s += QStringLiteral("/var ");
                break;
            case 1:
                s += QStringLiteral("\r\n");
                break;
            default: {
                const bool curly = pick(0, 1) == 0;
                s += curly ? u'{' : u'(';
                nest(s, budget / 2);
                s += curly ? u'}' : u')';
            }
            }
        }
    }

    std::mt19937 m_rng;
};

struct LiteralRun {
    bool finished = false;
    std::vector<int> examined;
    std::vector<int> reported;
    CheckResult result;
};

// Collects what the literal check reports. Both callbacks return true, so it runs to its end;
// without recording, the nullptr becomes an empty function.
LiteralRun runLiteral(QStringView selected, bool recordExamined)
{
    LiteralRun run;
    const auto examine = [&run](int l0) {
        run.examined.push_back(l0);
        return true;
    };
    const auto report = [&run](int i0) {
        run.reported.push_back(i0);
        return true;
    };
    run.finished = checkBracersLiteral(
        selected, recordExamined ? std::function<bool(int)>(examine) : nullptr, report, &run.result);
    return run;
}

TEST(CheckBracers, AgreesWithTheLiteralSearchOnGeneratedSelections)
{
    SelectionMaker maker(20240611);
    for (int round = 0; round < 1500; ++round) {
        // A braced list is evaluated left to right, so the three kinds draw from the generator in
        // a fixed order.
        for (const QString& s : { maker.noise(), maker.damaged(), maker.shuffled() }) {
            SCOPED_TRACE(s.toStdString());
            const Transcript expected = transcribe(s, true);
            ASSERT_EQ(checkBracers(s), expected.result);
            CheckResult each;
            std::vector<int> visited;
            EXPECT_TRUE(checkBracersEach(
                s,
                [&visited](int i0) {
                    visited.push_back(i0);
                    return true;
                },
                &each));
            EXPECT_EQ(visited, expected.result.unmatched);
            EXPECT_EQ(each.curly, expected.result.curly);
            EXPECT_EQ(each.round, expected.result.round);
            // This form hands the offsets to the callback alone and fills in only the counts.
            EXPECT_TRUE(each.unmatched.empty());
            const LiteralRun literal = runLiteral(s, true);
            EXPECT_TRUE(literal.finished);
            EXPECT_EQ(literal.result, expected.result);
            EXPECT_EQ(literal.reported, expected.result.unmatched);
            // The strictest comparison: the literal check must visit the same characters in the
            // same order, repeats included.
            ASSERT_EQ(literal.examined, expected.examined);
        }
    }
}

TEST(CheckBracers, NestingPastSixteenBits)
{
    // One more than 32767, the largest signed 16-bit value, so a 16-bit depth or offset would
    // overflow.
    constexpr int kDepth = 32768;
    const QString s = QString(kDepth, u'{') + QStringLiteral("(x)\r\n") + QString(2, u'}');
    // The two closers match the innermost openers, at 32766 and 32767, which leaves 0 to 32765
    // unmatched.
    std::vector<int> openers(kDepth - 2);
    std::iota(openers.begin(), openers.end(), 0);
    const CheckResult expected { openers, kDepth + 2, 2 };

    EXPECT_EQ(checkBracers(s), expected);
    // Recording stays off here: the searches make about 32768 * 32768 / 2 steps, over 500 million.
    EXPECT_EQ(transcribe(s, false).result, expected);
    const LiteralRun literal = runLiteral(s, false);
    EXPECT_EQ(literal.result, expected);
    EXPECT_EQ(literal.reported, openers);
}

struct StopCase {
    const char16_t* selected;
    int answerCancelAt; // the report that answers Cancel, from 0
    // Includes the report that was answered with Cancel, as that one has already been made.
    std::vector<int> reported;
};

const StopCase kStopCases[] = {
    { u"}a}b}", 0, { 0 } }, { u"}a}b}", 1, { 0, 2 } }, { u"(}){", 1, { 1, 3 } },
    { u"(}){", 5, { 1, 3 } }, // never asked that often: the check finishes
};

TEST(CheckBracers, CancelEndsTheReports)
{
    for (const StopCase& c : kStopCases) {
        SCOPED_TRACE(QString::fromUtf16(c.selected).toStdString());
        // The same reports can go with either outcome. "(}){" reports 1 and 3; Cancel on the
        // second one ends the check unfinished, while a Cancel set for the sixth never comes and
        // the check finishes.
        const bool finishes = c.answerCancelAt >= int(c.reported.size());
        std::vector<int> fast, each, literal;
        const auto answer = [&c](std::vector<int>& seen) {
            return [&c, &seen](int i0) {
                seen.push_back(i0);
                // The offset is stored first, so size() - 1 is the number of this report, counted
                // from 0.
                return int(seen.size()) - 1 != c.answerCancelAt;
            };
        };
        EXPECT_EQ(walkReports(checkBracers(QStringView(c.selected)), answer(fast)), finishes);
        CheckResult counts;
        EXPECT_EQ(checkBracersEach(QStringView(c.selected), answer(each), &counts), finishes);
        EXPECT_EQ(checkBracersLiteral(QStringView(c.selected), {}, answer(literal), nullptr), finishes);
        EXPECT_EQ(fast, c.reported);
        EXPECT_EQ(each, c.reported);
        EXPECT_EQ(literal, c.reported);
    }
}

TEST(CheckBracers, EscapeWhileExaminingEndsTheCheck)
{
    // "{{}" examines 1, 2 for the first "{" and reports it, then 2 for the second, then 1 for "}".
    const QStringView s = u"{{}";
    // Covers each of the four examinations, up to the last one, which reaches the partner of "}".
    // Even there a stop must make the check return false.
    for (int stopAt = 0; stopAt < 4; ++stopAt) {
        int calls = 0;
        std::vector<int> reported;
        const bool finished = checkBracersLiteral(
            s, [&](int) { return calls++ != stopAt; },
            [&](int i0) {
                reported.push_back(i0);
                return true;
            },
            nullptr);
        EXPECT_EQ(finished, false) << stopAt;
        EXPECT_EQ(calls, stopAt + 1);
        // The report for the first "{" comes after calls 0 and 1, so only stops at 2 and 3 have
        // seen it.
        EXPECT_EQ(reported.size(), stopAt >= 2 ? 1u : 0u) << stopAt;
    }
}

} // namespace
