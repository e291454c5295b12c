#include "document/softbreaks.h"

#include <QString>
#include <gtest/gtest.h>

using zarn::SoftBreaks;

namespace {

// View "ab|cd|e" (| soft at view 2 and 5) is the text "abcde".
SoftBreaks twoBreaks()
{
    SoftBreaks s;
    s.assign({ 2, 5 });
    return s;
}

TEST(SoftBreaks, ViewAndTextPositionsConvertBothWays)
{
    const SoftBreaks s = twoBreaks();
    const int raw[] = { 0, 1, 2, 2, 3, 4, 4, 5 }; // of view 0..7
    for (int view = 0; view < 8; ++view)
        EXPECT_EQ(s.toRaw(view), raw[view]) << view;
    struct Case {
        int raw, before, after;
    };
    const Case cases[] = { { 0, 0, 0 }, { 1, 1, 1 }, { 2, 2, 3 }, { 3, 4, 4 }, { 4, 5, 6 }, { 5, 7, 7 } };
    for (const Case& c : cases) {
        EXPECT_EQ(s.toView(c.raw, false), c.before) << c.raw;
        EXPECT_EQ(s.toView(c.raw, true), c.after) << c.raw;
    }
    EXPECT_TRUE(s.isSoft(5));
    EXPECT_FALSE(s.isSoft(4));
}

TEST(SoftBreaks, EditsRemoveWhatTheyCoverAndMoveWhatFollows)
{
    struct Case {
        const char* name;
        int position, removed, added;
        std::vector<int> left;
        int gone;
    };
    const Case cases[] = {
        { "typed before both", 0, 0, 3, { 5, 8 }, 0 },
        { "typed at the first", 2, 0, 1, { 3, 6 }, 0 },
        { "deleted across the first", 1, 2, 0, { 3 }, 1 },
        { "replaced across both", 1, 5, 2, {}, 2 },
        { "deleted after both", 6, 1, 0, { 2, 5 }, 0 },
    };
    for (const Case& c : cases) {
        SoftBreaks s = twoBreaks();
        EXPECT_EQ(s.edited(c.position, c.removed, c.added), c.gone) << c.name;
        EXPECT_EQ(s.viewPositions(), c.left) << c.name;
    }
    SoftBreaks s = twoBreaks();
    s.inserted(4);
    EXPECT_EQ(s.viewPositions(), (std::vector<int> { 2, 4, 6 }));
    s.removed(2);
    EXPECT_EQ(s.viewPositions(), (std::vector<int> { 3, 5 }));
}

TEST(SoftBreaks, OnlyLongLinesAreCutAndCutsFollowASpace)
{
    const QString shortLine(SoftBreaks::kLongest, QLatin1Char('a'));
    EXPECT_TRUE(SoftBreaks::cutsFor(shortLine + QChar::ParagraphSeparator + shortLine).empty());

    QString spaced;
    while (spaced.size() <= SoftBreaks::kLongest)
        spaced += QStringLiteral("word ");
    const QString text = QStringLiteral("x") + QChar::ParagraphSeparator + spaced;
    const std::vector<int> cuts = SoftBreaks::cutsFor(text);
    ASSERT_FALSE(cuts.empty());
    int from = 2;
    for (int at : cuts) {
        EXPECT_EQ(text[at - 1], QLatin1Char(' ')) << at;
        EXPECT_LE(at - from, SoftBreaks::kPiece);
        EXPECT_GT(at - from, 0);
        from = at;
    }
    EXPECT_LE(text.size() - from, SoftBreaks::kPiece);

    // No space to follow: a cut falls between characters, never inside a pair.
    QString pairs;
    while (pairs.size() <= SoftBreaks::kLongest)
        pairs += QString::fromUcs4(U"\U0001F600");
    pairs.prepend(QLatin1Char('a'));
    for (int at : SoftBreaks::cutsFor(pairs))
        EXPECT_FALSE(pairs[at].isLowSurrogate()) << at;
}

} // namespace
