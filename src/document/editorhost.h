#pragma once

#include <QString>

namespace zarn {

class ScriptDocument;

// What a command needs of the editor: the document, the selection in its
// offsets, and the changed mark.
class EditorHost {
public:
    virtual ~EditorHost() = default;
    virtual ScriptDocument& document() = 0;
    virtual int selStart() const = 0;
    virtual int selLength() const = 0;
    // Selects [start, start + length); a length of 0 puts the caret there.
    virtual void select(int start, int length) = 0;
    virtual void markChanged() = 0;
};

} // namespace zarn
