#pragma once

namespace zarn {

class frmMain;

// Compiles the editor's text to the document's path + ".zarne".
void CompileScript(frmMain& main);

// The two option toggles and the compile command in the Tools menu.
void installCompilerCommands(frmMain& main);

} // namespace zarn
