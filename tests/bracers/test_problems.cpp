// The problems shown while typing are the command line's report, and each
// keeps to its bracer until the next check.
#include "bracers/bracerplaces.h"
#include "bracers/modbracermatcher.h"
#include "bracers/problems.h"
#include "cli/runzarn.h"
#include "tempdir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <random>

using namespace zarn::bracers;

namespace {

// Each place becomes one line that starts with "s.txt:", the name the script is saved under for
// the command-line run, so the two reports compare as plain strings. An empty list gives an empty
// string, which is what a script without problems expects.
QString reportOf(const std::vector<BracerPlace>& places)
{
    QString out;
    for (const BracerPlace& at : places)
        out += QStringLiteral("s.txt:") + problemText(at.line, at.column, at.bracer) + u'\n';
    return out;
}

// The list worded as `zarn check-bracers --skip-notes` prints it.
QString reportOf(const QString& text)
{
    Problems problems;
    // The list keeps only a position and the bracer, so places() is handed the same text again to
    // work out line and column.
    problems.check(text);
    return reportOf(problems.places(text));
}

// The same text as the editor keeps it (one U+2029 a break) split at every
// place into the two pieces either side of its gap: the same report.
void expectSameInEveryPieces(const QString& text, const QString& expected)
{
    QString raw = text;
    // A "\r\n" becomes one unit, so no split below can fall inside a line break.
    raw.replace(QStringLiteral("\r\n"), QStringLiteral("\u2029"));
    const QStringView view(raw);
    // The gap runs from 0 to the size itself, so the first round has an empty front piece and the
    // last an empty back piece.
    for (qsizetype gap = 0; gap <= raw.size(); ++gap) {
        Problems problems;
        problems.check(view.first(gap), view.sliced(gap));
        EXPECT_EQ(reportOf(problems.places(view.first(gap), view.sliced(gap))), expected)
            << text.toStdString() << " split at " << gap;
    }
}

TEST(Problems, SameReportsAsTheCommandLine)
{
    const QStringList scripts = {
        QStringLiteral("/action {x} {y}"),
        QStringLiteral("/action {x} {y"),
        QStringLiteral("}{"),
        QStringLiteral("/var {a} {@Len(x}\r\n)"),
        QStringLiteral("  /~ a note { with a bracer\r\n/echo {x}}"),
        QStringLiteral("/echo \\{ escaped\r\n{"),
        QStringLiteral("((\r\n\r\n  }\t{ \xe9\xe9 (\r\n"),
        QStringLiteral("/~{\r\n/~}\r\n{/~}"),
        QStringLiteral("\\\\{ /}\r\n /{\r\n\t/~(\r\n\\(\\\r\n)/~ x\r\n{{{}"),
        QStringLiteral("}))\r\n  \r\n/ ~{ \U0001F600 (\r\n(}"),
    };
    zarntest::TempDir dir;
    for (const QString& script : scripts) {
        // The same file is truncated and rewritten for each script; one name keeps the prefix of
        // the expected lines constant.
        const QString path = dir.path() + QStringLiteral("/s.txt");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(script.toUtf8());
        f.close();
        // The script is named relative to the working folder, so the tool prints "s.txt:" and not
        // the temporary path.
        const zarntest::ZarnRun run = zarntest::runZarn(
            { QStringLiteral("check-bracers"), QStringLiteral("--skip-notes"), QStringLiteral("s.txt") }, {},
            dir.path());
        // Only lines that begin with the file name are kept; whatever else the tool prints is not
        // part of the comparison.
        QString expected;
        for (const QString& line : QString::fromUtf8(run.out).split(u'\n'))
            if (line.startsWith(QStringLiteral("s.txt:")))
                expected += line + u'\n';
        EXPECT_EQ(reportOf(script), expected) << script.toStdString();
        expectSameInEveryPieces(script, expected);
    }
}

// Random scripts of the characters the rules turn on, split at a random gap:
// the same bracers as the command line's own path (a copy with the notes
// blanked, then the matcher).
TEST(Problems, SameAsTheBlankedCopyOnRandomScripts)
{
    const QStringList atoms = { QStringLiteral("{"), QStringLiteral("}"), QStringLiteral("("),
        QStringLiteral(")"), QStringLiteral("\\"), QStringLiteral("/"), QStringLiteral("~"),
        QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("x"), QStringLiteral("\u2029"),
        QStringLiteral("\u2029/~") };
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 random(27);
    for (int round = 0; round < 3000; ++round) {
        QString raw;
        const int length = int(random() % 40);
        for (int i = 0; i < length; ++i)
            raw += atoms[qsizetype(random() % atoms.size())];
        QString crlf = raw;
        crlf.replace(QChar(0x2029), QStringLiteral("\r\n"));
        std::vector<Problem> expected;
        const QString blanked = withoutNoteBracers(crlf);
        const CheckResult r = checkBracers(blanked);
        // The matcher's offsets count "\r\n" as two units, the raw text counts a break as one, so
        // every "\r" before the offset is taken off. In "x\r\n{" the bracer is at 3 with one "\r"
        // before it, which gives 2, its place in the raw text. The atoms hold no "\r" of their
        // own, so each one counted belongs to a break.
        for (int offset : r.unmatched)
            expected.push_back({ int(offset - crlf.first(offset).count(u'\r')), crlf[offset] });
        // The added one lets the gap fall at the very end and keeps the divisor above zero when
        // the text is empty.
        const qsizetype gap = qsizetype(random() % (raw.size() + 1));
        Problems problems;
        problems.check(QStringView(raw).first(gap), QStringView(raw).sliced(gap));
        ASSERT_EQ(problems.list(), expected) << crlf.toStdString() << " split at " << gap;
    }
}

TEST(Problems, PositionsFollowEditsUntilTheNextCheck)
{
    Problems p;
    p.check(u"{ x ( y");
    // The arguments are the position, the units removed and the units added. The bracers start at
    // 0 and 4; text put in exactly at a bracer's position pushes that bracer along too, giving 100
    // and 104.
    p.followEdit(0, 0, 100);
    ASSERT_EQ(p.list(), (std::vector<Problem> { { 100, u'{' }, { 104, u'(' } }));
    p.followEdit(101, 0, 5); // typed between them
    EXPECT_EQ(p.list(), (std::vector<Problem> { { 100, u'{' }, { 109, u'(' } }));
    // Three units out and one in is a net shift of -2: 100 becomes 98 and 109 becomes 107.
    p.followEdit(90, 3, 1); // before both
    EXPECT_EQ(p.list(), (std::vector<Problem> { { 98, u'{' }, { 107, u'(' } }));
    // A bracer inside the removed range leaves the list, and the later one still moves, from 107
    // to 106.
    p.followEdit(98, 1, 0); // the "{" itself deleted
    EXPECT_EQ(p.list(), (std::vector<Problem> { { 106, u'(' } }));
    p.followEdit(200, 4, 0); // after: nothing moves
    EXPECT_EQ(p.list(), (std::vector<Problem> { { 106, u'(' } }));
}

TEST(Problems, NextAndPreviousWrap)
{
    Problems p;
    // The bracers are at 0, 3 and 6, with indexes 0, 1 and 2.
    p.check(u"{..{..{");
    struct Case {
        int caret;
        bool forward;
        int index;
    };
    // A bracer exactly at the caret is passed over in both directions: from 0 forward gives index
    // 1, from 3 backward gives index 0. Past the last bracer the search wraps to index 0, and
    // before the first it wraps to index 2.
    for (const Case c : { Case { 0, true, 1 }, Case { 2, true, 1 }, Case { 6, true, 0 }, Case { 7, true, 0 },
             Case { 0, false, 2 }, Case { 3, false, 0 }, Case { 4, false, 1 }, Case { 7, false, 2 } })
        EXPECT_EQ(p.next(c.caret, c.forward), c.index) << c.caret << " " << c.forward;
    EXPECT_EQ(p.countText(), QStringLiteral("3 problems"));
    p.check(u"{");
    EXPECT_EQ(p.countText(), QStringLiteral("1 problem"));
    p.check(u"{}");
    EXPECT_EQ(p.countText(), QString());
    // With an empty list there is nothing to wrap to, so the index is -1.
    EXPECT_EQ(p.next(0, true), -1);
}

} // namespace
