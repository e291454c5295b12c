#include "bracers/modbracermatcher.h"
#include "bracers/partnerscan.h"

#include <QString>
#include <gtest/gtest.h>
#include <random>

using zarn::bracers::kPartnerScanLimit;
using zarn::bracers::PartnerScan;
using zarn::bracers::scanPartner;
using Kind = PartnerScan::Kind;

namespace {

// `marked` holds the caret as "|"; the text is the rest.
struct Case {
    const char16_t* marked;
    Kind kind;
    int bracer;
    int partner;
};

QString textOf(const char16_t* marked)
{
    return QString::fromUtf16(marked).remove(QLatin1Char('|'));
}

int caretOf(const char16_t* marked)
{
    return int(QString::fromUtf16(marked).indexOf(QLatin1Char('|')));
}

constexpr Case kCases[] = {
    // Each pair, after and before the caret.
    { u"|{a}", Kind::Pair, 0, 2 },
    { u"{a}|", Kind::Pair, 2, 0 },
    { u"|(a)", Kind::Pair, 0, 2 },
    { u"(a)|", Kind::Pair, 2, 0 },
    { u"{a|}", Kind::Pair, 2, 0 },
    { u"{|a}", Kind::Pair, 0, 2 },
    { u"x(|y)", Kind::Pair, 1, 3 },
    // Bracers on both sides: the one after wins, even when it has no partner.
    { u"{}|()", Kind::Pair, 2, 3 },
    { u"()|{}", Kind::Pair, 2, 3 },
    { u"{|}", Kind::Pair, 1, 0 },
    { u"{}|}", Kind::Unmatched, 2, -1 },
    // Nested: each bracer finds its own partner.
    { u"|{a{b}c}", Kind::Pair, 0, 6 },
    { u"{a|{b}c}", Kind::Pair, 2, 4 },
    { u"{a{b}c}|", Kind::Pair, 6, 0 },
    { u"{a{b}|c}", Kind::Pair, 4, 2 },
    { u"|((()()))", Kind::Pair, 0, 7 },
    // Only the bracer's own pair is counted.
    { u"|{ ( }", Kind::Pair, 0, 4 },
    { u"(a{)|", Kind::Pair, 3, 0 },
    { u"|{(}", Kind::Pair, 0, 2 },
    // Nothing is skipped: quotes, notes, escapes and breaks count as they stand.
    { u"|{\"}\"}", Kind::Pair, 0, 2 },
    { u"|{/~ } note}", Kind::Pair, 0, 4 },
    { u"|(\\))", Kind::Pair, 0, 2 },
    { u"|{\u2029}", Kind::Pair, 0, 2 },
    // Unmatched at either edge.
    { u"|{{}", Kind::Unmatched, 0, -1 },
    { u"|}", Kind::Unmatched, 0, -1 },
    { u"{}}|", Kind::Unmatched, 2, -1 },
    { u"a(b|", Kind::None, -1, -1 },
    { u"a(|b", Kind::Unmatched, 1, -1 },
    // No bracer beside the caret.
    { u"|", Kind::None, -1, -1 },
    { u"a|b{}", Kind::None, -1, -1 },
    { u"{}a|", Kind::None, -1, -1 },
    { u"[|]", Kind::None, -1, -1 },
    { u"{a|b}", Kind::None, -1, -1 },
};

TEST(PartnerScan, FindsTheBracerAtTheCaretAndItsPartner)
{
    for (const Case& c : kCases) {
        const QString text = textOf(c.marked);
        const PartnerScan expected { c.kind, c.bracer, c.partner };
        EXPECT_EQ(scanPartner(text, caretOf(c.marked)), expected)
            << QString::fromUtf16(c.marked).toStdString();
    }
}

TEST(PartnerScan, ACaretOutsideTheTextShowsNothing)
{
    EXPECT_EQ(scanPartner(u"{}", -1), PartnerScan {});
    EXPECT_EQ(scanPartner(u"{}", 3), PartnerScan {});
    EXPECT_EQ(scanPartner(u"", 0), PartnerScan {});
}

// ---- the bound ------------------------------------------------------------

struct BoundCase {
    const char16_t* marked;
    int limit;
    Kind kind;
};

TEST(PartnerScan, AScanStopsAtItsLimitAndTheEdgeWithinItIsUnmatched)
{
    const BoundCase cases[] = {
        { u"|{abc}", 4, Kind::Pair }, // the partner exactly at the limit
        { u"|{abc}", 3, Kind::None },
        { u"{abc}|", 4, Kind::Pair },
        { u"{abc}|", 3, Kind::None },
        { u"|{abc", 3, Kind::Unmatched }, // the edge exactly at the limit
        { u"|{abc", 2, Kind::None },
        { u"abc}|", 3, Kind::Unmatched },
        { u"abc}|", 2, Kind::None },
        { u"|{}", 0, Kind::None },
        { u"|{", 0, Kind::Unmatched },
    };
    for (const BoundCase& c : cases) {
        EXPECT_EQ(scanPartner(textOf(c.marked), caretOf(c.marked), c.limit).kind, c.kind)
            << QString::fromUtf16(c.marked).toStdString() << " limit " << c.limit;
    }
}

TEST(PartnerScan, TheRealLimitIsOneMebiCharacterEachWay)
{
    const QString within
        = QLatin1Char('{') + QString(kPartnerScanLimit - 1, QLatin1Char('a')) + QLatin1Char('}');
    EXPECT_EQ(scanPartner(within, 0), (PartnerScan { Kind::Pair, 0, kPartnerScanLimit }));
    EXPECT_EQ(scanPartner(within, int(within.size())), (PartnerScan { Kind::Pair, kPartnerScanLimit, 0 }));
    const QString beyond = QLatin1Char('(') + QString(kPartnerScanLimit, QLatin1Char('a')) + QLatin1Char(')');
    EXPECT_EQ(scanPartner(beyond, 0), PartnerScan {});
    EXPECT_EQ(scanPartner(beyond, int(beyond.size())), PartnerScan {});
}

// ---- agreement with the matcher --------------------------------------------

// What the matcher says of the bracer after the caret, else of the one before.
PartnerScan byMatcher(QStringView text, int caret)
{
    using zarn::bracers::MatchBracer;
    using Outcome = zarn::bracers::MatchOutcome::Kind;
    for (const int at : { caret, caret - 1 }) {
        if (at < 0)
            continue;
        const auto m = MatchBracer(text, at);
        if (m.kind == Outcome::Found)
            return { Kind::Pair, at, m.selStart };
        if (m.kind == Outcome::NotFound)
            return { Kind::Unmatched, at };
    }
    return {};
}

void expectAgreement(const QString& text)
{
    for (int caret = 0; caret <= text.size(); ++caret)
        ASSERT_EQ(scanPartner(text, caret), byMatcher(text, caret))
            << text.toStdString() << " caret " << caret;
}

TEST(PartnerScan, AgreesWithTheMatcherAtEveryCaret)
{
    for (const Case& c : kCases)
        expectAgreement(textOf(c.marked));
    std::mt19937 rng(11);
    const char16_t alphabet[] = u"{}()a";
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int length = int(rng() % 14);
        for (int i = 0; i < length; ++i)
            text += QChar(alphabet[rng() % 5]);
        expectAgreement(text);
    }
}

// A text held in two pieces scans as the joined text does, wherever it is
// split, the limit and the bracer on either side of the split.
TEST(PartnerScan, TwoPiecesScanAsTheJoinedText)
{
    std::mt19937 rng(5);
    const char16_t alphabet[] = u"{}()a";
    for (int round = 0; round < 400; ++round) {
        QString text;
        const int length = int(rng() % 12);
        for (int i = 0; i < length; ++i)
            text += QChar(alphabet[rng() % 5]);
        const int limit = int(rng() % 14);
        for (int split = 0; split <= length; ++split) {
            const QStringView front = QStringView(text).first(split);
            const QStringView back = QStringView(text).sliced(split);
            for (int caret = -1; caret <= length + 1; ++caret) {
                ASSERT_EQ(scanPartner(front, back, caret, limit), scanPartner(text, caret, limit))
                    << text.toStdString() << " split " << split << " caret " << caret << " limit " << limit;
            }
        }
    }
}

} // namespace
