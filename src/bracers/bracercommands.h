#pragma once

namespace zarn {

class frmMain;

void MatchBracer(frmMain& main);
void FindNextBracer(frmMain& main, int direction); // 1 forward, 0 reverse
void CheckSelectedBracers(frmMain& main);

// Tools menu items, and the keys Ctrl+\, Ctrl+[ and Ctrl+] in the editor.
void installBracerCommands(frmMain& main);

} // namespace zarn
