/*
 * Tests the colouring scan against two references: a table of hand-worked scripts, and
 * LiteralColorizer, a slow second implementation that paints each run as soon as it is found.
 * Table rows are checked against both, which ties the second implementation to the table before
 * generated scripts rely on it. Results are compared as text with slot markers, so a failure shows
 * where a colour changes. Positions passed to the scan are 1-based, while runs and slot arrays
 * count from 0.
 */
#include "colorizer/colorscan.h"

#include <QString>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using zarn::colorizer::ColorRun;
using zarn::colorizer::Slot;

namespace {

// Golden text: "{k}" (k = 0..7) switches the slot of the characters after it;
// any other "{" is text.
struct Golden {
    QString text;
    std::vector<Slot> colors;
};

// Splits a marked script into its text and one slot per character. "{1}/a{0} b" gives "/a b" with
// slots 1, 1, 0, 0. In "{4}{}" the second bracer has no digit after it and stays text.
Golden parseGolden(const QString& golden)
{
    Golden g;
    Slot current = Slot::Regular;
    for (qsizetype i = 0; i < golden.size(); ++i) {
        const QChar c = golden[i];
        if (c == u'{' && i + 2 < golden.size() && golden[i + 1] >= u'0' && golden[i + 1] <= u'7'
            && golden[i + 2] == u'}') {
            current = Slot(golden[i + 1].unicode() - u'0');
            // Two more characters are skipped here and the third by the loop's own step, so no
            // part of the marker reaches the text.
            i += 2;
            continue;
        }
        g.text += c;
        g.colors.push_back(current);
    }
    return g;
}

// The reverse of parseGolden, with a marker only where the slot changes. Neighbouring runs of one
// slot therefore look like a single run, and colors must hold a slot for each character of the
// text.
std::string render(const QString& text, const std::vector<Slot>& colors)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i == 0 || colors[i] != colors[i - 1])
            out += QStringLiteral("{%1}").arg(int(colors[i]));
        out += text[i];
    }
    return out.toStdString();
}

// The colouring run read literally: 1-based positions, one character strings
// (empty past the text), and every run painted into the colour array the
// moment it is found, cut to the text as the surface cuts a selection.
class LiteralColorizer {
public:
    LiteralColorizer(const QString& text, const QString& commandSetting, std::vector<Slot> colors)
        : T(text)
        , cmd(commandSetting.left(1))
        , colors(std::move(colors))
    {
    }

