#pragma once

namespace zarn {

class frmMain;

// Colors the positions nStart .. nStart + nLength (1-based, nLength + 1
// positions) of the editor's text by token class.
void ColorizeIt(frmMain& main, int nStart, int nLength);

// Edit > Colorize All / Colorize Selected Text, Options > Colors, and their
// toolbar buttons.
void installColorizerCommands(frmMain& main);

} // namespace zarn
