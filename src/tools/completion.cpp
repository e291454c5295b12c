/*
 * Parses the help file into entries, finds the word before the caret that a list would complete,
 * and picks the entries that word offers. The functions keep no state: a caller parses once with
 * readEntries, then for a key takes a Word from typedWord or wordOnDemand, hands its text to
 * matching and asks worthShowing about the result. What matching returns are indices into the
 * vector it was given, so they go stale as soon as that vector is rebuilt.
 */
#include "tools/completion.h"

#include <QSet>

namespace zarn::completion {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool startsCommand(QChar c)
{
    return c == u';' || c == u',' || c == u'{' || c == u' ' || c == u'\t';
}

// A note or raw line: the command character followed by a marker.
bool inNoteLine(QStringView line, std::optional<QChar> command)
{
    if (!command)
        return false;
    // Stopping one short of the end leaves room for the marker, so an empty or one-character line
    // gives false.
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const QChar n = line.at(i + 1);
        if (line.at(i) == *command && (n == u'~' || n == u'&' || n == u'*'))
            return true;
    }
    return false;
}

qsizetype wordBodyStart(QStringView line)
{
    qsizetype i = line.size();
    while (i > 0 && isWordChar(line.at(i - 1)))
        --i;
    return i;
}

bool isPrefix(QChar c, std::optional<QChar> command)
{
    return c == u'@' || (command && c == *command);
}

} // namespace

std::vector<Entry> readEntries(const QStringList& lines)
{
    std::vector<Entry> out;
    QSet<QString> seen;
    // Points into `out`, whose storage may move on push_back; it is set anew right after each
    // push, so it never outlives a move.
    Entry* current = nullptr; // the entry whose help lines follow
    int helpLines = 0;
    bool expecting = false;
    for (const QString& line : lines) {
        // The line after "/#" is taken as the name before any marker is looked for. A rejected or
        // repeated name leaves current null, which makes the help lines below it fall through
        // unread.
        if (expecting) {
            expecting = false;
            current = nullptr;
            const bool oneToken = !line.contains(u' ') && !line.contains(u'\t');
            if (!line.isEmpty() && oneToken && !seen.contains(line)) {
                seen.insert(line);
                out.push_back(Entry { line, {}, {} });
                current = &out.back();
                helpLines = 0;
            }
        } else if (line.startsWith(QLatin1String("/#"))) {
            expecting = true;
            current = nullptr;
        } else if (line.startsWith(QLatin1String("#/"))) {
            current = nullptr;
        } else if (current && helpLines < 3) {
            if (helpLines == 0)
                current->syntax = line.trimmed();
            current->summary.append(line);
            ++helpLines;
        }
    }
    return out;
}

QString typedName(const QString& name, std::optional<QChar> command)
{
    if (command && name.startsWith(u'/'))
        return *command + name.mid(1);
    return name;
}

std::optional<Word> typedWord(QStringView lineBefore, std::optional<QChar> command, bool inNotation)
{
    if (inNotation)
        return std::nullopt;
    const qsizetype body = wordBodyStart(lineBefore);
    // The first test means no word character stands before the caret, the second that the word
    // fills the line and has no room for a prefix: "@" and "abc" both end here.
    if (body == lineBefore.size() || body == 0)
        return std::nullopt;
    const QChar prefix = lineBefore.at(body - 1);
    const qsizetype start = body - 1;
    if (command && prefix == *command) {
        if (start > 0 && !startsCommand(lineBefore.at(start - 1)))
            return std::nullopt;
    } else if (prefix == u'@') {
        if (start > 0 && lineBefore.at(start - 1) == u'\\')
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Only the text before the word is searched. With "/" as the command character, "/~ @ab" has
    // its word at 3, and "/~ " in front of it makes this a note.
    if (inNoteLine(lineBefore.first(start), command))
        return std::nullopt;
    return Word { int(start), lineBefore.sliced(start).toString() };
}

std::optional<Word> wordOnDemand(QStringView lineBefore, std::optional<QChar> command, bool inNotation)
{
    if (inNotation)
        return std::nullopt;
    qsizetype start = wordBodyStart(lineBefore);
    if (start > 0 && isPrefix(lineBefore.at(start - 1), command))
        --start;
    if (start > 0 && lineBefore.at(start - 1) == u'\\')
        return std::nullopt;
    if (inNoteLine(lineBefore.first(start), command))
        return std::nullopt;
    return Word { int(start), lineBefore.sliced(start).toString() };
}

std::vector<int> matching(const std::vector<Entry>& entries, QStringView word, std::optional<QChar> command)
{
    // A word without its command character or "@" matches a name after it.
    const bool bare = word.isEmpty() || !isPrefix(word.front(), command);
    std::vector<int> out;
    for (size_t i = 0; i < entries.size(); ++i) {
        // The typed name read in place: this runs per key over the whole file.
        const QStringView name(entries[i].name);
        if (name.isEmpty()) {
            if (word.isEmpty())
                out.push_back(int(i));
            continue;
        }
        const QChar first = command && name.front() == u'/' ? *command : name.front();
        const QStringView rest = name.sliced(1);
        // With "." as the command character, "/echo" is compared as "." and "echo": ".EC" hits
        // through the second test, a bare "ec" through the third. The empty word is tested first
        // because first(1) and sliced(1) need a character.
        const bool hit = word.isEmpty()
            || (QStringView(&first, 1).compare(word.first(1), Qt::CaseInsensitive) == 0
                && rest.startsWith(word.sliced(1), Qt::CaseInsensitive))
            || (bare && isPrefix(first, command) && rest.startsWith(word, Qt::CaseInsensitive));
        if (hit)
            out.push_back(int(i));
    }
    return out;
}

bool worthShowing(const std::vector<Entry>& entries, const std::vector<int>& matches, QStringView word,
    std::optional<QChar> command)
{
    if (matches.empty())
        return false;
    // A lone match still shows while it adds something: "@abort" keeps a list offering "@abort()",
    // but the full "@abort()" typed in any letter case closes it.
    if (matches.size() == 1 && !word.isEmpty()
        && typedName(entries[size_t(matches.front())].name, command).compare(word, Qt::CaseInsensitive) == 0)
        return false;
    return true;
}

int caretInItem(const QString& item)
{
    // "@abort()" is 8 long and gives 7, between the parentheses.
    return item.endsWith(QLatin1String("()")) ? int(item.size()) - 1 : int(item.size());
}

} // namespace zarn::completion