    // Paints the range and returns a copy of the slots. Later runs overwrite earlier ones, so the
    // order of painting decides the result.
    std::vector<Slot> colorizeIt(int nStart, int nLength)
    {
        // E is the last position looked at, so the range spans nLength + 1 characters. For a whole
        // text of 5, nStart 1 and nLength 5 give E = 6, one past the end, where at() is empty.
        const int E = nStart + nLength;
        if (nLength <= 0)
            return colors;
        // The whole range is laid in Regular first; characters that no later run covers keep it.
        paintRun(nStart - 1, nLength + 1, Slot::Regular);
        const QString varStops = QStringLiteral("; )}!=<>.,@+-") + cmd + QStringLiteral("*%");
        // Returns the first stop at or after from, or E + 1 if there is none, so that q - p then
        // counts the characters up to and including E.
        const auto scanFrom = [&](int from, const QString& stops) {
            int q = from;
            while (q <= E && !in(at(q), stops))
                ++q;
            return q;
        };
        int p = nStart;
        QString prev, lastC;
        // On the first step prev is empty, so a backslash just before the range escapes nothing:
        // SelectionAfterBackslash still paints its command.
        bool firstStep = true, lastScanned = false;
        while (p <= E) {
            const QString c = at(p), n = at(p + 1);
            // After a scanned run prev is the stop itself, not the character before it. In "$a\/x"
            // the variable stops at the slash, which therefore isn't escaped and starts a command.
            // With a backslash as command character the stop counts as its own escape, so "$a\b"
            // leaves "\b" Regular. Otherwise prev is the character of the previous step, which may
            // lie two positions back.
            prev = firstStep ? QString() : lastScanned ? c : lastC;
            firstStep = false;
            lastScanned = false;
            lastC = c;
            const bool escaped = prev == QStringLiteral("\\");
            const bool isCmd = !cmd.isEmpty() && c == cmd;
            // The command character is tested before the other tokens, so a setting such as "(",
            // "5" or "@" takes precedence over their usual meaning.
            if (isCmd && escaped) {
                p += 1;
            } else if (isCmd && in(n, QStringLiteral("&~*"))) {
                // A note ends at a CR alone; a bare LF is painted as part of it.
                const int q = scanFrom(p + 1, QStringLiteral("\r"));
                paintRun(p - 1, q - p, Slot::Notation);
                p = q;
                lastScanned = true;
            } else if (isCmd && isDigit(n)) {
                p += 2;
            } else if (isCmd) {
                // Line breaks are no stops here, so "/var", a break and "x" form one run up to the
                // next blank, bracer or semicolon.
                const int q = scanFrom(p + 1, QStringLiteral("} ;"));
                paintRun(p - 1, q - p, Slot::Command);
                p = q;
                lastScanned = true;
            } else if (c == QStringLiteral("@") && !escaped) {
                const int q = scanFrom(p + 1, QStringLiteral("( "));
                // The extra one paints the stop as well, or one character past E if none was
                // found. The scan goes on at the stop, not after it, so with "(" as command
                // character that bracer is repainted as a command.
                paintRun(p - 1, q - p + 1, Slot::Proc);
                p = q;
                lastScanned = true;
            } else if (c == QStringLiteral(")")) {
                // Every closing parenthesis reached as a step of its own gets this slot, whether
                // or not it is escaped or belongs to a procedure.
                paintRun(p - 1, 1, Slot::Proc);
                p += 1;
            } else if (c == QStringLiteral("$") && !escaped && isDigit(n)) {
                paintRun(p - 1, 2, Slot::Var);
                // Two characters are painted but only one is passed, so the digit gets a step of
                // its own. With "5" as command character, "$5 " ends with the 5 repainted as a
                // command.
                p += 1;
            } else if (c == QStringLiteral("$") && !escaped) {
                const int q = scanFrom(p + 1, varStops);
                paintRun(p - 1, q - p, Slot::Var);
                p = q;
                lastScanned = true;
            } else if (in(c, QStringLiteral("{;}"))) {
                paintRun(p - 1, 1, Slot::Bracer);
                p += 1;
            } else if (in(c, QStringLiteral("\"=<>!&|"))) {
                paintRun(p - 1, 1, Slot::Operator);
                p += 1;
            } else if (c == QStringLiteral("%") && isDigit(n)) {
                paintRun(p - 1, 2, Slot::Operator);
                // Unlike the variable pair, this one passes its digit, so "%5" keeps its slot even
                // when 5 is the command character. Both pairs may paint one character past the
                // range.
                p += 2;
            } else {
                p += 1;
            }
        }
        return colors;
    }

private:
    QString at(int p) const { return p >= 1 && p <= T.size() ? QString(T[p - 1]) : QString(); }
    // The empty check is needed because QString::contains finds an empty string in any set, which
    // would turn each position past the text into a stop.
    static bool in(const QString& ch, const QString& set) { return !ch.isEmpty() && set.contains(ch); }
    static bool isDigit(const QString& ch) { return ch.size() == 1 && ch[0] >= u'0' && ch[0] <= u'9'; }

    void paintRun(int selStart, int selLength, Slot slot)
    {
        for (int k = selStart; k < selStart + selLength; ++k) {
            // Runs may begin or end outside the text, as the one at E does in Colorize All, so
            // each index is checked.
            if (k >= 0 && k < T.size())
                colors[std::size_t(k)] = slot;
        }
    }

    const QString T;
    const QString cmd;
    std::vector<Slot> colors;
};

constexpr int kAll = -1;

struct GoldenCase {
    // Also used as the test's name, so it must be unique and consist of letters and digits.
    const char* name;
    const char* cmd;
    const char* golden; // characters the run never touched show as {5}
    int selStart = kAll; // kAll: Colorize All; else Colorize Selected Text
    int selLength = 0;
};

