/*
 * Pins the wording the bracer commands show: the cursor help with its caret, the summary with its
 * counts, and the two texts of the progress toggle.
 */
#include "bracers/bracertexts.h"

#include <gtest/gtest.h>

using namespace zarn::bracers;

namespace {

TEST(CursorHelp, CaretStandsBeforeTheYuckBracer)
{
    const QString text = cursorHelpText();
    EXPECT_EQ(text.size(), 158);
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 4);
    EXPECT_TRUE(text.endsWith(QStringLiteral("{}\r\n")));
    EXPECT_TRUE(text.mid(kCursorHelpCaret).startsWith(QStringLiteral("{yuck}")));

    // The caret must also work in a viewer that counts each of the four breaks as one character.
    // Shortening the breaks and cutting at the second offset has to land on the same "{yuck}".
    QString single = text;
    single.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(cursorHelpCaretSingleBreaks(), 124);
    EXPECT_TRUE(single.mid(cursorHelpCaretSingleBreaks()).startsWith(QStringLiteral("{yuck}")));
}

struct SummaryCase {
    qint64 curly;
    qint64 round;
    const char* lastLines;
};

// The last row goes past 2147483647, so a count or total held in 32 signed bits would print a
// wrong number.
const SummaryCase kSummaryCases[] = {
    { 4, 2, "4 Curly Bracers checked\r\n2 Bracers checked\r\n6 Total bracers checked." },
    { 0, 0, "0 Curly Bracers checked\r\n0 Bracers checked\r\n0 Total bracers checked." },
    { 3000000000, 1,
        "3000000000 Curly Bracers checked\r\n1 Bracers checked\r\n3000000001 Total bracers checked." },
};

TEST(SummaryText, CountsAndTotal)
{
    for (const SummaryCase& c : kSummaryCases) {
        EXPECT_EQ(summaryText(c.curly, c.round),
            QStringLiteral("Finished checking selected text.\r\n\r\n") + QString::fromLatin1(c.lastLines));
    }
}

TEST(ProgressToggleText, MatchesTheNewState)
{
    EXPECT_TRUE(progressToggleText(true).startsWith(QStringLiteral("Cursor positioning will be shown\r\n")));
    EXPECT_TRUE(progressToggleText(true).endsWith(QStringLiteral("This will slow down the process.")));
    EXPECT_TRUE(
        progressToggleText(false).startsWith(QStringLiteral("Cursor positioning will not be shown\r\n")));
    EXPECT_TRUE(
        progressToggleText(false).endsWith(QStringLiteral("This will greatly speed up the process.")));
}

} // namespace
