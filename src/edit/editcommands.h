#pragma once

namespace zarn {

class CommandRegistry;
class EditHost;

void mnuCutCopyPaste_Click(EditHost& host, int index); // 1 Cut, 2 Copy, 3 Paste, 4 Select All
// Bold, Italic, Underline: on over the selection unless all of it has it.
void mnuBold_Click(EditHost& host);
void mnuItalic_Click(EditHost& host);
void mnuUnderline_Click(EditHost& host);
void mnuFont_Click(EditHost& host);
void mnuSetBookMark_Click(EditHost& host);
void mnuGoToBookmark_Click(EditHost& host);
void mnuGoToLine_Click(EditHost& host);

// Registers Cut, Copy, Paste, Select All (also the popup's), Bold, Italic,
// Underline, Font, Go to Line and the bookmark items (also the popup's).
void installEditCommands(CommandRegistry& registry, EditHost& host);

} // namespace zarn
