#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

// Completion from the help file: which entries it names, when a list opens
// from the text before the caret, and which entries a word offers.
namespace zarn::completion {

struct Entry {
    QString name; // as the help file writes it, "/" for any command character
    QString syntax; // the first line of its help
    QStringList summary; // the first three lines of its help
};

// The entries of the help file's lines in file order, a name once (its
// first entry's help): empty names and names that are not one token (with a
// space or a break) are left out.
std::vector<Entry> readEntries(const QStringList& lines);

// `name` as typed with `command` as the command character: a leading "/"
// stands for it.
QString typedName(const QString& name, std::optional<QChar> command);

// The word a list would complete, from the line before the caret.
struct Word {
    int start = 0; // in the line
    QString text; // the command character or "@" included
};

// The word ending at the caret for a list opened as one types: a command
// character where the key rules start a command (line start, after ";",
// ",", "{", a space or a Tab), or "@" not after a backslash, followed by at
// least one word character. Nothing inside a note or raw line (a command
// character followed by "~", "&" or "*" before it), after a backslash or
// while `inNotation`.
std::optional<Word> typedWord(QStringView lineBefore, std::optional<QChar> command, bool inNotation);

// The same for Complete Word, which opens at any word, an empty one too.
std::optional<Word> wordOnDemand(QStringView lineBefore, std::optional<QChar> command, bool inNotation);

// Indices of the entries whose typed name begins with `word`, ignoring
// case, in order.
std::vector<int> matching(const std::vector<Entry>& entries, QStringView word, std::optional<QChar> command);

// Whether a list over `matches` for `word` is worth showing: something to
// offer, and not just the word itself.
bool worthShowing(const std::vector<Entry>& entries, const std::vector<int>& matches, QStringView word,
    std::optional<QChar> command);

// Where the caret goes in an inserted item, from its start: between the
// parentheses of an item ending "()", else after it.
int caretInItem(const QString& item);

} // namespace zarn::completion
