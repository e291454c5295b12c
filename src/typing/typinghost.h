#pragma once

#include "document/colorvalue.h"
#include "document/editorhost.h"

#include <QString>
#include <optional>

namespace zarn {

class CompletedClosers;

// What the key handler needs of the main window.
class TypingHost : public EditorHost {
public:
    // The editor's colour over the selection (the typing colour when none);
    // none over a mix.
    virtual std::optional<ColorValue> selColor() const = 0;
    virtual void setSelColor(ColorValue color) = 0;
    // Replaces the selection; the caret goes after the new text.
    virtual void setSelText(const QString& text) = 0;
    // Simulated typing into the editor: now, or once the key being handled
    // is done.
    virtual void typeNow(const QString& keys) = 0;
    virtual void typeQueued(const QString& keys) = 0;
    virtual ColorValue colorSlot(int k) const = 0;
    virtual QString commandCharacter() const = 0;
    virtual int tabWidth() const = 0;
    virtual bool autoComplete() const = 0;
    // The closers completion put in, while typing over them is on; else
    // null, and the keys work as they always did.
    virtual CompletedClosers* completedClosers() = 0;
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