const GoldenCase kGoldenCases[] = {
    { "ExampleCommand", "/",
        "{1}/action{0} {4}{{0}Joe says, '{7}%0{0}'{4}}{0} {4}{{0}do this{4};{1}/var{0} {4}{{0}yuck{4}}{0} "
        "{4}{{0}do that{4};{0}do stuff{4}}{0} {4}{}" },
    { "EscapedCommand", "/", "{0}\\/action x" },
    { "CommandThenDigitSkipped", "/", "{0}5/2 {1}/x" },
    { "NotesToLineEnd", "/", "{6}/~ a {note};$x{0}\r\n{1}/var{0} x\r\n{6}/* end{0}\r\n{6}/& raw" },
    { "NotationWithOtherCommandCharacter", "#", "{6}#~ note{0}\r\n/~ not a note /x" },
    { "Procedure", "/", "{2}@Len({3}$x{2}){0} {2}@AnsiBold(){0} {2}@a {0}b" },
    { "ProcedureAtTextEnd", "/", "{0}x {2}@Len" },
    { "EscapedProcedureAndVariable", "/", "{0}\\@Len(x{2}){0} \\$name" },
    { "VariableWithDigit", "/", "{3}$1{0}2 {3}$count{0}+1" },
    { "VariableStopIsNeverEscaped", "/", "{3}$a\\{1}/x" },
    { "VariableStopSet", "/",
        "{3}$a{0} {3}$b{2}){0} {3}$c{7}={0} {3}$d{0}.{3}$e{0},{3}$f{4};{3}$g{0}-{3}$h{0}*{3}$i{0}%{3}$j{4}}"
        "{3}$k{0}+{3}$l{7}<{3}$m{7}>{3}$n{7}!{3}$o{1}/{0} {3}$p{2}@" },
    { "VariableRunsOverLineBreak", "/", "{3}$a{$b(c&d|e~f\\g\r\nh{0} x" },
    { "Operators", "/", "{0}a {7}=={0} b {7}\"<>!&|{0} % c {7}%5{0}x %" },
    { "CommandOverLineBreak", "/", "{1}/var\r\nx{0} y" },
    { "EmptyCommandCharacter", "", "{0}/action {4}{{0}x{4}}" },
    { "OnlyFirstCommandCharacterCounts", "/#", "{1}/a{0} #b" },
    { "SelectionAfterBackslash", "/", "{5}\\{1}/x{0} y", 1, 4 },
    { "SelectionEndsInsideCommand", "/", "{1}/act{5}ion x", 0, 4 },
    { "SelectionEndsInsideProcedure", "/", "{2}@Ansi{5}Bold() x", 0, 4 },
    { "VariablePairPaintsPastSelection", "/", "{0}x {3}$1{5}y", 0, 3 },
    { "PercentPairPaintsPastSelection", "/", "{0}x {7}%1{5}y", 0, 3 },
    { "SelectionOfOneCharacter", "/", "{5}/x", 0, 1 },
    { "NoSelection", "/", "{5}/x", 1, 0 },
    { "ParenCommandCharacter", "(", "{2}@Len{1}($x){0} {1}(a{0} b {3}$v{1}(w" },
    { "SpaceCommandCharacter", " ", "{2}@x{1} y{4};{3}$v{1} z" },
    { "DigitCommandCharacter", "5", "{3}${1}5{0} {7}%5{0} a{1}5b{0} 55 {6}5~x" },
    { "BackslashCommandCharacter", "\\", "{1}\\x{0} y {1}\\\\y{0} a{1}\\x{0} {3}$a{0}\\b \\5\\z" },
    { "NonAsciiCommandCharacter", "\xc2\xa7",
        "{1}\xc2\xa7"
        "a{0} {3}$v{1}\xc2\xa7w" },
};

// GoogleTest finds this by argument lookup and prints the row's name instead of the bytes of the
// struct.
void PrintTo(const GoldenCase& row, std::ostream* os)
{
    *os << row.name;
}

class GoldenTest : public testing::TestWithParam<GoldenCase> { };

TEST_P(GoldenTest, FinalSlotOfEveryCharacter)
{
    const GoldenCase& row = GetParam();
    const Golden g = parseGolden(QString::fromUtf8(row.golden));
    const QString cmd = QString::fromUtf8(row.cmd);
    // A selection is passed with its length less one, because the scan includes the position at
    // nStart + nLength. Start 0 and length 4 become 1 and 3, which covers positions 1 to 4; a
    // single character gives 0 and paints nothing.
    const int nStart = row.selStart == kAll ? 1 : row.selStart + 1;
    const int nLength = row.selStart == kAll ? int(g.text.size()) : row.selLength - 1;
    const std::vector<Slot> untouched(std::size_t(g.text.size()), Slot::Background);

    const std::string expected = render(g.text, g.colors);
    EXPECT_EQ(render(g.text, zarn::colorizer::paint(g.text, nStart, nLength, cmd, untouched)), expected);
    // The differential oracle must agree with the hand-worked rows too.
    EXPECT_EQ(render(g.text, LiteralColorizer(g.text, cmd, untouched).colorizeIt(nStart, nLength)), expected);
}

