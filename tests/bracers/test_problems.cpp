// The problems shown while typing are the command line's report, and each
// keeps to its bracer until the next check.
#include "bracers/bracerplaces.h"
#include "bracers/problems.h"
#include "cli/runzarn.h"
#include "tempdir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace zarn::bracers;

namespace {

// The list worded as `zarn check-bracers --skip-notes` prints it.
QString reportOf(const QString& text)
{
    Problems problems;
    problems.check(text, [](int offset) { return offset; });
    PlaceFinder places(text);
    QString out;
    for (const Problem& p : problems.list()) {
        const BracerPlace at = places.at(p.position);
        out += QStringLiteral("s.txt:") + problemText(at.line, at.column, p.bracer) + u'\n';
    }
    return out;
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
    };
    zarntest::TempDir dir;
    for (const QString& script : scripts) {
        const QString path = dir.path() + QStringLiteral("/s.txt");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(script.toUtf8());
        f.close();
        const zarntest::ZarnRun run = zarntest::runZarn(
            { QStringLiteral("check-bracers"), QStringLiteral("--skip-notes"), QStringLiteral("s.txt") }, {},
            dir.path());
        QString expected;
        for (const QString& line : QString::fromUtf8(run.out).split(u'\n'))
            if (line.startsWith(QStringLiteral("s.txt:")))
                expected += line + u'\n';
        EXPECT_EQ(reportOf(script), expected) << script.toStdString();
    }
}

TEST(Problems, PositionsFollowEditsUntilTheNextCheck)
{
    Problems p;
    p.check(u"{ x ( y", [](int offset) { return offset + 100; });
    ASSERT_EQ(p.list(), (std::vector<Problem> { { 100, u'{' }, { 104, u'(' } }));
    p.followEdit(101, 0, 5); // typed between them
    EXPECT_EQ(p.list(), (std::vector<Problem> { { 100, u'{' }, { 109, u'(' } }));
    p.followEdit(90, 3, 1); // before both
    EXPECT_EQ(p.list(), (std::vector<Problem> { { 98, u'{' }, { 107, u'(' } }));
    p.followEdit(98, 1, 0); // the "{" itself deleted
    EXPECT_EQ(p.list(), (std::vector<Problem> { { 106, u'(' } }));
    p.followEdit(200, 4, 0); // after: nothing moves
    EXPECT_EQ(p.list(), (std::vector<Problem> { { 106, u'(' } }));
}

TEST(Problems, NextAndPreviousWrap)
{
    Problems p;
    p.check(u"{..{..{", [](int offset) { return offset; });
    struct Case {
        int caret;
        bool forward;
        int index;
    };
    for (const Case c : { Case { 0, true, 1 }, Case { 2, true, 1 }, Case { 6, true, 0 }, Case { 7, true, 0 },
             Case { 0, false, 2 }, Case { 3, false, 0 }, Case { 4, false, 1 }, Case { 7, false, 2 } })
        EXPECT_EQ(p.next(c.caret, c.forward), c.index) << c.caret << " " << c.forward;
    EXPECT_EQ(p.countText(), QStringLiteral("3 problems"));
    p.check(u"{", [](int offset) { return offset; });
    EXPECT_EQ(p.countText(), QStringLiteral("1 problem"));
    p.check(u"{}", [](int offset) { return offset; });
    EXPECT_EQ(p.countText(), QString());
    EXPECT_EQ(p.next(0, true), -1);
}

} // namespace
