#pragma once

#include <QString>

namespace zarn {

class TypingHost;
struct KeyDownArgs;
struct KeyPressArgs;

// Ctrl+X, Ctrl+C, Ctrl+V, Ctrl+A and Ctrl+N (Ctrl alone held), and the
// Shift+Delete, Ctrl+Insert and Shift+Insert clipboard keys, to their
// commands.
void handleKeyDown(TypingHost& host, KeyDownArgs& key);

// Every key typed into the editor: colours as the script is typed,
// completes bracers, turns Tab into spaces, and runs the undo and bracer
// keys.
void handleKeyPress(TypingHost& host, KeyPressArgs& key);

// Inserts `s` at the caret in the colour of slot `slot` (0-7), before any
// selection, which is kept.
void InsertString(TypingHost& host, const QString& s, int slot);

} // namespace zarn