INSTANTIATE_TEST_SUITE_P(Scripts, GoldenTest, testing::ValuesIn(kGoldenCases),
    [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

const char* const kTokens[] = { "/", "#", "\\", "@", "$", "%", "(", ")", "{", "}", ";", " ", " ", "\r\n",
    "\r", "\n", "\t", "~", "*", "&", "|", "=", "<", ">", "!", "\"", ".", ",", "+", "-", "0", "5", "9", "a",
    "x", "Len", "action", "\xc2\xa7", "\xc3\xa9" };
// In "@$" only the first character counts, and the empty entry switches commands and notes off.
const char* const kCommandCharacters[] = { "/", "#", "(", " ", "5", "\\", "\xc2\xa7", "", "@$" };

// One token in four is the command character, so its rows meet every neighbour often.
QString generateScript(std::mt19937& rng, const QString& cmd)
{
    std::uniform_int_distribution<int> count(0, 40);
    // Both bounds are included: with 39 tokens the pick runs from 0 to 52, and the 14 values from
    // 39 up stand for the command character. If that is empty, they add nothing.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kTokens) + std::size(kTokens) / 3);
    QString s;
    for (int k = count(rng); k > 0; --k) {
        const std::size_t t = pick(rng);
        s += t < std::size(kTokens) ? QString::fromUtf8(kTokens[t]) : cmd.left(1);
    }
    return s;
}

TEST(ColorScan, MatchesLiteralColorizerOnGeneratedScripts)
{
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> slot(0, 7);
    // Nine command characters and four modes share no factor, so the two remainders meet in all 36
    // pairs, each at least 166 times.
    for (int iteration = 0; iteration < 6000; ++iteration) {
        const QString cmd = QString::fromUtf8(kCommandCharacters[iteration % std::size(kCommandCharacters)]);
        const QString text = generateScript(rng, cmd);
        const int size = int(text.size());
        int nStart = 1, nLength = size; // Colorize All
        const int mode = iteration % 4;
        if (mode == 1 || mode == 2) { // a selection
            const int selStart = std::uniform_int_distribution<int>(0, size)(rng);
            nStart = selStart + 1;
            // Subtracting one follows the selection rule in GoldenTest; an empty selection gives
            // -1, which must leave the slots alone.
            nLength = std::uniform_int_distribution<int>(0, size - selStart)(rng) - 1;
        } else if (mode == 3) { // any range, also past the end
            nStart = std::uniform_int_distribution<int>(1, size + 3)(rng);
            nLength = std::uniform_int_distribution<int>(-2, size + 3)(rng);
        }
        // Random slots beneath the painting reveal a character that one side paints and the other
        // leaves untouched.
        std::vector<Slot> base;
        for (int k = 0; k < size; ++k)
            base.push_back(Slot(slot(rng)));

        SCOPED_TRACE(testing::Message() << "text \"" << text.toStdString() << "\" cmd \"" << cmd.toStdString()
                                        << "\" nStart " << nStart << " nLength " << nLength);
        const auto actual = zarn::colorizer::paint(text, nStart, nLength, cmd, base);
        const auto expected = LiteralColorizer(text, cmd, base).colorizeIt(nStart, nLength);
        ASSERT_EQ(render(text, actual), render(text, expected));
        // paint() could hide a run that sticks out of the text, so the runs themselves are
        // checked: each has to be non-empty and lie within it.
        for (const ColorRun& r : zarn::colorizer::scan(text, nStart, nLength, cmd)) {
            ASSERT_GE(r.start, 0);
            ASSERT_GT(r.length, 0);
            ASSERT_LE(r.start + r.length, size);
        }
    }
}

TEST(ColorScan, ProgressPercentRoundsHalvesToEven)
{
    struct Row {
        int p, nStart, nLength, percent;
    };
    // The rows follow 100 * (p - nStart + 1) / nLength: p 60 from 11 over 100 is step 50 of 100.
    // The range has one step more than nLength, so its last one can exceed 100, as 51 of 50 gives
    // 102. A length of 0 gives 0 instead of dividing.
    const Row rows[] = {
        { 1, 1, 200, 0 }, // 0.5
        { 3, 1, 200, 2 }, // 1.5
        { 5, 1, 200, 2 }, // 2.5
        { 50, 1, 3, 1667 }, // 1666.67
        { 11, 10, 3, 67 }, // 66.67
        { 51, 1, 50, 102 }, // the step at E
        { 60, 11, 100, 50 },
        { 1, 1, 0, 0 },
    };
    for (const Row& r : rows)
        EXPECT_EQ(zarn::colorizer::progressPercent(r.p, r.nStart, r.nLength), r.percent)
            << r.p << " " << r.nStart << " " << r.nLength;
}

} // namespace
