#pragma once

namespace zarn {

class ColorizerHost;
class CommandRegistry;

// Colours the positions nStart .. nStart + nLength (1-based, nLength + 1
// positions) of the editor's text by token class.
void ColorizeIt(ColorizerHost& host, int nStart, int nLength);

// Edit > Colorize All / Colorize Selected Text and Options > Colors.
void installColorizerCommands(CommandRegistry& registry, ColorizerHost& host);

} // namespace zarn
