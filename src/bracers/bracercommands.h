#pragma once

namespace zarn {

class BracerHost;
class CommandRegistry;

void mnuMatchBracers_Click(BracerHost& host);
void mnuFindBracer_Click(BracerHost& host, int index); // 1 forward, 0 reverse
void mnuSelTxtBracerCheck_Click(BracerHost& host);

// The Tools menu's bracer items.
void installBracerCommands(CommandRegistry& registry, BracerHost& host);

} // namespace zarn
