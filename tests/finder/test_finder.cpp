// The finder's searches: Parse Current Doc and List Groups over CR LF text.
#include "finder/finder.h"

#include <gtest/gtest.h>
#include <vector>

using namespace zarn::finder;

namespace {

// A match as a half-open range of offsets into the text. The defaulted comparison lets whole
// vectors be compared at once.
struct Found {
    int start, end;
    bool operator==(const Found&) const = default;
};

// Reduces the rows to their ranges, checking on the way that each row's position is its start.
std::vector<Found> found(const ParseResult& r)
{
    std::vector<Found> out;
    for (const Row& row : r.rows) {
        EXPECT_EQ(row.position, row.start);
        out.push_back({ row.start, row.end });
    }
    return out;
}

struct ParseCase {
    const char* name;
    QString text;
    QString typed;
    bool caseSensitive;
    bool extend;
    ParseError error;
    std::vector<Found> rows;
};

TEST(Parse, Table)
{
    const std::vector<ParseCase> cases = {
        { "absent", "abc def", "xyz", false, false, ParseError::None, {} },
        { "anchored at start and after break, not mid-line", "abc abc\r\nabcd", "^abc", true, false,
            ParseError::None, { { 0, 3 }, { 9, 12 } } },
        { "caret alone", "ab\r\nc", "^", true, false, ParseError::None, { { 0, 0 }, { 4, 4 } } },
        { "caret alone extended", "a;\r\nbc", "^", true, true, ParseError::None, { { 0, 2 }, { 4, 6 } } },
        { "overlapping", "aaa", "aa", true, false, ParseError::None, { { 0, 2 }, { 1, 3 } } },
        { "case ignored", "x /action {a}", "ACTION", false, false, ParseError::None, { { 3, 9 } } },
        { "case ignored past ASCII", QString::fromUtf8("\u212Aey \u00C9t\u00E9 key"), "KEY", false, false,
            ParseError::None, { { 0, 3 }, { 8, 11 } } },
        { "case ignored, non-ASCII typed", QString::fromUtf8("\u00C9t\u00E9"),
            QString::fromUtf8("\u00E9T\u00C9"), false, false, ParseError::None, { { 0, 3 } } },
        { "case kept", "x /action {a}", "ACTION", true, false, ParseError::None, {} },
        { "extend to brace", "/var {a} {b};c", "/var", true, true, ParseError::None, { { 0, 8 } } },
        { "extend to semicolon", "/echo x;y}", "/echo", true, true, ParseError::None, { { 0, 8 } } },
        { "extend stops before CR", "/echo x\r\n}", "/echo", true, true, ParseError::None, { { 0, 7 } } },
        { "extend with only a CR later", "ab cd\r\nef", "ab", true, true, ParseError::None, { { 0, 5 } } },
        { "extend to document end", "say hi", "say", true, true, ParseError::None, { { 0, 6 } } },
        { "too long counts caret", "abc", "^abc", true, false, ParseError::TooLong, {} },
        { "empty", "abc", "", true, false, ParseError::Empty, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ParseResult r = parse(c.text, c.typed, c.caseSensitive, c.extend);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(found(r), c.rows);
    }
}

TEST(FormatPosition, Table)
{
    const std::vector<std::pair<int, QString>> cases
        = { { 0, "000000000" }, { 41, "0000000041" }, { 1234567890, "1234567890" } };
    for (const auto& [offset, text] : cases)
        EXPECT_EQ(formatPosition(offset), text) << offset;
}

TEST(GroupFix, Table)
{
    using Runs = std::vector<std::pair<int, int>>;
    const std::vector<std::tuple<QString, bool, Runs>> cases = {
        { "", false, {} }, { "abc\r\n", false, {} }, { "abc", true, {} },
        { "a  \r\nb \r\n", false, { { 1, 2 }, { 6, 1 } } }, { "a\t \t\r\n", false, {} },
        { "a\t  \r\n", false, { { 2, 2 } } }, { "  \r\nx", true, { { 0, 2 } } },
        { "a\r\nb  ", true, { { 4, 2 } } }, // before the break that is added
    };
    for (const auto& [text, addBreak, runs] : cases) {
        SCOPED_TRACE(text.toStdString());
        const GroupFix fix = groupFix(text);
        EXPECT_EQ(fix.addFinalBreak, addBreak);
        EXPECT_EQ(fix.spaceRuns, runs);
        EXPECT_EQ(fix.empty(), !addBreak && runs.empty());
    }
}

// The position is the offset just past the line's last character, before its break: 10 for "/alias
// {x}".
struct GroupCase {
    const char* name;
    QString text;
    std::vector<std::tuple<QString, QString, int>> rows; // group, key, position
};

TEST(ListGroups, Table)
{
    const QString example = "/action {Joe says, '%0'} {do this;/var {yuck} {do that};do stuff} {}";
    const std::vector<GroupCase> cases = {
        { "trigger line", "x\r\n" + example + "\r\n",
            { { "{}", "/action {Joe says, '%0'}", 3 + int(example.size()) } } },
        { "group the key holds", "/alias {x}\r\n", { { "! {x}", "/alias {x}", 10 } } },
        { "code groups", "/a {b} {/echo}\r\n/a {b} {@f}\r\n/a {b} {$v}\r\n",
            { { "*Undefined*", "/a {b}", 14 }, { "*Undefined*", "/a {b}", 27 },
                { "*Undefined*", "/a {b}", 40 } } },
        { "item lines skipped", "/itema {sword} {x}\r\n/gag {y} {z}\r\n", { { "{z}", "/gag {y}", 32 } } },
        { "first empty line, no brace before", "\r\n}\r\n", { { "\r\n}", "", 3 } } },
        { "no brace line end", "/echo x\r\n", {} },
        { "group across lines", "/alias {a\r\n  b }\r\n", { { "{a\r\n  b }", "/alias {a", 16 } } },
        { "trimmed", "/alias {q}  {x y}\r\n", { { "{x y}", "/alias {q}", 17 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(groupFix(c.text).empty());
        const auto rows = listGroups(c.text);
        std::vector<std::tuple<QString, QString, int>> got;
        for (const auto& r : rows)
            got.emplace_back(r.group, c.text.mid(r.keyStart, r.keyEnd - r.keyStart), r.position);
        EXPECT_EQ(got, c.rows);
    }
}

} // namespace
