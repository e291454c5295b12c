/*
 * Checks how a help file is read: its text is cut into lines, the entry names are listed from
 * them, and the help for one name is put together again. An entry starts at a line beginning with
 * "/#", has its name on the next line and runs to a line beginning with "#/" or to the next
 * header. A table of small files covers the edge cases, and the shipped help file is then held to
 * the same structure.
 */
#include "document/plaintextcodec.h"
#include "support/tempdir.h"
#include "tools/helpfile.h"

#include <gtest/gtest.h>

using namespace zarn::helpfile;

namespace {

struct HelpCase {
    const char* what;
    const char* file;
    QStringList names;
    const char* name; // looked up with helpText
    const char* help;
};

// entryNames takes whatever line follows a header as the name, while helpText reads a "/#x" there
// as a further header. The list then holds "/#x", but help is found under the line after it, "/a".
// A name with two entries gets the text of both, and line ends come out as "\r\n" whatever the
// file had.
const HelpCase kCases[] = {
    { "two entries", "pre\r\n/#\r\n/a\r\nA\r\n#/\r\n/#\r\n/b\r\nB\r\n#/\r\n", { "/a", "/b" }, "/b",
        "pre\r\n/b\r\nB\r\n" },
    { "header as last line", "/#\r\n/a\r\nA\r\n#/\r\n/#", { "/a" }, "/a", "/a\r\nA\r\n" },
    { "text after header and end", "/# one\r\n/a\r\nA\r\n#/ done\r\nx\r\n", { "/a" }, "/a", "/a\r\nA\r\n" },
    { "name line like a header", "/#\r\n/#x\r\n/a\r\nA\r\n#/\r\n", { "/#x" }, "/a", "/a\r\nA\r\n" },
    { "header name not shown", "/#\r\n/#x\r\nA\r\n#/\r\n", { "/#x" }, "/#x", "" },
    { "name line like an end", "p\r\n/#\r\n#/\r\nA\r\n#/\r\n", { "#/" }, "#/", "p\r\n" },
    { "name listed twice", "/#\r\n/a\r\nA1\r\n#/\r\n/#\r\n/b\r\nB\r\n#/\r\n/#\r\n/a\r\nA2\r\n#/\r\n",
        { "/a", "/b", "/a" }, "/a", "/a\r\nA1\r\n/a\r\nA2\r\n" },
    { "entry without end", "/#\r\n/a\r\nA\r\n/#\r\n/b\r\nB\r\n#/\r\n", { "/a", "/b" }, "/a", "/a\r\nA\r\n" },
    { "other entry skipped", "p\r\n/#\r\n/a\r\nA\r\n#/\r\n/#\r\n/b\r\nB\r\n", { "/a", "/b" }, "/b",
        "p\r\n/b\r\nB\r\n" },
    { "case sensitive", "/#\r\n/a\r\nA\r\n#/\r\n", { "/a" }, "/A", "" },
    { "lone CR and lone LF", "p\r/#\n/a\r\n  A \n#/\r", { "/a" }, "/a", "p\r\n/a\r\n  A \r\n" },
    { "empty lines kept", "\r\n/#\r\n\r\nA\r\n#/\r\n", { "" }, "", "\r\n\r\nA\r\n" },
    { "empty file", "", {}, "/a", "" },
};

} // namespace

TEST(HelpFile, Table)
{
    for (const HelpCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const QStringList ls = lines(QString::fromUtf8(c.file));
        EXPECT_EQ(entryNames(ls), c.names);
        EXPECT_EQ(entryNames(ls), c.names) << "a second load differs";
        EXPECT_EQ(helpText(ls, QString::fromUtf8(c.name)), QString::fromUtf8(c.help));
    }
}

TEST(HelpFile, Lines)
{
    EXPECT_EQ(lines(QStringLiteral("a\r\nb\rc\nd")), (QStringList { "a", "b", "c", "d" }));
    EXPECT_EQ(lines(QStringLiteral("a\r\n")), QStringList { "a" });
    // A line feed followed by a carriage return is two breaks, not one pair, so an empty line lies
    // between them. A break at the very end adds no line.
    EXPECT_EQ(lines(QStringLiteral("a\n\r")), (QStringList { "a", "" }));
    EXPECT_EQ(lines(QStringLiteral("\r\n\r\n")), (QStringList { "", "" }));
}

TEST(HelpFile, SlotOfItem)
{
    const std::pair<const char*, int> cases[] = {
        { "/~", 6 },
        { "/& x", 6 },
        { "/*", 6 },
        { "/action", 1 },
        { "/", 1 },
        { "/#", 1 },
        { "@Len()", 2 },
        { "$name", 3 },
        { ";", 4 },
        { "{ }", 4 },
        { "}", 4 },
        { "%0", 0 },
        { "", 0 },
        { "~/", 0 },
        { " /var", 0 },
    };
    for (const auto& [item, slot] : cases)
        EXPECT_EQ(slotOfItem(QString::fromUtf8(item)), slot) << item;
}

TEST(HelpFile, ShippedHelpFileParses)
{
    const QByteArray bytes = zarntest::TempDir::read(zarntest::testData("../resources/Help/00CPhelp.txt"));
    ASSERT_FALSE(bytes.isEmpty());
    // Both counts agree only if the breaks are full pairs, with no lone CR or LF.
    EXPECT_EQ(bytes.count("\r"), bytes.count("\r\n"));
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));

    const QStringList ls = lines(zarn::decodeTextFile(bytes));
    const QStringList names = entryNames(ls);
    EXPECT_EQ(names.size(), 26);
    // No entry has this name, so what comes back is the preamble alone.
    const QString preamble = helpText(ls, QStringLiteral("\x01 no such entry"));
    EXPECT_FALSE(preamble.isEmpty());
    // Every entry has help: some non-blank line between its name and its end.
    for (qsizetype i = 0; i < ls.size(); ++i) {
        if (!ls[i].startsWith(QLatin1String("/#")))
            continue;
        bool hasHelp = false;
        qsizetype j = i + 2;
        for (; j < ls.size() && !ls[j].startsWith(QLatin1String("#/")); ++j)
            hasHelp = hasHelp || !ls[j].trimmed().isEmpty();
        EXPECT_TRUE(hasHelp && j < ls.size()) << "entry at line " << i + 1;
        i = j;
    }
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(name.isEmpty());
        const QString help = helpText(ls, name);
        ASSERT_TRUE(help.startsWith(preamble));
        const QStringList shown = lines(help.mid(preamble.size()));
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.first(), name);
        // The name may stand alone on a line only where it opens an entry; help text that repeats
        // it on a line of its own fails here.
        EXPECT_EQ(shown.count(name), names.count(name));
        for (const QString& other : names)
            if (other != name)
                EXPECT_FALSE(shown.contains(other)) << other.toStdString();
    }
}
