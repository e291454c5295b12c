#pragma once

#include <QString>
#include <vector>

namespace zarn {

// One change of the document's raw text (one character per paragraph break):
// at `position`, `removed` was replaced by `added` characters.
struct TextEdit {
    int position = 0;
    QString removed;
    int added = 0;
};

using EditList = std::vector<TextEdit>; // in the order they happened

// Undoes `edits` on `text`, last edit first.
void revertEdits(QString& text, const EditList& edits);

} // namespace zarn
