#pragma once

namespace zarn {

class CommandRegistry;
class CompilerHost;

// Compiles the editor's text to the document's path + ".zarne".
void mnuCompile_Click(const CompilerHost& host);

// The two option ticks and the compile command of the Tools menu.
void installCompilerCommands(CommandRegistry& registry, const CompilerHost& host);

} // namespace zarn
