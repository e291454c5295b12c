#pragma once

#include "document/colorvalue.h"
#include "document/editorhost.h"

#include <QString>

namespace zarn {

class RichSurface;

// What the key handler needs of the main window.
class TypingHost : public EditorHost {
public:
    virtual RichSurface& surface() = 0;
    virtual ColorValue colorSlot(int k) const = 0;
    virtual QString commandCharacter() const = 0;
    virtual int tabWidth() const = 0;
    virtual bool autoComplete() const = 0;
    virtual bool inNotation() const = 0;
    virtual void setInNotation(bool on) = 0;
    // Whether the next change goes into the undo history.
    virtual void setRecordUndo(bool on) = 0;
    // Back to the newest earlier entry of the history that is not empty.
    virtual void undo() = 0;
    // Puts back what the latest undo took away.
    virtual void redo() = 0;
    virtual void matchBracer() = 0;
    virtual void findNextBracer(int direction) = 0; // 1 forward, 0 reverse
    virtual void editCommand(int index) = 0; // 1 Cut, 2 Copy, 3 Paste, 4 Select All
    virtual void newDocument() = 0;
};

} // namespace zarn
