/*
 * Checks text searching forwards and backwards, with and without regard to case, on letters where
 * ignoring case is easily got wrong. One table drives both indexOf and lastIndexOf and expects the
 * same offset from each. Three separate checks then start the search inside the text or before it.
 */
#include "document/textmatch.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

using zarn::textmatch::indexOf;
using zarn::textmatch::lastIndexOf;

TEST(TextMatch, CaseIsIgnoredPerCodePoint)
{
    struct Case {
        const char* name;
        QString text;
        QString what;
        bool matchCase;
        qsizetype found;
    };
    // Offsets count UTF-16 units, so a letter beyond the BMP takes two places in its text.
    const Case cases[] = {
        { "ASCII", QStringLiteral("xxABC"), QStringLiteral("abc"), false, 2 },
        { "ASCII, case kept", QStringLiteral("xxABC abc"), QStringLiteral("abc"), true, 6 },
        { "accented letters", QStringLiteral("l'ÉTÉ"), QStringLiteral("été"), false, 2 },
        { "final sigma is not sigma", QStringLiteral("ΟΔΟΣ"), QStringLiteral("οδος"), false, -1 },
        { "capital sigma is sigma", QStringLiteral("ΟΔΟΣ"), QStringLiteral("οδοσ"), false, 0 },
        { "beyond the BMP", QStringLiteral("a\U00010400b"), QStringLiteral("\U00010428B"), false, 1 },
        { "the Kelvin sign lowers to ASCII k", QStringLiteral("x\u212Ay"), QStringLiteral("KY"), false, 1 },
        { "sharp s is not ss", QStringLiteral("STRASSE"), QStringLiteral("straße"), false, -1 },
        { "longer than the text", QStringLiteral("ab"), QStringLiteral("abc"), false, -1 },
        { "empty finds nothing", QStringLiteral("ab"), QString(), false, -1 },
    };
    // Each text holds at most one match, so searching back from the end
    // finds the same one.
    for (const Case& c : cases) {
        EXPECT_EQ(indexOf(c.text, c.what, 0, c.matchCase), c.found) << c.name;
        EXPECT_EQ(lastIndexOf(c.text, c.what, c.text.size(), c.matchCase), c.found)
            << c.name << ", backwards";
    }
    EXPECT_EQ(indexOf(QStringLiteral("abAB"), QStringLiteral("ab"), 1, false), 2) << "from an offset";
    // The offset bounds where a match may begin: from 1, the "AB" at 2 is out of reach, so the
    // "ab" at 0 is found.
    EXPECT_EQ(lastIndexOf(QStringLiteral("abAB"), QStringLiteral("ab"), 1, false), 0)
        << "back from an offset";
    // Unlike in QString::lastIndexOf, -1 does not stand for the last character.
    EXPECT_EQ(lastIndexOf(QStringLiteral("abAB"), QStringLiteral("ab"), -1, false), -1) << "before the start";
}

} // namespace
