#pragma once

namespace zarn {

class BracerHost;
class CommandRegistry;
struct KeyDownArgs;

void mnuMatchBracers_Click(BracerHost& host);
void mnuFindBracer_Click(BracerHost& host, int index); // 1 forward, 0 reverse
void mnuSelTxtBracerCheck_Click(BracerHost& host);

// Ctrl+\, Ctrl+[ and Ctrl+] typed in the editor; drops the key it handles.
void handleBracerKey(BracerHost& host, KeyDownArgs& key);

// The Tools menu's bracer items.
void installBracerCommands(CommandRegistry& registry, BracerHost& host);

} // namespace zarn
