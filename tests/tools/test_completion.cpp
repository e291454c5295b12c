// Completion and syntax hints from the help file, without a window.
#include "tools/completion.h"
#include "tools/helpfile.h"
#include "tools/hint.h"

#include <gtest/gtest.h>

using namespace zarn;

namespace {

// Eight entries give five names. "/action" comes twice and its first entry counts, "/Action"
// differs in case and is a name of its own, and the entries with an empty name or a space in the
// name are left out. The tests below rely on that number and order.
const char* const kHelp = "Preamble.\r\n"
                          "/#\r\n/action\r\n/action {pattern} {commands} {group}\r\nMakes an action.\r\n"
                          "Line three.\r\nLine four.\r\n#/\r\n"
                          "/#\r\n/alias\r\n/alias {name} {commands}\r\n#/\r\n"
                          "/#\r\n/Action\r\n/Action {other}\r\n#/\r\n"
                          "/#\r\n/action\r\nA second entry.\r\n#/\r\n"
                          "/#\r\n@Len()\r\n@Len(text)\r\n#/\r\n"
                          "/#\r\n/var\r\n/var {name} {value}\r\n#/\r\n"
                          "/#\r\n\r\nnameless\r\n#/\r\n"
                          "/#\r\ntwo words\r\nskipped\r\n#/\r\n";

std::vector<completion::Entry> entries(const char* file)
{
    return completion::readEntries(helpfile::lines(QString::fromLatin1(file)));
}

TEST(CompletionEntries, NamesOnceInFileOrderWithTheirFirstHelp)
{
    const auto e = entries(kHelp);
    QStringList names;
    for (const auto& x : e)
        names << x.name;
    EXPECT_EQ(names, (QStringList { "/action", "/alias", "/Action", "@Len()", "/var" }));
    EXPECT_EQ(e[0].syntax, QStringLiteral("/action {pattern} {commands} {group}"));
    // The first entry has four lines after its name and the summary stops at the third, so "Line
    // four." must be missing. The later "/action" entry must not replace or extend it either.
    EXPECT_EQ(e[0].summary,
        (QStringList { "/action {pattern} {commands} {group}", "Makes an action.", "Line three." }));
    EXPECT_EQ(e[3].syntax, QStringLiteral("@Len(text)"));
}

// Text without a header, a header with no name line after it, and a "/#" in the middle of a line
// all give an empty list.
TEST(CompletionEntries, AnEmptyOrMalformedFileNamesNothing)
{
    EXPECT_TRUE(entries("").empty());
    EXPECT_TRUE(entries("x\r\n").empty());
    EXPECT_TRUE(entries("/#").empty());
    EXPECT_TRUE(entries("\x01\x02garbage/#").empty());
}

// One row of the typing test. A null word means that no word starts there, while a word with
// nothing offered means that it was recognised but no entry fits, as for "/zz".
struct OpenCase {
    const char* what;
    const char* line; // the line before the caret
    char command;
    bool inNotation;
    const char* word; // nullptr: no list
    std::vector<const char*> offered; // typed names
};

// A word starts at the beginning of the line or after a separator, so the slash of "5/a" opens
// nothing. The help file writes its commands with "/", yet with "#" as the command character the
// names offered are "#action" and "#Action", and "/ac" is then plain text.
const OpenCase kOpenCases[] = {
    { "at the start", "/ac", '/', false, "/ac", { "/action", "/Action" } },
    { "case ignored, file order", "/A", '/', false, "/A", { "/action", "/alias", "/Action" } },
    { "after a space", "x /v", '/', false, "/v", { "/var" } },
    { "after a semicolon", "a;/v", '/', false, "/v", { "/var" } },
    { "after a comma", "a,/v", '/', false, "/v", { "/var" } },
    { "after a bracer", "{/v", '/', false, "/v", { "/var" } },
    { "after a tab", "\t/v", '/', false, "/v", { "/var" } },
    { "not in 5/2", "5/a", '/', false, nullptr, {} },
    { "the command character alone", "/", '/', false, nullptr, {} },
    { "another command character", "#ac", '#', false, "#ac", { "#action", "#Action" } },
    { "slash is text then", "/ac", '#', false, nullptr, {} },
    { "a procedure", "x = @le", '/', false, "@le", { "@Len()" } },
    { "a procedure after a backslash", "\\@le", '/', false, nullptr, {} },
    { "a command after a backslash", "\\/ac", '/', false, nullptr, {} },
    { "in a note line", "/~ see /ac", '/', false, nullptr, {} },
    { "in a raw line", "/& /ac", '/', false, nullptr, {} },
    { "after an end marker", "/* /ac", '/', false, nullptr, {} },
    { "a note marker itself", "/~", '/', false, nullptr, {} },
    { "while typing a notation", " /ac", '/', true, nullptr, {} },
    { "no match", "/zz", '/', false, "/zz", {} },
};

TEST(CompletionOpens, WhereTheKeyRulesStartACommandOrProcedure)
{
    const auto e = entries(kHelp);
    for (const OpenCase& c : kOpenCases) {
        SCOPED_TRACE(c.what);
        const auto word
            = completion::typedWord(QString::fromLatin1(c.line), QChar::fromLatin1(c.command), c.inNotation);
        ASSERT_EQ(word.has_value(), c.word != nullptr);
        if (!word)
            continue;
        EXPECT_EQ(word->text, QString::fromLatin1(c.word));
        // The word ends at the caret, which is the end of the line, so its start is the difference
        // of the lengths: "x = @le" gives 7 - 3 = 4.
        EXPECT_EQ(word->start, int(strlen(c.line) - strlen(c.word)));
        QStringList offered;
        for (int i : completion::matching(e, word->text, QChar::fromLatin1(c.command)))
            offered << completion::typedName(e[size_t(i)].name, QChar::fromLatin1(c.command));
        QStringList expected;
        for (const char* s : c.offered)
            expected << QString::fromLatin1(s);
        EXPECT_EQ(offered, expected);
    }
}

// On demand more places count than while typing: "5/a" offers the three names beginning with "a",
// and a bare "le" finds "@Len()" without its "@". A note line or a backslash before the slash
// still gives nothing.
TEST(CompletionOpens, OnDemandAtAnyWordAndAllForAnEmptyOne)
{
    const auto e = entries(kHelp);
    const QChar slash(u'/');
    auto offered = [&](const char* line) {
        QStringList out;
        if (const auto w = completion::wordOnDemand(QString::fromLatin1(line), slash, false))
            for (int i : completion::matching(e, w->text, slash))
                out << e[size_t(i)].name;
        return out;
    };
    EXPECT_EQ(offered("x = ").size(), 5);
    EXPECT_EQ(offered("5/a"), (QStringList { "/action", "/alias", "/Action" }));
    EXPECT_EQ(offered("x le"), QStringList { "@Len()" });
    EXPECT_EQ(offered("/~ note /a"), QStringList {});
    EXPECT_EQ(offered("\\/a"), QStringList {});
}

// The literal rule: the typed name begins with the word, or a bare word
// begins the name after its command character or "@".
std::vector<int> matchingLiterally(
    const std::vector<completion::Entry>& e, const QString& word, std::optional<QChar> command)
{
    // Without a command character only "@" is a prefix, so "/a" is then a bare word.
    auto isPrefix = [&](QChar c) { return c == u'@' || (command && c == *command); };
    // A word that brings its own prefix must match from the first character, so with "/" as the
    // command character "//a" finds nothing. An empty word is bare and begins every name, so it
    // matches them all.
    const bool bare = word.isEmpty() || !isPrefix(word.front());
    std::vector<int> out;
    for (size_t i = 0; i < e.size(); ++i) {
        const QString name = completion::typedName(e[i].name, command);
        if (name.startsWith(word, Qt::CaseInsensitive)
            || (bare && !name.isEmpty() && isPrefix(name.front())
                && name.mid(1).startsWith(word, Qt::CaseInsensitive)))
            out.push_back(int(i));
    }
    return out;
}

// Compares matching with the rule above for 4 settings of the command character and 21 words, 84
// pairs in all. The index lists are compared whole, so their order counts too.
TEST(CompletionOpens, MatchingAgreesWithTheLiteralRule)
{
    const auto e = entries(kHelp);
    for (const std::optional<QChar> command : { std::optional<QChar>(u'/'), std::optional<QChar>(u'#'),
             std::optional<QChar>(u'@'), std::optional<QChar>() })
        for (const char* w : { "", "/", "#", "@", "a", "A", "ac", "/a", "/AC", "#ac", "#Ac", "@l", "@LEN(",
                 "l", "len()", "v", "/var", "/vars", "x", "//a", "@@l" }) {
            const QString word = QString::fromLatin1(w);
            SCOPED_TRACE((word + (command ? QString(*command) : QStringLiteral(" none"))).toStdString());
            EXPECT_EQ(completion::matching(e, word, command), matchingLiterally(e, word, command));
        }
}

// The list is held back when nothing matches, or when the one match is the typed word itself with
// case ignored.
TEST(CompletionOpens, AListOfJustTheWordTypedIsNotShown)
{
    const auto e = entries(kHelp);
    const QChar slash(u'/');
    auto worth = [&](const QString& w) {
        return completion::worthShowing(e, completion::matching(e, w, slash), w, slash);
    };
    EXPECT_TRUE(worth(QStringLiteral("/va")));
    EXPECT_FALSE(worth(QStringLiteral("/var")));
    EXPECT_FALSE(worth(QStringLiteral("/VAR")));
    EXPECT_TRUE(worth(QStringLiteral("/action"))); // "/Action" too
    EXPECT_FALSE(worth(QStringLiteral("/x")));
    EXPECT_EQ(completion::caretInItem(QStringLiteral("@Len()")), 5);
    EXPECT_EQ(completion::caretInItem(QStringLiteral("/var")), 4);
}

// The caret at each "|" of a three-group command, nested groups included.
struct HintCase {
    const char* text;
    const char* command; // nullptr: no hint
    int group;
};

// The innermost known command with a group around the caret wins. In "{do;/var {a} {b};|c}" the
// inner command is over, so the caret is back in group 1 of "/action". Nested bracers without a
// command leave the outer group in force, an escaped bracer neither opens nor closes one, and a
// paragraph separator between groups does not end the command.
const HintCase kHintCases[] = {
    { "/action {|x} {y} {z}", "/action", 0 },
    { "/action {x|} {y} {z}", "/action", 0 },
    { "/action {x} {|y} {z}", "/action", 1 },
    { "/action {x} {y} {z|}", "/action", 2 },
    { "/action {x}\u2029  {y}\u2029{|z}", "/action", 2 },
    { "/action {x} {do;/var {a|} {b};c} {}", "/var", 0 },
    { "/action {x} {do;/var {a} {b|};c} {}", "/var", 1 },
    { "/action {x} {do;/var {a} {b};|c} {}", "/action", 1 },
    { "/action {x} {do;/var {a} {b};c} {|}", "/action", 2 },
    { "/action {x} {a {nested|} b} {}", "/action", 1 },
    { "/action {x} {@Len(|)} {}", "/action", 1 },
    { "/action {x} {\\{|} {}", "/action", 1 },
    { "/action {x} {\\}|} {}", "/action", 1 },
    { "/unknown {|x}", nullptr, 0 },
    { "/action {x} {y}| {z}", nullptr, 0 },
    { "|/action {x}", nullptr, 0 },
    { "5{|x}", nullptr, 0 },
};

TEST(HintPlace, TheGroupTheCaretIsIn)
{
    auto named = [](const QString& n) { return n == QLatin1String("/action") || n == QLatin1String("/var"); };
    for (const HintCase& c : kHintCases) {
        QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        const int caret = int(text.indexOf(u'|'));
        // With the bar gone its old index is the caret position: "/action {|x}" gives 9.
        text.remove(caret, 1);
        // Split anywhere: the two pieces read as one text.
        for (int split : { 0, caret, int(text.size()) / 2 }) {
            const QStringView all(text);
            // The caret and commandStart count from the start of the joined text, whichever piece
            // they fall in. A split at 0 makes the first piece empty, and one at the caret puts
            // the caret on the seam.
            const auto place = hint::placeAt(all.first(split), all.sliced(split), caret, QChar(u'/'), named);
            ASSERT_EQ(place.has_value(), c.command != nullptr) << split;
            if (!place)
                continue;
            EXPECT_EQ(place->command, QString::fromLatin1(c.command));
            EXPECT_EQ(place->group, c.group);
            EXPECT_EQ(text.mid(place->commandStart, place->command.size()), place->command);
        }
    }
}

TEST(HintPlace, TheMarkedGroupOfTheSyntaxLine)
{
    // A span is a start and a length with both bracers included. "{do {x}}" is one group, starting
    // at 18 and 8 characters long, because the inner pair does not count as a group of its own.
    // Past the last group, and for the parentheses of a procedure, there is no span.
    const QString s = QStringLiteral("/action {pattern} {do {x}} {group}");
    EXPECT_EQ(hint::groupSpan(s, 0), (std::pair { 8, 9 }));
    EXPECT_EQ(hint::groupSpan(s, 1), (std::pair { 18, 8 }));
    EXPECT_EQ(hint::groupSpan(s, 2), (std::pair { 27, 7 }));
    EXPECT_EQ(hint::groupSpan(s, 3), std::nullopt);
    EXPECT_EQ(hint::groupSpan(QStringLiteral("@Len(text)"), 0), std::nullopt);
}

} // namespace
