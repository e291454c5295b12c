#pragma once

#include "document/colorlayer.h"
#include "document/formatruns.h"

#include <QString>
#include <vector>

namespace zarn {

// One change of the document's raw text (one character per paragraph break):
// at `position`, `removed` was replaced by `added` characters.
// What was removed keeps its colours and fonts, starts relative to
// `position`, so an undo can put them back.
struct TextEdit {
    int position = 0;
    QString removed;
    int added = 0;
    std::vector<LayerRun> removedColors;
    std::vector<FormatRun> removedFonts;
};

using EditList = std::vector<TextEdit>; // in the order they happened

// Undoes `edits` on `text`, last edit first.
void revertEdits(QString& text, const EditList& edits);

} // namespace zarn
